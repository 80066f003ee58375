#include "textblocks.h"

#include <QFile>

#include <cstring>
#include <new>
#include <system_error>

#include "memoryadvice.h"
#include "vectorstate.h"

namespace {

// Blocks of a huge page or more start on one; smaller ones on a cache line.
constexpr qint64 kBlockAlignment = qint64(2) << 20;
constexpr qint64 kSmallBlockAlignment = 64;

qint64 alignmentFor(qint64 bytes)
{
    return bytes >= kBlockAlignment ? kBlockAlignment : kSmallBlockAlignment;
}

// aligned_alloc wants a size that is a whole number of alignments.
qint64 roundedSize(qint64 bytes)
{
    const qint64 alignment = alignmentFor(bytes);
    return (bytes + BlockMemory::kSlack + alignment - 1) / alignment * alignment;
}

} // namespace

BlockMemory::BlockMemory(qint64 bytes, bool forText)
    : size(bytes),
      data(static_cast<char *>(std::aligned_alloc(size_t(alignmentFor(bytes)), size_t(roundedSize(bytes)))))
{
    if (!data)
        throw std::bad_alloc();
    MemoryAdvice::preferHugePages(data.get(), bytes);
    if (forText)
        std::memset(data.get(), 0, size_t(bytes + kSlack));
}

TextBlocks::TextBlocks(QFile &file, bool utf8, qint64 blockBytes, qint64 longestLine)
    : file(file), utf8(utf8), blockBytes(blockBytes), longestLine(longestLine)
{
}

TextBlocks::Outcome TextBlocks::fill(std::unique_ptr<BlockMemory> &into, const char *&end)
{
    if (!into || into->size < blockBytes)
        into = std::make_unique<BlockMemory>(blockBytes, true);
    qint64 kept = carryEnd - carryBegin;
    if (kept > 0)
        std::memcpy(into->data.get(), carryBegin, size_t(kept));
    carryBegin = carryEnd = nullptr;

    for (;;) {
        char *const begin = into->data.get();
        const qint64 got = file.read(begin + kept, into->size - kept);
        if (got < 0)
            return Outcome::GiveUp;
        if (utf8 && splitsASequence(begin, begin + kept, got))
            return Outcome::GiveUp;
        const qint64 size = kept + dropCarriageReturns(begin + kept, got);
        begin[size] = '\n'; // no digit after the text
        if (got == 0) {     // the end of the file: the last line may lack its line end
            end = begin + size;
            if (first && startsWithByteOrderMark(begin, size))
                return Outcome::GiveUp;
            first = false;
            return Outcome::Last;
        }
        if (size < into->size) { // room left (carriage returns dropped, or the file's end near)
            kept = size;
            continue;
        }
        const auto *lastNewline = static_cast<const char *>(memrchr(begin, '\n', size_t(size)));
        if (!lastNewline) {
            // One line longer than the block: a larger block, the line so far kept.
            if (size >= longestLine)
                return Outcome::TooLong;
            auto larger = std::make_unique<BlockMemory>(into->size * 2, true);
            std::memcpy(larger->data.get(), begin, size_t(size));
            into = std::move(larger);
            blockBytes = into->size;
            kept = size;
            continue;
        }
        if (first && startsWithByteOrderMark(begin, size))
            return Outcome::GiveUp;
        first = false;
        end = lastNewline + 1;
        carryBegin = end;
        carryEnd = begin + size;
        return Outcome::Lines;
    }
}

