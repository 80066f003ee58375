#ifndef AXAFSFILESELECT_H
#define AXAFSFILESELECT_H

#include "afileselect.h"

class AXafsData;
class DispABase;
class MouseC;
class QStylePainter;

// The file selector of one spectrum (a reference, the target or the blank): it loads
// every file chosen, dropped or highlighted into its own spectrum, before anyone else
// hears of the new path, and samples that spectrum at any energy.
class AXafsFileSelect : public AFileSelect
{
    Q_OBJECT

public:
    explicit AXafsFileSelect(QWidget *parent = nullptr);
    ~AXafsFileSelect() override;

    // mut of the spectrum at e, interpolated along the scan, less the chosen Victoreen
    // line when useVic is set. False, with mut untouched, above the highest energy or
    // without points.
    bool mutAt(double e, double &mut) const;

    // Draws the spectrum into panel at each of its repaints; null detaches the selector
    // from the panel it had.
    void setDisp(DispABase *panel);

    AXafsData *xafs = nullptr; // owned, never replaced
    bool useVic = false;
    bool vicIs1 = true; // subtract vic1 (pre-edge) when true, vic2 (post-edge) when false
    // Fit limits copied into xafs before every read (eV).
    double preEEnd = 0;
    double edgeE = 0;
    double postEStart = 0;
    DispABase *disp = nullptr; // the plot panel it draws into; not owned

private slots:
    // Hides AFileSelect::newFile on purpose: that one shows a path and announces it,
    // this one loads it. Neither is virtual.
    void newFile(const QString &path);
    void draw(QStylePainter *p);
    // The markers on the panel are dragged by the drawing area: nothing to do here.
    void mPressed(MouseC *m);
    void mDragging(MouseC *m);
    void mReleased(MouseC *m);
};

#endif
