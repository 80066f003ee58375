/*
 * Reads the process's resident memory from /proc/self/status and its minor page faults from
 * getrusage. The constructor first resets the kernel's peak through /proc/self/clear_refs, so
 * peakMB gives the peak since that object was made.
 */
#include "peakmemory.h"

#include <QFile>
#include <QList>

#ifdef Q_OS_LINUX
#include <sys/resource.h>
#endif

namespace {

// A "Key:   1234 kB" line of /proc/self/status, in MB.
double statusMB(const char *key)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = QByteArray(key) + ':';
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(prefix))
            return line.mid(prefix.size()).simplified().split(' ').value(0).toDouble() / 1024.0;
    }
    return 0;
}

} // namespace

PeakMemory::PeakMemory()
{
    // "5" resets the peak resident size (VmHWM) to the current one.
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
    startMB = residentMB();
}

double PeakMemory::peakMB() const
{
    return statusMB("VmHWM");
}

double PeakMemory::residentMB()
{
    return statusMB("VmRSS");
}

long PeakMemory::minorFaults()
{
#ifdef Q_OS_LINUX
    rusage usage{};
    if (getrusage(RUSAGE_SELF, &usage) == 0)
        return usage.ru_minflt;
#endif
    return 0;
}
