#ifndef MEMORYADVICE_H
#define MEMORYADVICE_H

#include <QtGlobal>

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
};

#endif
