// The per-pixel LCF map of the stack the rows came from: made on the runner from the panel's
// references and shifts, shown in the map panel, and a region's mean spectrum with its fit.
#include "fourps.h"

#include <QCheckBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>
#include <memory>

#include "aepoint.h"
#include "afileselect.h"
#include "dispabase.h"
#include "disparea.h"
#include "lcfmapanalysis.h"
#include "mappanel.h"
#include "mapregion.h"
#include "mapview.h"
#include "resultplots.h"
#include "textline.h"

namespace {

// A typed energy, or the given end for an empty field; NaN for a text that is no number.
double typedEnergy(const QLineEdit *edit, double empty)
{
    // Blanks around the text are dropped first, so a field of only spaces counts as empty and
    // yields the given end: −∞ for From and +∞ for To in lcfMapSettings, which together mean every
    // frame.
    const QString text = edit->text().trimmed();
    if (text.isEmpty())
        return empty;
    bool ok = false;
    const double v = text.toDouble(&ok);
    // A parse that succeeds but gives an infinity or NaN also becomes NaN, so lcfMapSettings
    // refuses it just as it refuses text that is no number.
    return ok && std::isfinite(v) ? v : std::numeric_limits<double>::quiet_NaN();
}

// The stack a job names, opened for reading; false with why not.
bool openStack(const BatchJob &job, ImageStack &stack, QString &refusal)
{
    // The job's frame list is required by openStack but unused here; callers only need the opened
    // stack.
    QVector<int> frames;
    BatchJob::Failure failure;
    if (job.openStack(stack, frames, failure))
        return true;
    // The refusal is written only on failure; on success it keeps whatever it held.
    refusal = failure.text();
    return false;
}

} // namespace

// The controls go in a new row below the last row of gridLayout_15, spanning three columns from
// column 1. The connections need the map panel's view, so displays must already exist. The closing
// offerLcfMap sets their enabled state from the current rows.
void FourPs::buildLcfMapControls()
{
    lcfMapB = new QPushButton(tr("LCF map"), this);
    lcfMapB->setToolTip(tr("Fit the references at every pixel over the frames of the image stack the rows came from"));
    lcfFromEdit = new QLineEdit(this);
    lcfToEdit = new QLineEdit(this);
    for (QLineEdit *e : {lcfFromEdit, lcfToEdit}) {
        e->setMaximumWidth(70);
        e->setPlaceholderText(tr("all"));
    }
    lcfFromEdit->setToolTip(tr("The lowest energy fitted (eV); empty: from the first frame"));
    lcfToEdit->setToolTip(tr("The highest energy fitted (eV); empty: to the last frame"));
    lcfSlopeCB = new QCheckBox(tr("Slope"), this);
    lcfSlopeCB->setChecked(true);
    lcfSlopeCB->setToolTip(tr("Fit each pixel's own pre-edge slope too"));
    regionSpectrumB = new QPushButton(tr("Region spectrum"), this);
    regionSpectrumB->setToolTip(tr(
        "The mean spectrum of the map's region (or of the pixel clicked) with its fit, beside the scaled references"));
    auto *row = new QHBoxLayout;
    row->addWidget(lcfMapB);
    row->addWidget(new QLabel(tr("From"), this));
    row->addWidget(lcfFromEdit);
    row->addWidget(new QLabel(tr("To"), this));
    row->addWidget(lcfToEdit);
    row->addWidget(new QLabel(tr("eV"), this));
    row->addWidget(lcfSlopeCB);
    row->addWidget(regionSpectrumB);
    row->addStretch(1);
    gridLayout_15->addLayout(row, gridLayout_15->rowCount(), 1, 1, 3);
    connect(lcfMapB, &QPushButton::clicked, this, &FourPs::calcLcfMap);
    connect(regionSpectrumB, &QPushButton::clicked, this, &FourPs::calcRegionSpectrum);
    connect(model.get(), &AnalysisSession::lcfMapChanged, this, &FourPs::showLcfMap);
    // The last clicked pixel is kept for calcRegionSpectrum, which bounds-checks it and uses it
    // only when no region is drawn.
    connect(displays->mapPanel()->view(), &MapView::pixelClicked, this, [this](int ix, int iy) {
        clickedX = ix;
        clickedY = iy;
    });
    offerLcfMap();
}

