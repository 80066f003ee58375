#ifndef THREADPOLICY_H
#define THREADPOLICY_H

#include <QtGlobal>

// How many threads one piece of work is shared among: one per core (or the limit a test or
// a benchmark sets), at most `most`, and one alone when the work is below leastToShare,
// where a second thread would cost more than it saves. Every parallel loop of the core
// asks here, so the policy is one.
//
//     const int parts = ThreadPolicy::threads(pixels, kLeastPixelsToShare);
//     ParallelParts::run(parts, [&](int i) { ... });
class ThreadPolicy
{
public:
    static constexpr int kMostThreads = 8;

    static int threads(qint64 work, qint64 leastToShare, int most = kMostThreads);

    // The most threads any loop takes; 0 (the default) means one per core. For tests and
    // measurements, which compare one thread with several.
    static int limit;
};

#endif
