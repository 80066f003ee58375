#ifndef BENCHDATA_H
#define BENCHDATA_H

#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include "a2ddata.h"
#include "syntheticdata.h"

// The data the benchmarks share, generated on first use into one temporary folder that
// disappears with the process: a 1024 x 1024 set of six images with its spectra, the same
// images in memory, and (opt-in) a 2048 x 2048 set of eight.
class BenchData
{
public:
    static BenchData &instance();

    // The 1024 x 1024 set: six rows at the panel's default energies, V point on row 3.
    const SyntheticData &sample() const { return standard; }
    const QStringList &imageFiles();
    // Reference 1 and 2, target and blank (0 to 3) of that set.
    QString spectrum(int which) const { return dir.filePath(standard.fileNames().at(which)); }
    const QVector<A2DData> &images();

    // The 2048 x 2048 x 8 set, about 1 GB of text.
    static SyntheticData largeSample();
    const QStringList &largeImageFiles();

    // A scratch file name in the temporary folder.
    QString path(const QString &name) const { return dir.filePath(name); }
    // Writes out what the folder's file system still holds to write, before a benchmark
    // times anything: the system would otherwise write the data just generated back to
    // disk while the readers are timed, on the cores they use. The files stay in the page
    // cache.
    void settle() const;

private:
    BenchData();

    QTemporaryDir dir;
    SyntheticData standard;
    QStringList standardFiles;
    QVector<A2DData> standardImages;
    QStringList largeFiles;
};

#endif
