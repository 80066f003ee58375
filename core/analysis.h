#ifndef ANALYSIS_H
#define ANALYSIS_H

#include <QString>
#include <QStringList>
#include <QVector>

#include "analysisinputs.h"
#include "histgram.h"
#include "lcffit.h"
#include "lcfshiftfit.h"
#include "lcfstatistics.h"
#include "mappoint.h"
#include "tratio.h"
#include "trustflags.h"
#include "valencemap.h"

class AXafsData;
class WorkProgress;

// Every step of an analysis returns one of these: either done (refusal empty) or refused,
// the refusal being the message text that says why. messages are the lines the step
// posts, in order (a refusal is the last of them).
struct StepOutcome
{
    QString refusal;
    QStringList messages;
    bool ok() const { return refusal.isEmpty(); }
};

// The values one row contributes to the point methods: its energy, the references less
// the blank, and the target less the blank unless a Victoreen line is taken off it.
struct RowValues
{
    double e = 0, r1 = 0, r2 = 0, t = 0;
};

// The rows a method uses: the used rows (with an image too, for the map), the V row
// being the last used row with V. Point and the background the other used rows in order.
struct RowSelection
{
    int used = 0;            // used rows counted (with an image, when asked)
    int vRow = -1;           // the last counted row with V. Point, -1 for none
    int vPointCount = 0;     // used rows with V. Point, image or not
    QVector<int> background; // used rows without V. Point, image or not, in row order
    int pickedVRow = -1;     // the last used row with V. Point, image or not
};

// The point method a set of rows calls for; the map runs the same one per pixel.
using PointMethod = ValenceMapMethod;

struct TRatioResult
{
    TRatio values;
    double chosen = 0; // the one the inputs' T ratio type picks
    QString message;   // all seven, as posted
};

struct PointResult : StepOutcome
{
    PointMethod method = PointMethod::ThreePoint;
    double a = 0;
    double valence = 0;
    double tts = 0;      // the four-point methods only
    TRatioResult tRatio; // the four-point methods only
    QString text;        // the result field's text
    // With counting noise: the standard deviations of a, the valence and t/ts (t/ts for
    // the four-point methods), and the line that reports them. NaN where the target's
    // intensities give no variance.
    bool hasSigma = false;
    double sigmaA = 0;
    double sigmaValence = 0;
    double sigmaTts = 0;
    QString sigmaText;
    // What the model cannot support in this result (TrustFlags); their lines come last in
    // messages.
    TrustFlags flags;
};

struct LcfResult : StepOutcome
{
    LcfFit fit;
    double a = 0;
    double valence = 0;
    QString text; // the result field's text
    LcfStatistics statistics;
    bool hasShiftFit = false; // the fit with the target's shift fitted, when asked
    LcfShiftFit shiftFit;
    TrustFlags flags; // of the fit and of the fitted shift; their lines come last in messages
};

// "Align edges": the shift found for a spectrum against a reference spectrum.
struct AlignResult : StepOutcome
{
    int spectrum = 0;
    int reference = 0;
    double shift = 0; // the spectrum's new shift, eV, to the six digits its field shows
    // A mixture (the target) moved onto a pure reference: the two edges differ in shape,
    // so the shift may be the difference of the edges; the messages warn with the residual.
    bool unlike = false;
    double residual = 0; // root-mean-square difference of the normalized spectra left
    TrustFlags flags;
};

struct MapResult : StepOutcome
{
    PointMethod method = PointMethod::ThreePoint;
    QStringList header; // the V row's comment lines
    int nx = 0;
    int ny = 0;
    QVector<MapPoint> points; // pixel (ix, iy) at iy * nx + ix
    Histgram histA;           // valences, laid out from the inputs' settings
    Histgram histT;           // t/ts
    double valence1 = 0;      // the valences the map was made with
    double valence2 = 0;
    TRatioResult tRatio; // the four-point methods only
    // With counting noise: sigma(a) and sigma(t/ts) per pixel, in the order of points
    // (SigmaMap); empty otherwise. sigma(valence) is |valence1 - valence2| * sigma(a).
    QVector<double> sigmaA;
    QVector<double> sigmaT;
    // What the model cannot support: flags of the whole map (the T ratio) and, per pixel,
    // the pixels whose a or valence lies outside (TrustFlags::pixel, with sigma(a) when
    // known); their lines come last in messages.
    TrustFlags flags;
    long long aOutsidePixels = 0;
    long long valenceOutsidePixels = 0;
    long long flaggedPixels = 0; // with either
};

