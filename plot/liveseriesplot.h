#ifndef LIVESERIESPLOT_H
#define LIVESERIESPLOT_H

#include <QString>
#include <QVector>
#include <QWidget>

// One set of a live measurement in the series plot: where it stands on the x axis (its
// number, or its time), a region's mean valence and that mean's spread (the sample standard
// deviation over the region's pixels).
struct LiveSeriesPoint
{
    double x = 0;
    double mean = 0;
    double sd = 0;
};

// One region's series, named in the legend.
struct LiveSeriesLine
{
    QString name;
    QVector<LiveSeriesPoint> points;
};

// The series plot of a live view: for each region, each set's mean valence with a bar of ±
// its standard deviation, against the x the caller chose. It is handed the lines and draws
// them, the first in blue, the second in red.
class LiveSeriesPlot : public QWidget
{
    Q_OBJECT

public:
    explicit LiveSeriesPlot(QWidget *parent = nullptr);

    void setData(const QVector<LiveSeriesLine> &lines, const QString &xTitle);
    const QVector<LiveSeriesLine> &lines() const { return shown; }
    QSize sizeHint() const override { return {420, 260}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVector<LiveSeriesLine> shown;
    QString xTitle;
};

#endif