// This is the same test job() makes before naming the stack instead of the rows' images. It holds
// only while each row, up to the shorter of stackSources and ePoints, still shows the name the
// stack gave it. With 5 sources and 8 rows, only the first 5 rows are compared.
bool FourPs::rowsHoldStack() const
{
    bool held = heldStack.given && !stackSources.isEmpty();
    // Because held is part of the loop condition, the loop stops at the first row whose name
    // differs.
    for (int i = 0; held && i < stackSources.size() && i < ePoints.size(); ++i)
        held = ePoints[i]->FileSelect->FileName->text() == stackSources[i];
    return held;
}

void FourPs::offerLcfMap()
{
    const bool stack = rowsHoldStack();
    for (QWidget *w : std::initializer_list<QWidget *>{lcfMapB, lcfFromEdit, lcfToEdit, lcfSlopeCB})
        w->setEnabled(stack);
    // A region spectrum needs a map already made as well as the stack.
    regionSpectrumB->setEnabled(stack && model->lcfMap() != nullptr);
}

bool FourPs::lcfMapSettings(LcfMapSettings &settings) const
{
    const double from = typedEnergy(lcfFromEdit, -std::numeric_limits<double>::infinity());
    const double to = typedEnergy(lcfToEdit, std::numeric_limits<double>::infinity());
    // The negated comparison also refuses equal ends, so From 7100 with To 7100 is refused. Two
    // empty fields give −∞ < +∞ and are accepted.
    if (std::isnan(from) || std::isnan(to) || !(from < to))
        return false;
    settings = LcfMapAnalysis::settings(inputs(), from, to, lcfSlopeCB->isChecked());
    return true;
}

void FourPs::calcLcfMap()
{
    // The checks run in this order (stack, registration, range), and each one shows its own
    // message and stops before any work is submitted.
    if (!rowsHoldStack()) {
        showMessage(tr("LCF map: the rows did not come from an image stack."));
        return;
    }
    if (registrationChoice.given) {
        showMessage(tr("LCF map: not made while the rows are registered: it fits every frame of the stack as stored, "
                       "unregistered, and its pixels would not be the registered rows'. Choose \"No registration\" "
                       "to make it."));
        return;
    }
    LcfMapSettings checked;
    if (!lcfMapSettings(checked)) {
        showMessage(tr("LCF map: the energy range From..To is not a range of numbers, the lower first."));
        return;
    }
    struct Outcome
    {
        LcfMapAnalysis::Outcome made;
        std::shared_ptr<const LcfMapAnalysis::HeldStack> held;
        QString refusal;
        bool ok = false;
    };
    // The worker fills the outcome and the end callback reads it. Sharing it through a shared_ptr
    // keeps it alive for both, whichever finishes last.
    auto outcome = std::make_shared<Outcome>();
    WorkRunner::Request r;
    r.kind = WorkRunner::Kind::Map;
    r.key = QStringLiteral("lcfMap");
    // start reads the panel's fields, the held stack and the held planes, and hands the work
    // closure only copies of them, so the work itself never touches the panel.
    r.start = [this, outcome](WorkProgress &progress) -> WorkRunner::Work {
        // The fields and the stack as they are when the fit begins.
        auto in = std::make_shared<const AnalysisInputs>(inputs());
        LcfMapSettings settings;
        lcfMapSettings(settings);
        BatchJob job;
        job.stack = heldStack;
        progress.report(1, 0, tr("LCF map"));
        // The planes captured here are the ones kept from an earlier fit. When there are any, the
        // refit runs from memory without opening the file.
        return [in, settings, job, outcome, held = heldPlanes](WorkProgress &work) {
            outcome->held = held;
            if (held) {
                outcome->ok = LcfMapAnalysis::run(*in, *held, settings, nullptr, outcome->made, outcome->refusal);
                return;
            }
            ImageStack stack;
            if (!openStack(job, stack, outcome->refusal))
                return;
            // A stack that fits in memory is kept for the refits after this fit.
            auto fresh = std::make_shared<LcfMapAnalysis::HeldStack>();
            // The fresh planes are used only if the whole stack could be held; then this fit and
            // later refits read from memory.
            if (LcfMapAnalysis::hold(stack, *fresh, outcome->refusal, &work)) {
                outcome->held = fresh;
                outcome->ok = LcfMapAnalysis::run(*in, *fresh, settings, nullptr, outcome->made, outcome->refusal);
                return;
            }
            // If holding failed because of a cancel or a refusal, the outcome stays not ok.
            // Otherwise the fit falls back to reading the opened stack with progress.
            if (work.cancelled() || !outcome->refusal.isEmpty())
                return;
            outcome->ok = LcfMapAnalysis::run(*in, stack, settings, nullptr, outcome->made, outcome->refusal, &work);
        };
    };
    r.end = [this, outcome](WorkRunner::End how) {
        // A run that did not finish, or that failed without a reason, is reported as cancelled,
        // and the map already shown is left untouched.
        if (how != WorkRunner::End::Done || (!outcome->ok && outcome->refusal.isEmpty())) {
            showMessage(tr("LCF map cancelled: the map shown stays."));
            return;
        }
        if (!outcome->ok) {
            showMessage(tr("The LCF map is not possible: %1").arg(outcome->refusal));
            return;
        }
        const LcfMapResult &maps = outcome->made.maps;
        const QVector<double> &energies = outcome->made.energies;
        // qint64 keeps nx·ny from overflowing int. value() returns 0 outside a vector's range, so
        // empty frames give "0 to 0 eV". Frames 3..12 give energies[3] to energies[12].
        showMessage(tr("LCF map: %1 of %2 pixels fitted over %3 images, %4 to %5 eV.")
                        .arg(maps.fittedPixels)
                        .arg(qint64(maps.nx) * maps.ny)
                        .arg(maps.frames.size())
                        .arg(energies.value(maps.frames.value(0)))
                        .arg(energies.value(maps.frames.value(maps.frames.size() - 1))));
        // The planes are replaced only after a successful fit, so a failed or cancelled refit
        // keeps the earlier ones.
        heldPlanes = outcome->held;
        model->takeLcfMap(std::move(outcome->made));
    };
    runner->submit(std::move(r));
}

