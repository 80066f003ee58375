#ifndef MARKLINES_H
#define MARKLINES_H

#include <QList>
#include <QObject>
#include <QPoint>

class ChCoord;
class MarkLine;

// A set of marker lines that a drawing area lets the user drag. The set does not own its lines
// (one line may serve several sets): give them a parent, for instance the set. Areas showing
// the set keep a pointer to it in their markers field and do not own it either.
class MarkLines : public QObject
{
    Q_OBJECT

public:
    explicit MarkLines(QObject *parent = nullptr);

    // Line i's position: its edit's number, plus the base line's edit number when it is relative
    // (one level only). 0 for an index outside the list.
    double position(int i) const;

    // The drawing area's grab at a plain left press: the nearest line within 10 pixels of the
    // press, the earlier one on a tie.
    void grab(const ChCoord &coord, const QPoint &pressPos);
    // The drawing area's drag step: the grabbed line's edit gets the position under curPos.
    void drag(const ChCoord &coord, const QPoint &curPos);

    QList<MarkLine *> lines;
    bool grabbed = false;
    int selected = -1;

signals:
    // The dragged line's edit was just rewritten (every drag step and once more at the release).
    void moving();
    // A drag ended, or a new grab started while a drag was still marked as running.
    void newPos();
};

#endif
