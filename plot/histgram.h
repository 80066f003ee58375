#ifndef HISTGRAM_H
#define HISTGRAM_H

#include <QObject>
#include <QVector>

class QAbstractButton;
class QLineEdit;

// Equal bins laid out from three line edits: the centres of the first and last bins
// and the number of bins. Values below the first bin and above the last are counted apart.
class Histgram : public QObject
{
    Q_OBJECT

public:
    explicit Histgram(QObject *parent = nullptr);

    // Lays the bins out from the edits and sets all counts to 0.
    void reset();
    // The same from plain numbers: from and to are bin centres, binsText the Boxes text.
    void layout(double from, double to, const QString &binsText);
    void add(double value);
    // Writes <base>_<tag>.<suffix> beside the map file path; false when it cannot be written.
    bool write(const QString &path, const QString &tag) const;
    // The histogram file that belongs to a map file: <dir>/<base>_<tag>.<suffix>.
    static QString fileName(const QString &path, const QString &tag);

    QLineEdit *fromEdit = nullptr;
    QLineEdit *toEdit = nullptr;
    QLineEdit *binsEdit = nullptr;
    QAbstractButton *autoBox = nullptr;
    double lowEdge = 0;
    double highEdge = 0;
    double binWidth = 0;
    int binCount = 0;
    QVector<int> bins;
    int maxCount = 0;
    int below = 0;
    int above = 0;
};

#endif
