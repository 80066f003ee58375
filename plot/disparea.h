#ifndef DISPAREA_H
#define DISPAREA_H

#include <QFrame>
#include <QStylePainter>

#include "chcoord.h"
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

    // Masks the margins white, outlines the plot area and writes the four range labels. Plots
    // call it last in their drawing, with maskMargins true.
    void drawFrame(QPainter *p, bool maskMargins);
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
