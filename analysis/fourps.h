#ifndef FOURPS_H
#define FOURPS_H

#include <QFrame>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QVector>

#include <functional>
#include <memory>

#include "analysis.h"
#include "analysissession.h"
#include "batchjob.h"
#include "imageset.h"
#include "imagestack.h"
#include "histgram.h"
#include "lcfmapanalysis.h"
#include "maphistograms.h"
#include "ccolors.h"
#include "displays.h"
#include "resultplots.h"
#include "lcfvs4pspoint.h"
#include "mapmemorypool.h"
#include "mappanel.h"
#include "mapview.h"
#include "mappoint.h"
#include "registration.h"
#include "valencemap.h"
#include "workprogress.h"
#include "workrunner.h"
#include "ui_aepoint.h"
#include "ui_fourps.h"

class AEPoint;
class AFileSelect;
class QCheckBox;
class QComboBox;
class QDialog;
class QLineEdit;
class QPushButton;
class AXafsData;
class AXafsFileSelect;
class MouseC;
class QPushButton;
class QStylePainter;
class RegistrationDialog;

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

    // True while 2-D files, chosen in the multiple 2-D selector or in a row's own, are being
    // read on a worker thread (a row's file waits while others are read).
    bool loading() const;
    // Reads the frames of an image stack on a worker thread into rows 1, 2, ... (image and
    // energy, as a 2-D file with an "ENERGY" comment fills its row); stackLoaded follows.
    // False, and nothing read, while another stack is being read.
    // described: the stack as a job names it, kept for "Save job as..." once the rows are in.
    bool loadStack(const ImageStack &stack, const QVector<int> &frames, const BatchJob::Stack &described = {});
    bool readingStack() const;

    // The map (calcMap, and the map, point method and fit of a click: calcBoth) and Write
    // run on a worker thread from a copy of the inputs taken when they start; the panel shows
    // their results when they end. A request that comes while a map runs stops that map and
    // is merged with it and any other waiting: the inputs as they are when the next map
    // starts are the ones computed and shown. A write is never stopped by a request, which
    // waits for it. A stopped or cancelled map leaves the shown map, rows and messages as
    // they were; a cancelled write leaves every file as it was.
    bool working() const;
    // Any work, running or waiting: reads, stack reads, maps and writes.
    bool busy() const { return runner->busy(); }
    // Returns once the reads, maps and writes under way, and those that follow from them,
    // are done and shown, as if the window had waited for them: for tests and for callers
    // that read the results at once.
    void waitForWork();
    // Stops the read, map or write under way, as Cancel in the status bar does, and drops
    // the requests waiting for them.
    void cancelWork();

signals:
    // Work on a worker thread has begun: work reports its progress and takes Cancel until
    // workEnded, after which it is gone.
    void workStarted(WorkProgress *work);
    void workEnded();
    // After loadStack: the rows were filled, or (false) left as they were, with the reason
    // in the message area.
    void stackLoaded(bool ok);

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
    // "Image stack...": a file dialog, then the stack dialog, then loadStack.
    void chooseImageStack();
    // "Registration...": the registration dialog, made once and shown again.
    void chooseRegistration();

public:
    AFileSelect *multi2DSelect = nullptr;
    QPushButton *stackButton = nullptr;
    QPushButton *registrationButton = nullptr;
    QList<AXafsFileSelect *> xafsSelects;
    QList<AEPoint *> ePoints;
    // The analysis state: the last result of each step and the map.
    const AnalysisSession &session() const { return *model; }
    AnalysisSession &session() { return *model; }

private:
    std::unique_ptr<AnalysisSession> model; // before the views of it below

