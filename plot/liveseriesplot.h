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

// The series plot of a live view: each set's mean valence with a bar of ± its standard
// deviation, against the x the caller chose. It is handed the points and draws them.
class LiveSeriesPlot : public QWidget
{
    Q_OBJECT

public:
    explicit LiveSeriesPlot(QWidget *parent = nullptr);

    void setData(const QVector<LiveSeriesPoint> &points, const QString &xTitle);
    const QVector<LiveSeriesPoint> &points() const { return shown; }
    QSize sizeHint() const override { return {420, 260}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVector<LiveSeriesPoint> shown;
    QString xTitle;
};

#endif
