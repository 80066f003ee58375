#ifndef PARALLELPARTS_H
#define PARALLELPARTS_H

#include <thread>
#include <vector>

// Runs part(0) ... part(count - 1) at the same time: part 0 on the calling thread, every
// other one on a thread of its own, and returns when all are done. A part for which no
// thread can be had runs on the calling thread instead, so a shortage of threads slows the
// work but never stops it. The parts must not throw.
class ParallelParts
{
public:
    template <typename Part> static void run(int count, const Part &part)
    {
        std::vector<std::thread> helpers;
        for (int i = 1; i < count; ++i) {
            try {
                helpers.emplace_back(part, i);
            } catch (...) {
                part(i);
            }
        }
        if (count > 0)
            part(0);
        for (std::thread &helper : helpers)
            helper.join();
    }
};

#endif