public:
    // Views of the session's map points and point-method a, kept for the tests that read
    // them as fields.
    const QVector<MapPoint> &mapPoints;
    const double &lastA;
    QList<AXafsData *> dispXafs;
    AXafsData *LCFCurve = nullptr;
    CColors plotColors;
    Displays *displays = nullptr; // the plot window, owned
    Histgram *histA = nullptr;    // owned
    Histgram *histT = nullptr;    // owned
    // Takes the T ratios the plots draw from the current rows and posts them. The point
    // method's step sets them too, without a message of its own; painting never does.
    void calcTRatio();

    // The map of the last calculation (refused or empty when there is none), as Write writes it.
    const MapResult &map() const { return model->map(); }

    // Everything the fields set, as the model's inputs.
    AnalysisInputs inputs() const;

    // Lays both histograms out from their From, To and Boxes fields, counts at 0.
    void layoutHistograms();

    // The panel as a job (analysis/fourps_job.cpp): every field, box and file, the
    // display-only spectra and the name beside Write; nothing to run.
    BatchJob job() const;
    // Fills a fresh panel from a checked job as zendrel-batch reads it: the edge, the
    // valences, the histograms, the conditions and the rows' boxes, then the spectra,
    // the 2-D files and last the energies the job gives, which win over a file's.
    // Nothing is calculated; a job's samples are not the panel's.
    void fillFromJob(const BatchJob &job);
    // The energy scale and counting noise (fourps_shifts.cpp): a shift field per spectrum
    // (SpectrumId order) and one for the images, counts on or off with the gain, "Align
    // edges" with the spectrum, its reference and the criterion, and the LCF's fitted shift.
    QLineEdit *shiftEdits[AnalysisInputs::SpectrumCount] = {};
    QLineEdit *imageShiftEdit = nullptr;
    QCheckBox *countingCB = nullptr;
    QLineEdit *gainEdit = nullptr;
    QComboBox *alignSpectrum = nullptr;  // the spectrum moved
    QComboBox *alignReference = nullptr; // onto this one
    QComboBox *alignCriterion = nullptr; // normalized spectra, first derivatives
    QPushButton *alignB = nullptr;
    QCheckBox *lcfFitShiftCB = nullptr;
    // The edge region of "Align edges", as offsets from the edge (eV); empty: the model's
    // default. The spectra plot shows the region once both are set.
    QLineEdit *alignFromEdit = nullptr;
    QLineEdit *alignToEdit = nullptr;
    // Runs "Align edges" and puts the shift found into the moved spectrum's field.
    void alignEdges();
    // The registration of the rows' images (analysis/fourps_registration.cpp) that every
    // map applies first, on the worker, as zendrel-batch applies a job's "registration";
    // none (not given) by default. Setting it recalculates.
    const RegistrationChoice &registration() const { return registrationChoice; }
    void setRegistration(const RegistrationChoice &choice);
    // Registers the rows as they stand with choice on the runner (progress and Cancel in the
    // status bar), for the registration dialog's table and check view; done, on the window's
    // thread, gets the rows before and after and the result, or done false when the work was
    // cancelled; a newer request replaces one waiting or running, which then ends unanswered.
    struct RegistrationRun
    {
        bool done = false;
        std::shared_ptr<const AnalysisInputs> before;
        std::shared_ptr<const AnalysisInputs> after;
        RegistrationResult result;
    };
    void previewRegistration(const RegistrationChoice &choice, std::function<void(const RegistrationRun &)> done);
    RegistrationDialog *registrationDialog() const { return registrationView; }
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
    // The per-pixel LCF map of the stack the rows came from (fourps_lcfmap.cpp): the energy
    // range (empty: every frame) and the slope, offered while the rows hold a stack's frames;
    // "Region spectrum" plots the mean spectrum of the map's region (without one, of the
    // pixel clicked last) with its fit.
    QPushButton *lcfMapB = nullptr;
    QLineEdit *lcfFromEdit = nullptr;
    QLineEdit *lcfToEdit = nullptr;
    QCheckBox *lcfSlopeCB = nullptr;
    QPushButton *regionSpectrumB = nullptr;
    // The region spectrum shown last (none: no pixels).
    const LcfMapAnalysis::RegionSpectrum &regionSpectrum() const { return shownRegionSpectrum; }

