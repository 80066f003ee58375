#ifndef FOURPS_H
#define FOURPS_H

#include <QFrame>
#include <QList>
#include <QStringList>
#include <QVector>

#include "ccolors.h"
#include "displays.h"
#include "lcfvs4pspoint.h"
#include "mappoint.h"
#include "valencemap.h"
#include "ui_aepoint.h"
#include "ui_fourps.h"

class AEPoint;
class AFileSelect;
class AXafsData;
class AXafsFileSelect;
class Histgram;
class MouseC;
class QStylePainter;

// The analysis panel: the four spectra, the eight energy point rows, the calculation
// conditions, the point methods, the linear combination fit, the valence map with its
// result files, and the message area. Working values live in the widgets: every number
// is read from its field at the moment it is needed.
class FourPs : public QFrame, public Ui::FourPs
{
    Q_OBJECT

public:
    explicit FourPs(QWidget *parent = nullptr);
    ~FourPs() override;

    // Appends one simplified line to the message area.
    void showMessage(const QString &text);

private slots:
    void setEdge();
    void dispCalcConditions(bool f);
    void changedUseVic(bool f);
    void changedUseVicForTarget(bool f);
    void changedUsingVicIs1(bool f);
    void removeAFile();
    void receiveNewDir(const QString &dir);
    void receiveNewEnergy(double e);
    void receiveNewFile(const QString &fname);
    void receiveNewRef1(const QString &fname);
    void receiveNewRef2(const QString &fname);
    void receiveNewTarget(const QString &fname);
    void receiveNewBlank(const QString &fname);
    void receiveNewDispFiles(const QStringList &paths);
    void receiveNewPaths(const QStringList &paths);
    void calcBoth();
    void calcMap();
    void calcTarget();
    void calcAndWrite();
    void write();
    void clearLCFvs4PS(MouseC *m);
    void draw(Displays::DispId id, DispABase *dab, QStylePainter *p);
    void lcf();
    // At the end of a marker drag: the rows' absorbances of the new positions, before the
    // calculation that follows the drag reads them.
    void refillAfterMarkerDrag();

public:
    // The values one row contributes to the point methods.
    struct RowValues
    {
        double e = 0, r1 = 0, r2 = 0, t = 0;
    };

    AFileSelect *multi2DSelect = nullptr;
    QList<AXafsFileSelect *> xafsSelects;
    QList<AEPoint *> ePoints;
    QStringList mapHeader;
    QVector<MapPoint> mapPoints;
    int mapNx = 0;
    int mapNy = 0;
    QList<AXafsData *> dispXafs;
    AXafsData *LCFCurve = nullptr;
    double lastA = 0;
    double lastValence = 0;
    QVector<LCFvs4PSPoint> LCFvs4PS;
    CColors plotColors;
    Displays *displays = nullptr; // the plot window, owned
    Histgram *histA = nullptr; // owned
    Histgram *histT = nullptr; // owned
    double tRatioSbyS = 0;
    double tRatioMean = 0;
    double tRatioLSA = 0;
    double tRatioLSB = 0;
    double tRatioLSANB = 0;
    double tRatioLSBNB = 0;
    double tRatioVic2 = 0;
    // Write asks before it replaces an existing map file. A program that decides for
    // itself (zendrel-batch) sets this false, and an existing file is then replaced.
    bool askBeforeOverwrite = true;

    // Lays both histograms out from their From, To and Boxes fields, counts at 0.
    void layoutHistograms();

    // The point methods on the spectra.
    void calc3ps();
    void calcExact4ps();
    void calcLS4ps();
    bool isNoTRatSelected() const;
    double calcTRatio();
    void getExact4psData(double &e0, double &e1, double &e2, double &ev,
                         double &r10, double &r11, double &r12, double &r1v,
                         double &r20, double &r21, double &r22, double &r2v,
                         double &m, QVector<int> &background, int &vRow);
    void getLS4psData(double &r1v, double &r2v, double &ev,
                      QVector<double> &r1, QVector<double> &r2, QVector<double> &e,
                      double &m, QVector<int> &background, int &vRow);

private:
    void buildPointTable();
    void buildMarkers();
    // Repaints every plot panel of the display set, popped-out ones included.
    void repaintPlots();
    // The result plots, one per display id.
    void drawMuts(DispABase *dab, QStylePainter *p);
    void drawLCFvs4PS(DispABase *dab, QStylePainter *p);
    void drawHistogram(DispABase *dab, QStylePainter *p, const Histgram *hist, bool valence);
    void drawTA(DispABase *dab, QStylePainter *p);
    void drawM2M3(DispABase *dab, QStylePainter *p);
    void setRowDefaults();
    void fillColumn(AXafsFileSelect *select, QLineEdit *Ui_AEPoint::*field);
    void fillRow(AEPoint *row, double e);
    RowValues rowValues(int row) const;
    // The valence shown in the result texts: V2 (1 - a) + V1 a.
    double resultValence(double a) const;
    // Shows the result text and keeps a and V1 a + V2 (1 - a) for the fit's comparison.
    void setResult(const QString &text, double a);
    // The used rows: the V row is the last with V. Point checked, the others are the
    // background rows in row order.
    void pickRows(QVector<int> &background, int &vRow) const;
    bool moreThanOneVPoint();
    // The rows in use (with an image too, for the map): their number and the last V row.
    void census(bool withImage, int &n, int &vRow) const;
    // The checks and the choice of method that the point method and the map share; each
    // posts its message and returns false when the calculation cannot run.
    bool referencesValid();
    bool chooseMethod(int n, ValenceMapMethod &method);
};

#endif
