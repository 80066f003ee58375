#ifndef FOURPS_H
#define FOURPS_H

#include <QFrame>
#include <QList>
#include <QStringList>
#include <QVector>

#include "analysis.h"
#include "histgram.h"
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
class MouseC;
class QStylePainter;

// The analysis panel, a view of the analysis model: it turns its fields (the four spectra,
// the eight energy point rows, the calculation conditions, the histogram settings) into
// AnalysisInputs, runs the Analysis steps (point method, linear combination fit, valence
// map, result files) and shows their results and messages.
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
    // After a row's 2-D file was read: its read error or its record-count warning.
    void receiveNewImage();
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
    AFileSelect *multi2DSelect = nullptr;
    QList<AXafsFileSelect *> xafsSelects;
    QList<AEPoint *> ePoints;
    // The current map as the result plots show it; empty when the last map was refused.
    QVector<MapPoint> mapPoints;
    int mapNx = 0;
    int mapNy = 0;
    QList<AXafsData *> dispXafs;
    AXafsData *LCFCurve = nullptr;
    // The point method's last result, for the comparison with the fit.
    double lastA = 0;
    double lastValence = 0;
    QVector<LCFvs4PSPoint> LCFvs4PS;
    CColors plotColors;
    Displays *displays = nullptr; // the plot window, owned
    Histgram *histA = nullptr; // owned
    Histgram *histT = nullptr; // owned
    // The T ratios of the last four-point calculation, for the plots.
    double tRatioSbyS = 0;
    double tRatioMean = 0;
    double tRatioLSA = 0;
    double tRatioLSB = 0;

    // Takes the T ratios the plots draw (tRatio*) from the current rows and posts them.
    void calcTRatio();

    // The map of the last calculation (refused or empty when there is none), as Write writes it.
    const MapResult &map() const { return currentMap; }

    // Everything the fields set, as the model's inputs.
    AnalysisInputs inputs() const;

    // Lays both histograms out from their From, To and Boxes fields, counts at 0.
    void layoutHistograms();

    // The links of the map picture, as the histograms and the t/a plot draw them: the pixels
    // they leave out (empty: none), the pixels they highlight (empty: none), and the valence
    // range dragged on the valence histogram (not valid: none).
    QVector<quint8> plotMask;
    QVector<quint8> plotRegion;
    double chosenFrom = 0;
    double chosenTo = 0;
    bool rangeChosen = false;
    void setPlotMask(const QVector<quint8> &mask);
    void setPlotRegion(const QVector<quint8> &region);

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
    // Fills the Mut fields of row (-1: all) from spectrum (-1: all four) sampled at the
    // row's energy, as the model samples them.
    void refill(int row, int spectrum);
    void showMessages(const QStringList &lines);
    // Shows the map, or no map when it was refused.
    void showMap(const MapResult &map);
    // Hands the current map to the map picture: the one place that follows a new map.
    void showMapPicture();
    void connectMapPanel();
    // The histograms over the pixels the plot mask leaves, and over the highlighted ones.
    void recountLinkedHistograms();
    const Histgram *shownHistogram(bool valence) const;
    // A plain left drag on the valence histogram chooses a valence range; a click clears it.
    void chooseValenceRange(DispABase *dab, MouseC *m, bool done);
    // A committed edit of a parameter field recalculates as a marker drag does.
    void recalcOnCommit(QLineEdit *edit);
    // The files of a write at path that are there already.
    static QStringList existingFiles(const QString &path);

    MapResult currentMap;
    Histgram maskedA;
    Histgram maskedT;
    Histgram regionA;
    Histgram regionT;
    // No recalculation while the panel is being built: a fresh window posts nothing.
    bool built = false;
};

#endif
