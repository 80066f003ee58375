#ifndef PLOTSERIES_H
#define PLOTSERIES_H

#include <QColor>
#include <QPointF>
#include <QString>
#include <QVector>

// One thing a plot showed at its last drawing, in data units: a curve, a set of marks, bars,
// a line that marks a value, the cells of a density plot, or a note. The panel's legend lists
// the named ones and "Save data as CSV" writes their points.
//
//   dab->addSeries({tr("Ref1"), Qt::black, 2, PlotSeries::Line, points});
struct PlotSeries
{
    enum Kind { Line, Marks, Bars, Cells, Note };

    QString name; // the legend's text; empty keeps the series out of the legend
    QColor colour;
    int width = 1;
    Kind kind = Line;
    QVector<QPointF> points; // x, y as plotted (a bar: its centre and height)
    QVector<double> counts;  // Cells only: the number of points in the cell at points[i]
};

#endif
