#include "histgram.h"

#include <QFileInfo>

#include <cmath>

#include "resultset.h"
#include "textline.h"

namespace {

// The most bins a Boxes text can ask for. A million is far beyond anything a plot can
// show or a map can fill, and keeps a slip such as "1e12" from taking all memory.
constexpr int kMaxBins = 1000000;

} // namespace

void Histgram::clearCounts()
{
    bins.fill(0);
    maxCount = 0;
    below = 0;
    above = 0;
}

void Histgram::layout(double from, double to, const QString &binsText)
{
    const double boxes = TextLine::number(binsText);
    if (boxes >= 2) {
        // from and to are the centres of the first and last bins.
        binCount = boxes > kMaxBins ? kMaxBins : int(boxes); // truncated toward zero
        binWidth = (to - from) / (binCount - 1);
        lowEdge = from - binWidth / 2;
        highEdge = to + binWidth / 2;
    } else {
        // Fewer than two bins (or no number) has no bin width: lay out no bins at all, so
        // every value counts below or above the typed range.
        binCount = 0;
        binWidth = 0;
        lowEdge = from;
        highEdge = to;
    }
    bins.fill(0, binCount);
    maxCount = 0;
    below = 0;
    above = 0;
}

void Histgram::add(double value)
{
    const int k = binIndex(value, lowEdge, binWidth, binCount);
    if (k < 0) {
        ++below;
        return;
    }
    if (k >= binCount) {
        ++above;
        return;
    }
    int &count = bins[k];
    ++count;
    if (count > maxCount)
        maxCount = count;
}

QString Histgram::fileName(const QString &path, const QString &tag)
{
    const QFileInfo map(path);
    return map.path() + QLatin1Char('/') + map.completeBaseName() + QLatin1Char('_') + tag + QLatin1Char('.') +
           map.suffix();
}

QByteArray Histgram::bytes() const
{
    QString text;
    for (int i = -1; i <= binCount; ++i) {
        const int count = i < 0 ? below : (i < binCount ? bins.at(i) : above);
        text += QStringLiteral("%1 %2 %3  %4\n")
                    .arg(lowEdge + binWidth * i)
                    .arg(lowEdge + binWidth * (i + 0.5))
                    .arg(lowEdge + binWidth * (i + 1))
                    .arg(count);
    }
    return text.toUtf8();
}

bool Histgram::write(const QString &path, const QString &tag) const
{
    const QByteArray content = bytes();
    ResultSet set;
    set.add(fileName(path, tag), [&content](QIODevice &device) { return device.write(content) == content.size(); });
    QString error;
    QStringList written;
    return set.write(true, error, written);
}
