#ifndef TEXTBLOCKS_H
#define TEXTBLOCKS_H

#include <QtGlobal>

#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

class QFile;

// Memory for a reader of large text files, on huge pages where there are any. The text
// takes at most size bytes; kSlack more bytes after it let the number conversion read
// whole words, and the byte just after the text is kept no digit.
struct BlockMemory
{
    static constexpr qint64 kSlack = 32;

    // A block for text is cleared, so that no byte a word is read from is undefined.
    // Throws std::bad_alloc.
    BlockMemory(qint64 bytes, bool forText);

    // The end of what may be read.
    const char *readable() const { return data.get() + size + kSlack; }
    struct Free
    {
        void operator()(char *p) const { std::free(p); }
    };
    qint64 size;
    std::unique_ptr<char, Free> data;
};

// The bytes of a text file as QFile in text mode hands them to QTextStream, in large
// blocks that each end just past a line end (the last one at the end of the file):
// - the text mode drops every carriage return, wherever it is; so does this;
// - where QTextStream's outcome would depend on how it buffers the file (a byte-order
//   mark at the start, a carriage return inside a UTF-8 sequence when the text is UTF-8)
//   or the file cannot be read, it gives up, and the caller reads the file through
//   QTextStream instead.
// A line longer than a block grows the block (and the blocks after it) up to longestLine.
class TextBlocks
{
public:
    enum class Outcome { Lines, Last, GiveUp, TooLong };

    // blockBytes: the size of a block (a small file's own size is enough).
    TextBlocks(QFile &file, bool utf8, qint64 blockBytes, qint64 longestLine);

    // Reads the next lines into `into` (made or replaced when it is missing or smaller than
    // the blocks are now), after the unfinished line the previous call left in its block:
    // that block must still hold it, and must not be `into`. On Lines and Last the lines
    // are [into->data, end), with a line end at end; Last when the file is read to its end.
    // Throws std::bad_alloc.
    Outcome fill(std::unique_ptr<BlockMemory> &into, const char *&end);

private:
    static bool splitsASequence(const char *blockStart, const char *begin, qint64 size);
    static qint64 dropCarriageReturns(char *begin, qint64 size);
    static bool startsWithByteOrderMark(const char *p, qint64 size);

    QFile &file;
    const bool utf8;
    qint64 blockBytes;
    const qint64 longestLine;
    bool first = true;
    // The unfinished line at the end of the previous block.
    const char *carryBegin = nullptr;
    const char *carryEnd = nullptr;
};

// The blocks of a TextBlocks to one consumer, who works on each until it asks for the
// next. With readAhead, a thread of its own reads the next block meanwhile, so that
// reading the file and working on it overlap: two blocks in memory at most (a grown one
// for a long line included). Without, or when no thread can be had, each block is read
// when it is asked for, in the same two blocks.
class BlockFeed
{
public:
    BlockFeed(TextBlocks &blocks, bool readAhead);
    ~BlockFeed();
    BlockFeed(const BlockFeed &) = delete;
    BlockFeed &operator=(const BlockFeed &) = delete;

    // The next block, as TextBlocks::fill gives it; the block the previous call gave is
    // taken back. After Last, GiveUp or TooLong there is no next block. Throws
    // std::bad_alloc when its memory could not be had, on whichever thread.
    TextBlocks::Outcome next(const BlockMemory *&block, const char *&end);

private:
    void readAhead();

    struct Filled
    {
        TextBlocks::Outcome outcome = TextBlocks::Outcome::GiveUp;
        std::unique_ptr<BlockMemory> block;
        const char *end = nullptr;
        bool outOfMemory = false;
    };

    TextBlocks &blocks;
    std::unique_ptr<BlockMemory> given; // the block the consumer works on
    std::unique_ptr<BlockMemory> spare; // the other block, when reading on this thread

    std::thread reader;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::unique_ptr<BlockMemory>> free; // blocks for the reader (empty ones are made)
    Filled filled;                                 // the block read ahead, when hasFilled
    bool hasFilled = false;
    bool stop = false;
};

#endif
