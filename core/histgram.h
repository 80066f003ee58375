#ifndef HISTGRAM_H
#define HISTGRAM_H

#include <QByteArray>
#include <QString>
#include <QVector>

#include <cmath>

// Equal bins laid out from three numbers as the user types them: the centres of the first
// and last bins and the number of bins. Values below the first bin and above the last are
// counted apart.
class Histgram
{
public:
    // Lays the bins out and sets all counts to 0: from and to are bin centres, binsText
    // the Boxes text.
    void layout(double from, double to, const QString &binsText);
    // Sets all counts to 0 and keeps the layout.
    void clearCounts();
    void add(double value);
    // The bin add() counts value in: -1 below the first bin, binCount above the last. For
    // those who count many values apart and add the counts up, as the valence map does.
    static int binIndex(double value, double lowEdge, double binWidth, int binCount);
    // The histogram file: one line "low centre high  count" per bar, the bar below the
    // first bin first and the one above the last bin last.
    QByteArray bytes() const;
    // Writes <base>_<tag>.<suffix> beside the map file path alone (MapResults::write
    // writes it with the map); false when it cannot be written.
    bool write(const QString &path, const QString &tag) const;
    // The histogram file that belongs to a map file: <dir>/<base>_<tag>.<suffix>.
    static QString fileName(const QString &path, const QString &tag);

    double lowEdge = 0;
    double highEdge = 0;
    double binWidth = 0;
    int binCount = 0;
    QVector<int> bins;
    int maxCount = 0;
    int below = 0;
    int above = 0;
};

inline int Histgram::binIndex(double value, double lowEdge, double binWidth, int binCount)
{
    // The bin is the quotient truncated toward zero, so a value less than one bin width
    // below lowEdge still counts in the first bin: intended. The decision is taken in
    // floating point, where a value that is not a number, an infinity or a quotient
    // beyond any int is still just below or above.
    const double q = std::trunc((value - lowEdge) / binWidth);
    if (!(q >= 0))
        return -1;
    if (q >= binCount)
        return binCount;
    return int(q);
}

#endif