// With a point map present, the picture keeps the point map's size. A null lcf removes the LCF
// layer.
void FourPs::withLcfMap(MapPictureData &data, const std::shared_ptr<const LcfMapResult> &lcf)
{
    data.lcf = lcf;
    // Without a point map the picture is the LCF map's alone.
    if (lcf && data.points.isEmpty()) {
        data.nx = lcf->nx;
        data.ny = lcf->ny;
    }
}

void FourPs::showLcfMap()
{
    MapPanel *panel = displays->mapPanel();
    MapPictureData data = panel->view()->map();
    // Registered rows are not the stack's frames as stored, which the LCF map fitted.
    withLcfMap(data, registrationChoice.given ? nullptr : model->lcfMaps());
    // Without an LCF map, the planes of the stack are released to free their memory.
    if (!model->lcfMap())
        heldPlanes.reset(); // of the stack held before
    if (!data.lcf && data.points.isEmpty())
        data = {}; // the LCF map shown alone is gone
    panel->setMap(data);
    offerLcfMap();
    // The histograms of a new LCF map shown, or the point map's again without one.
    const MapView *view = panel->view();
    // When the histograms showed a point-map quantity and the view still shows one, the LCF map
    // does not change them, so nothing is recounted.
    if (histQuantities.pointMap() && MapHistogramQuantities::of(view->map(), view->settings().quantity).pointMap())
        return;
    recountLinkedHistograms();
    displays->refit({Displays::DispHistA, Displays::DispHistT});
    repaintPlots();
}

