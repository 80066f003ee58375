#include "a2ddata.h"

#include <QCoreApplication>
#include <QFile>
#include <QStringRef>
#include <QTextCodec>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <vector>

#include "inputfile.h"
#include "memoryadvice.h"
#include "parallelparts.h"
#include "textline.h"
#include "threadpolicy.h"
#include "vectorstate.h"

namespace {

// The shortest line that still makes a record: three one-character numbers, two blanks
// and the line end ("0 0 0\n"). A file of N bytes therefore holds at most N / 6 records.
constexpr qint64 kShortestRecordLine = 6;

// The largest number of records a QVector<A2DPixel> can be asked to reserve.
constexpr qint64 kMaxReserve = (std::numeric_limits<int>::max() - 64) / qint64(sizeof(A2DPixel));

// Thrown by both readers at a line longer than A2DData::kLongestLine.
struct LineTooLong
{
};

// The byte reader takes the file in blocks of this size (grown for a longer line).
constexpr qint64 kBlockBytes = qint64(4) << 20;
// A smaller file gets a block of its own size, but not less than this.
constexpr qint64 kSmallestBlockBytes = qint64(64) << 10;
// Blocks of a huge page or more start on one; smaller ones on a cache line.
constexpr qint64 kBlockAlignment = qint64(2) << 20;
constexpr qint64 kSmallBlockAlignment = 64;

constexpr int kMibUtf8 = 106;
constexpr int kMibLatin1 = 4;

// An axis count, a base-10 integer. A count beyond int, which a corrupt header may claim
// (2^31 and up, twenty digits), is kept as the largest int instead of reading as 0: the
// image then counts as far too large to map and is refused with that message, rather
// than the row silently not loading.
int axisCount(const QStringRef &token)
{
    bool ok = false;
    const qlonglong n = token.toLongLong(&ok);
    if (ok)
        return int(qBound<qlonglong>(std::numeric_limits<int>::min(), n, std::numeric_limits<int>::max()));
    const QStringRef digits =
        token.startsWith(QLatin1Char('-')) || token.startsWith(QLatin1Char('+')) ? token.mid(1) : token;
    if (digits.isEmpty())
        return 0;
    for (const QChar c : digits) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return 0; // not an integer at all
    }
    return token.startsWith(QLatin1Char('-')) ? std::numeric_limits<int>::min() : std::numeric_limits<int>::max();
}

bool isKeyword(const QStringRef &token, const char *upperKeyword)
{
    // The keywords of the comments are matched after upper-casing, so "Axis" and "axis" count.
    return token.toString().toUpper() == QLatin1String(upperKeyword);
}

// Takes the lines of one file into a data set, by the file format's rules. Both readers
// below hand it their lines, so a line means the same whichever reader met it.
class LineTaker
{
public:
    LineTaker(A2DData &data, const std::function<void(const QString &)> &onEnergy, qint64 fileSize)
        : data(data), onEnergy(onEnergy), fileSize(fileSize)
    {
    }

    // One line as QTextStream::readLineInto gives it.
    void takeText(const QString &line)
    {
        TextLine::tokenRefs(line, tokens);
        const int count = tokens.size();

        if (tokens.first().startsWith(QLatin1Char('#'))) {
            data.comments.append(line);
            if (count > 7 && isKeyword(tokens.at(1), "AXIS")) {
                const int n = axisCount(tokens.at(7));
                const int axis = tokens.at(2).toInt();
                if (axis == 0)
                    data.nx = n;
                else if (axis == 1)
                    data.ny = n;
            } else if (count > 3 && isKeyword(tokens.at(1), "ENERGY")) {
                reportEnergy(tokens.at(3).toString());
            }
            return;
        }
        if (count < 3)
            return;
        const A2DPixel record{TextLine::number(tokens.at(0)), TextLine::number(tokens.at(1)),
                              TextLine::number(tokens.at(2)), count > 3 ? TextLine::number(tokens.at(3)) : 1.0};
        takeRecords(&record, 1);
    }

    void takeRecords(const A2DPixel *records, qint64 count)
    {
        if (count <= 0)
            return;
        if (!reserved)
            reserve();
        const qint64 old = data.pixels.size();
        if (old + count > kMaxReserve)
            throw std::bad_alloc();
        // Appended one by one: each record is written once, where a resize would first
        // write default records over the room.
        if (data.pixels.capacity() < old + count)
            data.pixels.reserve(int(std::min(kMaxReserve, std::max(old + count, old + old / 2))));
        for (qint64 i = 0; i < count; ++i)
            data.pixels.append(records[i]);
    }

