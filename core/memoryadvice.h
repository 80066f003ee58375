#ifndef MEMORYADVICE_H
#define MEMORYADVICE_H

#include <QVector>
#include <QtGlobal>

#include <limits>
#include <new>
#include <utility>

// Advice to the system about large blocks of memory that are about to be filled.
class MemoryAdvice
{
public:
    // Asks for the block to be backed by huge pages where the system offers them (Linux
    // transparent huge pages in "madvise" mode). Filling a fresh block of tens of MB page
    // by page costs a fault per 4 KiB, which on some virtual machines is slower than
    // parsing the data that fill it. Call it before the block is first written; blocks
    // smaller than a huge page are left alone. Harmless anywhere else.
    static void preferHugePages(const void *begin, qint64 bytes);

    // Has the system provide the memory of a fresh block now, on all cores, rather than
    // page by page as a single thread first writes it: the system clears every page it
    // hands out, and on a virtual machine whose host hands out memory lazily that costs
    // about as much as parsing the text that fills it. The contents do not change.
    static void populate(void *begin, qint64 bytes);

    // Makes v hold count values: in the memory it has when that is its own and large
    // enough, otherwise in fresh memory had at once, on huge pages where there are any (an
    // image of 2048 x 2048 doubles is 8192 page faults on ordinary pages, which cost more
    // than filling it). Throws std::bad_alloc, v left as it was, when the memory cannot be
    // had or count is more than a QVector holds.
    template <typename T> static void resize(QVector<T> &v, qint64 count)
    {
        if (count > std::numeric_limits<int>::max())
            throw std::bad_alloc();
        if (v.capacity() < count || !v.isDetached()) {
            QVector<T> fresh;
            fresh.reserve(int(count));
            preferHugePages(fresh.constData(), count * qint64(sizeof(T)));
            populate(fresh.data(), count * qint64(sizeof(T)));
            v = std::move(fresh);
        }
        v.resize(int(count));
    }
};

#endif