void FourPs::calcRegionSpectrum()
{
    const std::shared_ptr<const LcfMapAnalysis::Outcome> made = model->lcfMap();
    const MapView *view = displays->mapPanel()->view();
    QVector<quint8> region = view->region();
    // The stack must still be named, because without held planes the worker reopens it.
    if (!made || !heldStack.given) {
        showMessage(tr("Region spectrum: make the LCF map first."));
        return;
    }
    const int nx = made->maps.nx, ny = made->maps.ny;
    // A click at (3, 5) on a 100×80 map gives a one-pixel rectangle from (3, 5) to (3, 5). A
    // negative or out-of-range click is ignored.
    if (region.isEmpty() && clickedX >= 0 && clickedX < nx && clickedY >= 0 && clickedY < ny)
        region = MapRegion::rectangle(nx, ny, clickedX, clickedY, clickedX, clickedY);
    if (region.isEmpty()) {
        showMessage(tr("Region spectrum: choose a region on the map, or click a pixel, first."));
        return;
    }
    struct Outcome
    {
        LcfMapAnalysis::RegionSpectrum spectrum;
        QString refusal;
        bool ok = false;
    };
    auto outcome = std::make_shared<Outcome>();
    WorkRunner::Request r;
    r.kind = WorkRunner::Kind::Map;
    r.key = QStringLiteral("regionSpectrum");
    r.start = [this, made, region, outcome](WorkProgress &progress) -> WorkRunner::Work {
        BatchJob job;
        job.stack = heldStack;
        progress.report(1, 0, tr("Region spectrum"));
        return [made, region, job, outcome, held = heldPlanes](WorkProgress &) {
            if (held) {
                // The fit model comes from the map's own outcome, so the spectrum is fitted as the
                // map was. Any refusal from building it stops the work before computing.
                const LcfMapModel fitModel = made->model(outcome->refusal);
                if (outcome->refusal.isEmpty())
                    outcome->ok = LcfMapAnalysis::regionSpectrum(held->pointers(), held->nx, held->ny, held->energies,
                                                                 fitModel, region, outcome->spectrum, outcome->refusal);
                return;
            }
            ImageStack stack;
            if (!openStack(job, stack, outcome->refusal))
                return;
            const LcfMapModel fitModel = made->model(outcome->refusal);
            if (outcome->refusal.isEmpty())
                outcome->ok =
                    LcfMapAnalysis::regionSpectrum(stack, fitModel, region, outcome->spectrum, outcome->refusal);
        };
    };
    r.end = [this, outcome](WorkRunner::End how) {
        // Unlike the map, an unfinished run ends silently.
        if (how != WorkRunner::End::Done)
            return;
        if (!outcome->ok) {
            showMessage(tr("Region spectrum: %1").arg(outcome->refusal));
            return;
        }
        showRegionSpectrum(outcome->spectrum);
    };
    runner->submit(std::move(r));
}

void FourPs::showRegionSpectrum(const LcfMapAnalysis::RegionSpectrum &spectrum)
{
    // The draw callback reads this member at each repaint, so it must hold the spectrum shown.
    shownRegionSpectrum = spectrum;
    // The dialog is built once and reused. It is a child of this panel and is deleted with it.
    if (!regionSpectrumWindow) {
        regionSpectrumWindow = new QDialog(this);
        regionSpectrumWindow->setWindowTitle(tr("Region spectrum"));
        regionSpectrumPlot = new DispABase(regionSpectrumWindow);
        regionSpectrumPlot->setPlotTitle(tr("Region spectrum"));
        auto *layout = new QVBoxLayout(regionSpectrumWindow);
        layout->addWidget(regionSpectrumPlot);
        regionSpectrumWindow->resize(560, 420);
        connect(regionSpectrumPlot, &DispABase::draw, this, [this](QStylePainter *p) {
            ResultPlots::drawRegionSpectrum(regionSpectrumPlot, p, shownRegionSpectrum);
        });
    }
    regionSpectrumPlot->DispA->rangeSet = false;
    const LcfMapResult &n = spectrum.numbers;
    // The region's figures are the first elements of the result's vectors, and %n chooses the
    // singular or plural form from the pixel count.
    showMessage(tr("Region spectrum of %n pixel(s): a %1 \u00b1 %2, valence %3, edge jump %4, reduced \u03c7\u00b2 %5",
                   nullptr, int(spectrum.pixels))
                    .arg(n.a.front())
                    .arg(n.sigmaA.front())
                    .arg(n.valence.front())
                    .arg(n.edgeJump.front())
                    .arg(n.reducedChi2.front()));
    regionSpectrumWindow->show();
    // The window may already be open, so the plot is repainted explicitly to show the new
    // spectrum.
    regionSpectrumPlot->DispA->update();
}