    // Energies reported by a reader of the same file that gave up, in order: this reader
    // meets the same comments first and does not report them twice.
    QStringList alreadyReported;
    // Every energy this reader met, in order.
    QStringList met;

private:
    void reportEnergy(const QString &energy)
    {
        met.append(energy);
        if (!partedWays && met.size() <= alreadyReported.size() && alreadyReported.at(met.size() - 1) == energy)
            return;
        partedWays = true;
        if (onEnergy)
            onEnergy(energy);
    }

    void reserve()
    {
        // Million-pixel images: take the room for all records at once instead of growing
        // step by step, but never more than the file can hold, whatever its axis comments
        // claim.
        reserved = true;
        const qint64 expected = qint64(data.nx) * qint64(data.ny);
        const qint64 possible = fileSize / kShortestRecordLine + 1;
        if (data.nx > 0 && data.ny > 0 && expected <= possible && expected <= kMaxReserve) {
            data.pixels.reserve(int(expected));
            MemoryAdvice::preferHugePages(data.pixels.constData(), expected * qint64(sizeof(A2DPixel)));
            MemoryAdvice::populate(data.pixels.data(), expected * qint64(sizeof(A2DPixel)));
        }
    }

    A2DData &data;
    const std::function<void(const QString &)> &onEnergy;
    const qint64 fileSize;
    bool reserved = false;
    bool partedWays = false;
    QVector<QStringRef> tokens;
};

// Byte classes of a plain data line: number characters, blanks between them, the line end.
enum ByteClass : unsigned char { kOther, kNumber, kBlank, kNewline };

struct ByteClasses
{
    ByteClass of[256] = {};
    constexpr ByteClasses()
    {
        for (char c : {'0', '1', '2', '3', '4', '5', '6', '7', '8', '9', '.', '+', '-', 'e', 'E'})
            of[static_cast<unsigned char>(c)] = kNumber;
        of[static_cast<unsigned char>(' ')] = kBlank;
        of[static_cast<unsigned char>('\t')] = kBlank;
        of[static_cast<unsigned char>('\n')] = kNewline;
    }
};
constexpr ByteClasses kClasses;

inline ByteClass classOf(const char *p)
{
    return kClasses.of[static_cast<unsigned char>(*p)];
}

// Memory for the byte reader, on huge pages where there are any. The text takes at most
// size bytes; kSlack more bytes after it let the number conversion read whole words, and
// the byte just after the text is kept no digit.
struct Block
{
    static constexpr qint64 kSlack = 32;

    // A block for text is cleared, so that no byte a word is read from is undefined.
    Block(qint64 bytes, bool forText)
        : size(bytes),
          data(static_cast<char *>(std::aligned_alloc(size_t(alignmentFor(bytes)), size_t(roundedSize(bytes)))))
    {
        if (!data)
            throw std::bad_alloc();
        MemoryAdvice::preferHugePages(data.get(), bytes);
        if (forText)
            std::memset(data.get(), 0, size_t(bytes + kSlack));
    }
    // aligned_alloc wants a size that is a whole number of alignments.
    static qint64 alignmentFor(qint64 bytes)
    {
        return bytes >= kBlockAlignment ? kBlockAlignment : kSmallBlockAlignment;
    }
    static qint64 roundedSize(qint64 bytes)
    {
        const qint64 alignment = alignmentFor(bytes);
        return (bytes + kSlack + alignment - 1) / alignment * alignment;
    }
    // The end of what may be read.
    const char *readable() const { return data.get() + size + kSlack; }
    struct Free
    {
        void operator()(char *p) const { std::free(p); }
    };
    qint64 size;
    std::unique_ptr<char, Free> data;
};

// What one thread found in its part of a block, in order: the records of the plain lines,
// and where the other lines lie among them. The other lines are decoded and taken later,
// in file order, on the reading thread.
struct Piece
{
    struct OtherLine
    {
        qint64 recordsBefore;
        const char *begin;
        const char *end;
    };

    // Room for the records of a part of up to bytes bytes: a record line takes at least
    // kShortestRecordLine of them ("0 0 0\n"), the last one one less.
    void makeRoom(qint64 bytes)
    {
        const qint64 needed = bytes / kShortestRecordLine + 1;
        if (room && capacity >= needed)
            return;
        room = std::make_unique<Block>(needed * qint64(sizeof(A2DPixel)), false);
        capacity = needed;
    }
    A2DPixel *records() const { return reinterpret_cast<A2DPixel *>(room->data.get()); }

