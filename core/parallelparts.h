#ifndef PARALLELPARTS_H
#define PARALLELPARTS_H

#include <thread>
#include <vector>

#include "vectorstate.h"

// Runs part(0) ... part(count - 1) at the same time: part 0 on the calling thread, every
// other one on a thread of its own, and returns when all are done. A part for which no
// thread can be had runs on the calling thread instead, so a shortage of threads slows the
// work but never stops it. The parts must not throw. Every part starts with the upper
// vector state cleared (vectorstate.h): a thread inherits it dirty from a window's thread.
class ParallelParts
{
public:
    template <typename Part> static void run(int count, const Part &part)
    {
        const auto clean = [&part](int i) {
            VectorState::clearUpper();
            part(i);
        };
        std::vector<std::thread> helpers;
        for (int i = 1; i < count; ++i) {
            try {
                helpers.emplace_back(clean, i);
            } catch (...) {
                clean(i);
            }
        }
        if (count > 0)
            clean(0);
        for (std::thread &helper : helpers)
            helper.join();
    }
};

#endif
