#ifndef IMAGESET_H
#define IMAGESET_H

#include <QString>
#include <QStringList>
#include <QVector>

#include "a2ddata.h"

class WorkProgress;

// One 2-D file as read for an energy row: its data and the tokens of its "ENERGY" comments
// in file order (the row moves to each in turn, so the last one holds).
struct ImageRead
{
    QString path;
    A2DData data;
    QStringList energies;
};

// The 2-D files of several rows read at once, the files shared among the threads
// ThreadPolicy gives (one file a thread at most).
// Nothing is shown or kept while they are read: the caller puts the data into its rows only
// when the whole set has been read, so a cancelled read leaves every row as it was.
class ImageSet
{
public:
    // Reads paths[0], paths[1], ... into reads (in the same order), each as
    // A2DData::readFile reads it, a file that cannot be read holding its readError. Reports
    // "Reading <file name>, k of n" as each file begins. Returns false, with reads emptied,
    // when progress is cancelled before the last file has been read.
    static bool read(const QStringList &paths, QVector<ImageRead> &reads, WorkProgress *progress = nullptr);

    // The text reported when file k (from 1) of n begins.
    static QString readingText(const QString &path, int k, int n);
};

#endif