    // Splits and converts the lines in [p, end); end is just past a line end, or the end
    // of the file. A line of nothing but number characters, blanks and tabs splits at
    // runs of blanks and tabs, exactly as TextLine::tokens() splits it, and converts with
    // TextLine::number(); splitting and converting go in one pass over the bytes, and the
    // numbers go straight into the next record.
    void scan(const char *p, const char *const end, const char *const readable)
    {
        count = 0;
        others.clear();
        failed = false;
        A2DPixel *next = records();
        try {
            while (p < end) {
                double *const field = &next->x; // x, y, i1, i0 in this order
                field[3] = 1.0;
                int tokens = 0;
                const char *q = p;
                bool plain = true;
                for (;;) {
                    while (q < end && classOf(q) == kBlank)
                        ++q;
                    if (q == end || classOf(q) == kNewline)
                        break;
                    if (classOf(q) != kNumber) {
                        plain = false;
                        break;
                    }
                    const char *const start = q;
                    double v = 0;
                    const char *stop = q;
                    if (TextLine::shortDecimal(q, v, stop) || (TextLine::quickPrefix(q, end, readable, v, stop) &&
                                                               (stop == end || classOf(stop) != kNumber))) {
                        q = stop;
                    } else {
                        while (q < end && classOf(q) == kNumber)
                            ++q;
                        // Tokens after the fourth are not read.
                        if (tokens < 4)
                            v = TextLine::number(start, q);
                    }
                    if (tokens < 4)
                        field[tokens] = v;
                    ++tokens;
                }
                if (plain) {
                    if (tokens >= 3) {
                        ++next;
                        ++count;
                    }
                    p = q == end ? end : q + 1;
                    continue;
                }
                const auto *newline = static_cast<const char *>(std::memchr(q, '\n', size_t(end - q)));
                const char *const lineEnd = newline ? newline : end;
                others.push_back(OtherLine{count, p, lineEnd});
                p = newline ? newline + 1 : end;
            }
        } catch (const std::bad_alloc &) {
            failed = true;
        }
    }

    std::unique_ptr<Block> room;
    qint64 capacity = 0;
    qint64 count = 0;
    std::vector<OtherLine> others;
    bool failed = false; // out of memory
};

// Reads a file the way QFile in text mode and QTextStream::readLineInto present it to the
// line rules, but from large blocks of bytes, split among the processor's cores:
// - the text mode drops every carriage return, wherever it is; so does this reader;
// - QTextStream decodes with the locale's codec; a line of ASCII bytes decodes to the
//   same characters in UTF-8 and Latin-1 alike, and a line of valid UTF-8 decodes the same
//   whether the stream meets it whole or in pieces;
// - a line of nothing but digits, signs, points, exponent letters, blanks and tabs is
//   split and converted straight from its bytes, by the same rules.
// Where the stream's result would depend on how it buffers the file (a byte-order mark,
// bytes that are not valid UTF-8) or on a codec other than UTF-8 or Latin-1, the reader
// gives up and returns false; the file is then read again through QTextStream.
class ByteReader
{
public:
    ByteReader(QFile &file, LineTaker &taker) : file(file), taker(taker) {}

    bool read()
    {
        const int mib = QTextCodec::codecForLocale()->mibEnum();
        if (mib != kMibUtf8 && mib != kMibLatin1)
            return false;
        utf8 = mib == kMibUtf8;

        pieces.resize(size_t(ThreadPolicy::threads(1, 0, kMostThreads)));

        // A small file is read in one block of its own size, so that reading it costs no
        // more memory than it needs; a longer line grows the block below.
        Block block(std::clamp(file.size() + 1, kSmallestBlockBytes, kBlockBytes), true);
        qint64 kept = 0; // an unfinished line carried over from the previous block
        bool first = true;
        for (;;) {
            const qint64 got = file.read(block.data.get() + kept, block.size - kept);
            if (got < 0)
                return false;
            if (utf8 && splitsASequence(block.data.get(), block.data.get() + kept, got))
                return false;
            const qint64 size = kept + dropCarriageReturns(block.data.get() + kept, got);
            block.data.get()[size] = '\n'; // no digit after the text
            const char *const begin = block.data.get();
            const char *const end = begin + size;
            if (first && startsWithByteOrderMark(begin, size))
                return false;
            first = false;
            if (got == 0) // the end of the file: the last line may lack its line end
                return takeLines(begin, end, block.readable());

            const auto *lastNewline = static_cast<const char *>(memrchr(begin, '\n', size_t(size)));
            if (!lastNewline) {
                // One line longer than the block: a larger block, the line so far kept.
                if (size >= A2DData::kLongestLine)
                    throw LineTooLong();
                Block larger(block.size * 2, true);
                std::memcpy(larger.data.get(), begin, size_t(size));
                block = std::move(larger);
                kept = size;
                continue;
            }
            const char *const stop = lastNewline + 1;
            if (!takeLines(begin, stop, block.readable()))
                return false;
            kept = end - stop;
            std::memmove(block.data.get(), stop, size_t(kept));
        }
    }

private:
    static constexpr unsigned kMostThreads = 4;
    // Below this, a block is not worth another thread.
    static constexpr qint64 kLeastBytesToShare = qint64(256) << 10;