private:
    void buildLcfMapControls();
    // Whether the rows still hold the images of the stack they were filled from.
    bool rowsHoldStack() const;
    void offerLcfMap();
    // The settings of the fields and the panel's inputs; false for a range that is none.
    bool lcfMapSettings(LcfMapSettings &settings) const;
    void calcLcfMap();
    void showLcfMap();
    void calcRegionSpectrum();
    void showRegionSpectrum(const LcfMapAnalysis::RegionSpectrum &spectrum);
    // The picture data with the LCF map beside the point map (or alone without one).
    static void withLcfMap(MapPictureData &data, const std::shared_ptr<const LcfMapResult> &lcf);
    QDialog *regionSpectrumWindow = nullptr;
    DispABase *regionSpectrumPlot = nullptr;
    LcfMapAnalysis::RegionSpectrum shownRegionSpectrum;
    // The frames of the stack the LCF map was made of, when they fit in memory: a refit
    // over another range reads them here instead of the stack.
    std::shared_ptr<const LcfMapAnalysis::HeldStack> heldPlanes;
    // The map pixel clicked last (-1: none), for the spectrum of one pixel without a region.
    int clickedX = -1;
    int clickedY = -1;

private:
    void buildShiftFields();
    // The Tab chain in the form's reading order, and Enter in a field as its row's button.
    void orderTabs();
    void readShiftFields(AnalysisInputs &in) const;
    void buildPointTable();
    void buildStackButton();
    void buildRegistrationButton();
    // The rows a map registered last (their images held, so that their memory cannot pass
    // for another image's), the choice, and the registered images and result: the next map
    // of the same rows and choice takes them instead of registering again.
    struct RegisteredRows;
    // Registers analysis's rows with choice (Registration::run, as zendrel-batch does) and
    // takes the registered rows, from last when it registered the same; made: what to keep
    // for the next map. False, analysis unchanged, when it was refused.
    static bool registerRows(Analysis &analysis, const RegistrationChoice &choice,
                             const std::shared_ptr<const RegisteredRows> &last,
                             std::shared_ptr<const RegisteredRows> &made, RegistrationResult &result);
    void buildMarkers();
    // Repaints every plot panel of the display set, popped-out ones included.
    void repaintPlots();
    // What the result plots show, from the panel as it stands.
    ResultPlotData plotData() const;
    void setRowDefaults();
    // Fills the Mut fields of row (-1: all) from spectrum (-1: all four) sampled at the
    // row's energy, as the model samples them.
    void refill(int row, int spectrum);
    void showMessages(const QStringList &lines);
    // Shows the session's map, or no map when it was refused, with its picture, built on
    // the worker with the recipe the map panel gave: the one place that follows a new map.
    void showMap(MapViewPicture picture, const MapPanel::Recipe &recipe);
    // Show the session's last point method and fit.
    void showPointResult();
    void showLcfResult();
    // The map panel's recipe for the picture of the next map.
    MapPanel::Recipe pictureRecipe() const;
    // The absorbance the map picture shows with a map of inputs: that of the first row
    // ticked "V.Point", over the map's pixels; empty without a map. A logarithm a pixel:
    // worked out with the map, on the worker, and taken over from the last map (last)
    // while the image and the map's size are the same. last holds its image, so an image
    // read since can never take the old one's place in memory and pass for it.
    struct PictureAbsorbance
    {
        std::shared_ptr<const A2DData> image;
        int nx = 0;
        int ny = 0;
        QVector<double> values;
    };
    static PictureAbsorbance mapAbsorbance(const AnalysisInputs &inputs, const MapResult &map,
                                           const PictureAbsorbance &last);
    void connectMapPanel();
    // The histograms over the pixels the plot mask leaves, and over the highlighted ones.
    // They count the quantities of the one the map panel shows (MapHistogramQuantities):
    // the point map's, or the LCF map's over bins that fit its values.
    void recountLinkedHistograms();
    void countLcfHistograms(const MapPictureData &data);
    // The pixels a region's histograms leave out: outside the region, or hidden by the plot mask.
    QVector<quint8> outsideRegion() const;
    const Histgram *shownHistogram(bool valence) const;
    // The map panel shows another quantity: the histograms follow it when it is of the
    // other map.
    void followShownQuantity();
    // The number of pixels the plot mask and the region cover: the point map's, or the LCF
    // map's shown alone.
    qint64 linkedPixels() const;
    // A plain left drag on the valence histogram chooses a valence range; a click clears it.
    void chooseValenceRange(DispABase *dab, MouseC *m, bool done);
    // A committed edit of a parameter field recalculates as a marker drag does.
    void recalcOnCommit(QLineEdit *edit);
    // The files of a write at path that are there already.
    static QStringList existingFiles(const QString &path);

    // All background work (2-D reads, stack reads, maps, writes) runs on the runner, which
    // calls back here on the window's thread with how each ended.
    // The files of the multiple 2-D selector (firstRow -1: from row 1 on) or of one row's
    // selector are read on the worker, the rows taking the data only once every file has
    // been read (finishLoad): a cancelled or replaced read leaves the rows as they were.
    struct LoadOutcome
    {
        bool done = false;
        QVector<ImageRead> reads;
        QVector<MapPoint> mapMemory;  // made ready for the first map of the new images
        MapViewPicture pictureMemory; // and for its picture
    };
    void loadRow(int row, const QString &path);
    void startLoad(int firstRow, const QStringList &paths);
    void finishLoad(int firstRow, const std::shared_ptr<LoadOutcome> &outcome, WorkRunner::End how);
    // The selector of a read that did not end shows the files the rows hold again.
    void showHeldFiles(int firstRow);

    // The work on the worker thread (fourps_work.cpp): what a request asks for, merged.
    enum Step { MapStep = 1, PointStep = 2, FitStep = 4, WriteStep = 8 };
    using MemoryPool = MapMemoryPool<MapViewPicture>;

    // What the worker hands back; written there only, read on the window's thread at the end.
    struct WorkOutcome
    {
        int steps = 0; // those of the map, taken as it began
        std::shared_ptr<const AnalysisInputs> inputs;
        AnalysisSession::Click click;
        WriteResult written;
        QVector<MapPoint> unused; // the storage a refused map did not take
        PictureAbsorbance absorbance;
        MapViewPicture picture;
        MapPanel::Recipe recipe;
        MemoryPool::Had unusedSpare;     // memory had meanwhile that this map did not take
        RegistrationResult registration; // with a registration: what it did or why not
        std::shared_ptr<const RegisteredRows> registered;
    };

    void request(int steps);
    WorkRunner::Work startMap(const std::shared_ptr<WorkOutcome> &outcome, WorkProgress &progress);
    void finishMap(const std::shared_ptr<WorkOutcome> &outcome, WorkRunner::End how);
    void startWrite(const QString &path, bool overwrite);
    void finishWrite(const std::shared_ptr<WorkOutcome> &outcome, WorkRunner::End how);
    // Memory for the map after the one just shown and for its picture, had on a thread of
    // its own while the user looks at this one, when no spare fits.
    // second: memory for one more map although a spare fits (the first map after loads
    // takes the spare, the map after it this).
    void prepareSpareMemory(int nx, int ny, bool second = false);
    void keepSpareMemory(MemoryPool::Had had);

    MemoryPool memory{&MapViewPicture::prepare};
    int pendingSteps = 0; // of the map requests not yet begun
    // The reads that end by Cancel say so once.
    bool readCancelToTell = false;
    PictureAbsorbance shownAbsorbance;

    QString loadedPathsText; // the multiple selector's text for the rows' files
    // The stack the rows came from, as a job names it; not given when they came from 2-D files.
    BatchJob::Stack heldStack;
    RegistrationChoice registrationChoice;
    std::shared_ptr<const RegisteredRows> lastRegistered;
    RegistrationDialog *registrationView = nullptr; // owned as a child, made on first use
    QStringList stackSources;                       // what the rows it filled show as their file, row 1 first
    Histgram maskedA;
    Histgram maskedT;
    Histgram regionA;
    Histgram regionT;
    // The LCF map's histograms over all its pixels, and what the histograms count now.
    Histgram lcfHistA;
    Histgram lcfHistT;
    MapHistogramQuantities histQuantities;
    // No recalculation while the panel is being built: a fresh window posts nothing.
    bool built = false;
    // Closed first as the panel goes, its work stopped and waited for.
    std::unique_ptr<WorkRunner> runner;
};

#endif
