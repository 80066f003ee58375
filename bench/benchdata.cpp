/*
 * Keeps the benchmarks' shared data in one process-wide instance: a temporary folder made at
 * construction, and a 1024 x 1024 sample whose files and images are produced on the first call
 * that needs them. A 2048 x 2048 x 8 sample is written only on request, into a subfolder. Each
 * lazy step caches its result in a member, and an empty list or vector is taken as not yet made,
 * so later calls return the cached one. After each write, settle flushes the folder's file system
 * so that write-back does not fall inside a timed benchmark.
 */
#include "benchdata.h"

#include <QDir>
#include <QFile>

#include <cstdio>
#include <cstdlib>

#include <fcntl.h>
#include <unistd.h>

BenchData &BenchData::instance()
{
    static BenchData data;
    return data;
}

BenchData::BenchData()
{
    // Without a folder nothing can be written, so the process exits with status 1 instead of
    // running.
    if (!dir.isValid()) {
        std::fprintf(stderr, "zendrel-bench: cannot create a temporary folder\n");
        std::exit(1);
    }
    standard.nx = 1024;
    standard.ny = 1024;
    // No background slope: then the three-point method gives the known answer as well.
    standard.slope = 0;
}

const QStringList &BenchData::imageFiles()
{
    if (standardFiles.isEmpty()) {
        std::fprintf(stderr, "zendrel-bench: writing the 1024 x 1024 x 6 data set into %s\n", qPrintable(dir.path()));
        // mid(4) keeps the names after the first four. An empty result, which includes a write
        // that returns four names or fewer, ends the process.
        standardFiles = standard.write(dir.path()).mid(4);
        if (standardFiles.isEmpty()) {
            std::fprintf(stderr, "zendrel-bench: cannot write the data set\n");
            std::exit(1);
        }
        settle();
    }
    return standardFiles;
}

const QVector<A2DData> &BenchData::images()
{
    if (standardImages.isEmpty()) {
        // Sized first to one image per energy, then each image is filled in place.
        standardImages.resize(standard.energies.size());
        for (int row = 0; row < standardImages.size(); ++row)
            standard.fillImage(row, standardImages[row]);
    }
    return standardImages;
}

SyntheticData BenchData::largeSample()
{
    SyntheticData large;
    large.nx = 2048;
    large.ny = 2048;
    // Eight default energies, against the standard set's six.
    large.energies = SyntheticData::defaultEnergies(8);
    large.slope = 0;
    return large;
}

const QStringList &BenchData::largeImageFiles()
{
    if (largeFiles.isEmpty()) {
        std::fprintf(stderr, "zendrel-bench: writing the 2048 x 2048 x 8 data set (about 1 GB) into %s\n",
                     qPrintable(dir.path()));
        QDir(dir.path()).mkpath(QStringLiteral("large"));
        largeFiles = largeSample().write(dir.filePath(QStringLiteral("large"))).mid(4);
        if (largeFiles.isEmpty()) {
            std::fprintf(stderr, "zendrel-bench: cannot write the large data set\n");
            std::exit(1);
        }
        settle();
    }
    return largeFiles;
}

void BenchData::settle() const
{
    // syncfs needs a descriptor on the file system, so the folder itself is opened. If that fails,
    // nothing is flushed; the result of syncfs is not checked.
    const int fd = ::open(QFile::encodeName(dir.path()).constData(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    ::syncfs(fd);
    ::close(fd);
}
