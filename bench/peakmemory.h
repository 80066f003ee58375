#ifndef PEAKMEMORY_H
#define PEAKMEMORY_H

// The process's resident memory, in MB (2^20 bytes), from the kernel's own accounting: the
// current amount and the peak since the last reset. Linux only; elsewhere 0.
class PeakMemory
{
public:
    // Starts a measurement: the peak restarts from the current resident size.
    PeakMemory();

    // Peak resident size since construction, and how far it rose above the start.
    double peakMB() const;
    double riseMB() const { return peakMB() - startMB; }

    static double residentMB();

    // Minor page faults of the process so far (all threads): every 4 KiB page the system
    // hands out on first touch counts one, a huge page one for 2 MiB. Unlike a time, the
    // count does not depend on what else the machine runs.
    static long minorFaults();

    double startMB = 0;
};

#endif
