#ifndef DISPABASE_H
#define DISPABASE_H

#include <QFrame>
#include <QLineF>
#include <QString>
#include <QStylePainter>

#include "mousec.h"
#include "plotseries.h"
#include "ui_dispabase.h"

class PopBase;

// One plot panel: a header with the title, the axis titles and the coordinate readout, the
// drawing area DispA below it, and "P/D", which moves both into a window of their own and back.
// Plots answer draw(QStylePainter*) and reach the coordinates as DispA->coord.
class DispABase : public QFrame, public Ui::DispABase
{
    Q_OBJECT

public:
    explicit DispABase(QWidget *parent = nullptr);
    ~DispABase() override;

    // The first offer after the area's range flag was cleared fixes the data range (x0, y0, x1, y1
    // as ChCoord::setRange); later offers are ignored, so zoom and pan survive repaints.
    void setRangeIfUnset(double x0, double y0, double x1, double y1);
    // Stores the axis titles; a title painted into the plot leaves its header label empty.
    void setTitles(const QString &xTitle, const QString &yTitle);
    // The plot's name: the header, this panel's and the pop-out window's titles.
    void setPlotTitle(const QString &title);
    QString plotTitle() const;
    // What the plot shows, told by the plot while it draws (cleared before each drawing).
    void addSeries(const PlotSeries &s) { series.append(s); }
    // A line the plot drew outside its series (a marker, a limit), in data units: the legend
    // keeps off it as it keeps off the series (cleared before each drawing).
    void addKeepClear(const QLineF &dataLine) { keepClear.append(dataLine); }

    QVector<PlotSeries> series;
    QVector<QLineF> keepClear;
    // Where the legend was drawn last (empty when none was).
    QRect legendBox;
    bool legendShown = true;

    PopBase *popWindow = nullptr; // owned; shown while the content is popped out
    bool docked = true;
    QString xTitle;
    QString yTitle;
    bool paintXTitle = false;
    bool paintYTitle = false;

signals:
    void draw(QStylePainter *p);
    void mPressed(MouseC *m);
    void mDragging(MouseC *m);
    void mReleased(MouseC *m);
    void mDClicked(MouseC *m);

private slots:
    void receiveNowPos(double rx, double ry);
    void receiveDraw(QStylePainter *p);
    void popDock();
    void drawXYTitle(QStylePainter *p);
    void drawLegend(QPainter *p);
    void showContextMenu(const QPoint &pos);
};

#endif