    // True when a carriage return in the size bytes from begin comes inside a UTF-8
    // sequence, after a lead byte whose sequence is not finished yet. QTextStream decodes
    // first and drops carriage returns after, so the bytes of such a sequence decode as
    // broken ones there; dropped first, they could join into a valid character. The text
    // before begin, back to blockStart, belongs to the same line.
    static bool splitsASequence(const char *blockStart, const char *begin, qint64 size)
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

    static qint64 dropCarriageReturns(char *begin, qint64 size)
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
    static bool startsWithByteOrderMark(const char *p, qint64 size)
    {
        const auto *u = reinterpret_cast<const unsigned char *>(p);
        return (size >= 2 && ((u[0] == 0xfe && u[1] == 0xff) || (u[0] == 0xff && u[1] == 0xfe))) ||
               (size >= 3 && u[0] == 0xef && u[1] == 0xbb && u[2] == 0xbf) ||
               (size >= 4 && u[0] == 0 && u[1] == 0 && u[2] == 0xfe && u[3] == 0xff);
    }

    // Takes the lines in [begin, end): the block is cut at line ends into one part per
    // thread, the parts are scanned at the same time, and their results are taken in
    // file order.
    bool takeLines(const char *const begin, const char *const end, const char *const readable)
    {
        const qint64 size = end - begin;
        const int parts = size < kLeastBytesToShare ? 1 : int(pieces.size());
        std::vector<const char *> cuts{begin};
        for (int i = 1; i < parts; ++i) {
            const char *at = begin + size * i / parts;
            if (at < cuts.back())
                at = cuts.back();
            const auto *newline = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)));
            cuts.push_back(newline ? newline + 1 : end);
        }
        cuts.push_back(end);
        for (int i = 0; i < parts; ++i)
            pieces[size_t(i)].makeRoom(cuts[size_t(i) + 1] - cuts[size_t(i)]);

        ParallelParts::run(parts,
                           [&](int i) { pieces[size_t(i)].scan(cuts[size_t(i)], cuts[size_t(i) + 1], readable); });

        for (int i = 0; i < parts; ++i) {
            const Piece &piece = pieces[size_t(i)];
            if (piece.failed)
                throw std::bad_alloc();
            qint64 taken = 0;
            for (const Piece::OtherLine &other : piece.others) {
                taker.takeRecords(piece.records() + taken, other.recordsBefore - taken);
                taken = other.recordsBefore;
                QString line;
                if (!decode(other.begin, other.end, line))
                    return false;
                taker.takeText(line);
            }
            taker.takeRecords(piece.records() + taken, piece.count - taken);
        }
        return true;
    }

    // The line as the stream's codec decodes it; false where that depends on the stream.
    bool decode(const char *begin, const char *end, QString &line) const
    {
        const int size = int(end - begin);
        bool ascii = true;
        for (const char *p = begin; p != end && ascii; ++p)
            ascii = static_cast<unsigned char>(*p) < 0x80;
        if (ascii || !utf8) {
            line = QString::fromLatin1(begin, size);
            return true;
        }
        // A byte-order mark inside the text is kept or dropped depending on where the
        // stream's buffer happens to begin, and so is the number of replacement characters
        // for a broken sequence: neither can be vouched for line by line.
        static const char kMark[] = "\xef\xbb\xbf";
        if (memmem(begin, size_t(size), kMark, 3))
            return false;
        line = QString::fromUtf8(begin, size);
        return !line.contains(QChar::ReplacementCharacter);
    }

    QFile &file;
    LineTaker &taker;
    std::vector<Piece> pieces;
    bool utf8 = true;
};

} // namespace

void A2DData::clear()
{
    comments.clear();
    pixels.clear();
    pixels.squeeze();
    nx = 0;
    ny = 0;
    readError.clear();
    plane = QVector<double>();
    plane32 = QVector<float>();
    unitVariances = QVector<double>();
    xAxis = ImageAxis();
    yAxis = ImageAxis();
}

