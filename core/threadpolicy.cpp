/*
 * Picks a thread count: one for work below the threshold, else the set limit or the core count,
 * held to 1 .. most.
 */
#include "threadpolicy.h"

#include <algorithm>
#include <thread>

int ThreadPolicy::limit = 0;

int ThreadPolicy::threads(qint64 work, qint64 leastToShare, int most)
{
    if (work < leastToShare)
        return 1;
    // hardware_concurrency() may answer 0 when it cannot tell.
    const int cores = limit > 0 ? limit : int(std::thread::hardware_concurrency());
    return std::clamp(cores, 1, std::max(most, 1));
}