// True when a carriage return in the size bytes from begin comes inside a UTF-8
// sequence, after a lead byte whose sequence is not finished yet. QTextStream decodes
// first and drops carriage returns after, so the bytes of such a sequence decode as
// broken ones there; dropped first, they could join into a valid character. The text
// before begin, back to blockStart, belongs to the same line.
bool TextBlocks::splitsASequence(const char *blockStart, const char *begin, qint64 size)
{
    const char *const end = begin + size;
    for (const char *cr = static_cast<const char *>(std::memchr(begin, '\r', size_t(size))); cr;
         cr = static_cast<const char *>(std::memchr(cr + 1, '\r', size_t(end - cr - 1)))) {
        const char *p = cr;
        int continuations = 0;
        while (p > blockStart && continuations < 3 && (static_cast<unsigned char>(p[-1]) & 0xc0) == 0x80) {
            --p;
            ++continuations;
        }
        if (p == blockStart)
            continue;
        const auto lead = static_cast<unsigned char>(p[-1]);
        const int needed = (lead & 0xe0) == 0xc0 ? 1 : (lead & 0xf0) == 0xe0 ? 2 : (lead & 0xf8) == 0xf0 ? 3 : 0;
        if (continuations < needed)
            return true;
    }
    return false;
}

qint64 TextBlocks::dropCarriageReturns(char *begin, qint64 size)
{
    char *out = static_cast<char *>(std::memchr(begin, '\r', size_t(size)));
    if (!out)
        return size;
    const char *const end = begin + size;
    for (const char *in = out; in != end; ++in)
        if (*in != '\r')
            *out++ = *in;
    return out - begin;
}

// The marks QTextStream looks for at the start of a stream to choose its codec.
bool TextBlocks::startsWithByteOrderMark(const char *p, qint64 size)
{
    const auto *u = reinterpret_cast<const unsigned char *>(p);
    return (size >= 2 && ((u[0] == 0xfe && u[1] == 0xff) || (u[0] == 0xff && u[1] == 0xfe))) ||
           (size >= 3 && u[0] == 0xef && u[1] == 0xbb && u[2] == 0xbf) ||
           (size >= 4 && u[0] == 0 && u[1] == 0 && u[2] == 0xfe && u[3] == 0xff);
}

BlockFeed::BlockFeed(TextBlocks &blocks, bool readAhead) : blocks(blocks)
{
    if (!readAhead)
        return;
    free.resize(2); // made by the reader when it first needs them
    try {
        reader = std::thread([this] { this->readAhead(); });
    } catch (const std::system_error &) {
        free.clear(); // no thread: every block is read when it is asked for
    }
}

BlockFeed::~BlockFeed()
{
    if (!reader.joinable())
        return;
    {
        const std::lock_guard<std::mutex> lock(mutex);
        stop = true;
    }
    changed.notify_all();
    reader.join();
}

TextBlocks::Outcome BlockFeed::next(const BlockMemory *&block, const char *&end)
{
    if (!reader.joinable()) {
        // The other block takes the next lines, after the unfinished line of this one.
        std::swap(given, spare);
        const TextBlocks::Outcome outcome = blocks.fill(given, end);
        block = given.get();
        return outcome;
    }
    Filled next;
    {
        std::unique_lock<std::mutex> lock(mutex);
        if (given)
            free.push_back(std::move(given));
        changed.notify_all();
        changed.wait(lock, [this] { return hasFilled; });
        next = std::move(filled);
        hasFilled = false;
    }
    changed.notify_all();
    if (next.outOfMemory)
        throw std::bad_alloc();
    given = std::move(next.block);
    block = given.get();
    end = next.end;
    return next.outcome;
}

// The reader's thread: fills a free block while the consumer works on the one before,
// and hands it over when the consumer has taken that one.
void BlockFeed::readAhead()
{
    // A thread inherits the upper vector state of the thread that made it (vectorstate.h).
    VectorState::clearUpper();
    for (;;) {
        Filled done;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return stop || !free.empty(); });
            if (stop)
                return;
            done.block = std::move(free.front());
            free.pop_front();
        }
        try {
            done.outcome = blocks.fill(done.block, done.end);
        } catch (const std::bad_alloc &) {
            done.outOfMemory = true;
        }
        const bool more = !done.outOfMemory && done.outcome == TextBlocks::Outcome::Lines;
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [this] { return stop || !hasFilled; });
            if (stop)
                return;
            filled = std::move(done);
            hasFilled = true;
        }
        changed.notify_all();
        if (!more)
            return;
    }
}