bool A2DData::readFile(const QString &path, const std::function<void(const QString &)> &onEnergy)
{
    VectorState::clearUpper();
    clear();

    // The empty path is how a cleared file selector unloads a row: nothing to open.
    if (path.isEmpty())
        return false;
    QFile file;
    if (!InputFile::open(file, path, QIODevice::ReadOnly, readError))
        return false;

    QStringList reported;
    try {
        LineTaker taker(*this, onEnergy, file.size());
        if (ByteReader(file, taker).read()) {
            // The room taken for the records the axis comments announced is already
            // memory in use: give back what a file with fewer records left over.
            if (pixels.size() < pixels.capacity() / 4 * 3)
                pixels.squeeze();
            return true;
        }
        reported = taker.met;
    } catch (const std::bad_alloc &) {
        // More records than memory (or a QVector) can hold: keep nothing half read.
        clear();
        readError = tooLarge(path);
        return false;
    } catch (const LineTooLong &) {
        clear();
        readError = lineTooLong(path);
        return false;
    }

    // The byte reader could not vouch for every line: the file is read again from the
    // start, through QTextStream.
    clear();
    file.close();
    return readByTextStream(path, onEnergy, reported);
}

bool A2DData::readFileByTextStream(const QString &path, const std::function<void(const QString &)> &onEnergy)
{
    clear();
    if (path.isEmpty())
        return false;
    return readByTextStream(path, onEnergy, {});
}

bool A2DData::readByTextStream(const QString &path, const std::function<void(const QString &)> &onEnergy,
                               const QStringList &reported)
{
    VectorState::clearUpper();
    QFile file;
    if (!InputFile::open(file, path, QIODevice::ReadOnly | QIODevice::Text, readError))
        return false;
    try {
        LineTaker taker(*this, onEnergy, file.size());
        taker.alreadyReported = reported;
        QTextStream in(&file);
        QString line;
        // A line that fills the longest line read is one too long (a line end does not count).
        while (in.readLineInto(&line, kLongestLine)) {
            if (line.size() >= kLongestLine)
                throw LineTooLong();
            taker.takeText(line);
        }
    } catch (const std::bad_alloc &) {
        clear();
        readError = tooLarge(path);
        return false;
    } catch (const LineTooLong &) {
        clear();
        readError = lineTooLong(path);
        return false;
    }
    return true;
}

QString A2DData::tooLarge(const QString &path)
{
    return QCoreApplication::translate("A2DData", "%1 holds more records than memory can take; the file is not loaded.")
        .arg(path);
}

QString A2DData::lineTooLong(const QString &path)
{
    return QCoreApplication::translate("A2DData", "%1 has a line of more than %L2 characters; the file is not loaded.")
        .arg(path)
        .arg(kLongestLine);
}

qint64 A2DData::announcedRecords() const
{
    return nx > 0 && ny > 0 ? qint64(nx) * ny : 0;
}

QString A2DData::countWarning(int row) const
{
    // An image of a stack is its plane, which holds every pixel the axes announce.
    const qint64 announced = announcedRecords();
    const qint64 records = hasPlane() ? planeSize() : pixels.size();
    if (announced == 0 || records == announced)
        return {};
    const QString counts = QCoreApplication::translate("A2DData", "row %1: %L2 records, %L3 announced")
                               .arg(row)
                               .arg(records)
                               .arg(announced);
    return records > announced
               ? QCoreApplication::translate("A2DData", "%1; the records beyond are not mapped.").arg(counts)
               : QCoreApplication::translate("A2DData", "%1; the pixels without a record are mapped as absorbance -1.")
                     .arg(counts);
}

bool A2DData::checkHeader(const QString &path, QString &error)
{
    QFile file;
    if (!InputFile::open(file, path, QIODevice::ReadOnly | QIODevice::Text, error))
        return false;
    A2DData header;
    const std::function<void(const QString &)> none;
    LineTaker taker(header, none, 0);
    QTextStream in(&file);
    QString line;
    bool record = false;
    while (!record && in.readLineInto(&line, kLongestLine)) {
        if (line.size() >= kLongestLine) {
            error = lineTooLong(path);
            return false;
        }
        QVector<QStringRef> tokens;
        TextLine::tokenRefs(line, tokens);
        if (tokens.first().startsWith(QLatin1Char('#')))
            taker.takeText(line);
        else
            record = tokens.size() >= 3;
    }
    if (header.nx <= 0 || header.ny <= 0 || !record) {
        error = QCoreApplication::translate("A2DData", "%1 is not a 2-D data file: no \"AXIS\" 0 and 1 comments with "
                                                       "positive counts before a first data line.")
                    .arg(path);
        return false;
    }
    return true;
}