struct WriteResult : StepOutcome
{
    QStringList written; // the files written, map file first
};

// The analysis of one set of inputs: the point method on the target spectrum, the T
// ratio, the linear combination fit and the valence map, each a plain function of the
// inputs that returns its result or its refusal with the message text (in the
// translation context "FourPs", shared with the window). Free of widgets and of shared
// state: a worker thread may run any step while the window builds new inputs.
class Analysis
{
public:
    explicit Analysis(AnalysisInputs inputs);

    const AnalysisInputs &inputs() const { return in; }

    // The number a row field shows for v: six significant digits, read back.
    static double shown(double v);
    // mut of spectrum at e, interpolated along the scan from (0, 0), less the chosen
    // Victoreen line when useVic. False, mut untouched, above the highest energy or
    // without points.
    static bool mutAt(const AXafsData &spectrum, double e, bool useVic, bool vicLine1, double &mut);

    // What the row's fields show once filled from the spectra: each spectrum sampled at
    // the row's energy, rounded to the six significant digits a field holds. A spectrum
    // that does not reach the energy, or a row without energy, gives an empty field.
    // spectrum -1: all four; otherwise only that one changes.
    static void sampleRow(AnalysisInputs &in, int row, int spectrum = -1);
    // Every row filled so, as the window fills them when spectra or energies arrive.
    static void sampleRows(AnalysisInputs &in);
    // The values the rows' fields take for the images: the references and the blank read
    // at the images' true energies (row energy + image shift). Only with an image shift;
    // a spectrum that is not loaded keeps the fields as typed.
    static void sampleRowsForImages(AnalysisInputs &in);

    RowValues rowValues(int row) const;
    RowSelection selectRows(bool withImage) const;

    TRatioResult tRatio() const;
    PointResult pointMethod() const;
    LcfResult lcf() const;
    MapResult map() const;
    // The same map, its points written into storage's memory where it can be reused
    // (ValenceMap::run): a caller that keeps the vector of an earlier map computes the next
    // one without asking for fresh memory. storage is taken (left empty) once the pixels
    // are mapped, and left as it was by a map refused before. With work, a cancelled map
    // stops early; its result is then of no use but for the memory of its points.
    MapResult map(QVector<MapPoint> &storage, const WorkProgress *work) const;
    // The shift that brings spectrum's edge onto reference's over the inputs' edge region
    // by the inputs' criterion (SpectrumAlignment); the reference keeps its own shift.
    AlignResult alignEdges(int spectrum, int reference) const;

    // The line that names the shifts a result used; empty when all are zero.
    QString shiftLine() const;

    // The three result files of a map written at path: the map file and its two histograms.
    static QStringList resultFiles(const QString &path);
    // Writes map as the three result files, all of them or none (MapResults::write); a
    // refused or empty map writes nothing. Without overwrite none of the files may be there.
    // With work, Cancel before the files are put in place writes nothing (refused, saying so).
    static WriteResult write(const QString &path, const MapResult &map, bool overwrite,
                             const WorkProgress *work = nullptr);

private:
    // The checks that the point method and the map share, in the order they are made.
    bool checkReferences(StepOutcome &outcome) const;
    // With checkRowEnergies, refuses rows whose energies cannot sample the spectra.
    bool checkRowEnergies(StepOutcome &outcome) const;
    bool chooseMethod(int n, PointMethod &method, StepOutcome &outcome) const;
    // The map of the rows as they stand.
    MapResult mapRows(QVector<MapPoint> &storage, const WorkProgress *work) const;
    // Counts the map's flagged pixels and adds the map's flags and their lines.
    void flagMap(MapResult &r) const;
    // Propagates the target's counting noise to the point method's result r.
    void addSigma(PointResult &r, const RowSelection &sel, const RowValues &v, const QVector<RowValues> &bg) const;

    AnalysisInputs in;
};

#endif
