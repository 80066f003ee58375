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

    double startMB = 0;
};

#endif
