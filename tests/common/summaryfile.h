#ifndef SUMMARYFILE_H
#define SUMMARYFILE_H

// The rows of a results table (the summary CSV) as the tests compare them.

#include <QFile>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

namespace SummaryFile {

// Each row a map from column name to text. The fields compared hold no commas; later ones
// (file lists) may be quoted and are then cut at their commas.
inline QList<QMap<QString, QString>> rows(const QString &path)
{
    QFile file(path);
    QList<QMap<QString, QString>> rows;
    if (!file.open(QIODevice::ReadOnly))
        return rows;
    const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n", Qt::SkipEmptyParts);
    const QStringList names = lines.value(0).split(',');
    for (int i = 1; i < lines.size(); ++i) {
        const QStringList fields = lines[i].split(',');
        QMap<QString, QString> row;
        for (int k = 0; k < names.size() && k < fields.size(); ++k)
            row[names[k]] = fields[k];
        rows.append(row);
    }
    return rows;
}

} // namespace SummaryFile

#endif
