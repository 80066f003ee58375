#ifndef DISPAREA_H
#define DISPAREA_H

#include <QFrame>
#include <QStylePainter>

#include "chcoord.h"
#include "ticks.h"
#include "drawtext.h"
#include "mousec.h"
#include "ui_disparea.h"

class MarkLines;

// The canvas of one plot panel. Every repaint becomes a draw(QStylePainter*) request that the
// plot owner answers; the mouse gives wheel zoom, shift-drag pan, the coordinate readout,
// marker dragging and the four mouse signals.
class DispArea : public QFrame, public Ui::DispArea
{
    Q_OBJECT

public:
    explicit DispArea(QWidget *parent = nullptr);

    // Masks the margins white, outlines the plot area and draws the tick marks with their
    // labels on both axes. Plots call it last in their drawing, with maskMargins true.
    void drawFrame(QPainter *p, bool maskMargins);
    // Grid lines at the ticks of both axes, inside the plot area, once the range is set; what
    // the plot draws after it is clipped to the plot area until drawFrame.
    void drawGrid(QPainter *p);
    // The ticks for the current data range and plot area.
    AxisTicks xTicks() const;
    AxisTicks yTicks() const;
    // Draws the plot as it would be shown in an area of size pixels, into any paint device
    // (an image, an SVG or PDF generator); the view's range is kept.
    void render(QStylePainter *p, const QSize &size);
    // Sets the window to size and the minimum margins from the plot font.
    void layoutWindow(const QSize &size);
    // Widens the left margin to the widest y tick label of the current range and applies the
    // margins; called again when a plot fixes its range.
    void fitMargins();
    // The font of tick labels, titles and legends: the application's at 85 %.
    static QFont plotFont();
    // Marker operations on markers at the recorded press / current position.
    void grabMarker();
    void dragMarker();

    MouseC mouse;
    ChCoord coord;
    bool rangeSet = false; // a plot fixed the data range since the last reset
    DrawText text;
    MarkLines *markers = nullptr; // not owned

signals:
    void nowPos(double rx, double ry);
    void draw(QStylePainter *p);
    void mPressed(MouseC *m);
    void mDragging(MouseC *m);
    void mReleased(MouseC *m);
    void mDClicked(MouseC *m);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    void pan();
    void zoom(int delta);
};

#endif
