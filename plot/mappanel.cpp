/*
 * Turns the panel's fields into picture settings and mask rules for a MapView, and passes the
 * view's readouts and region statistics on to labels. A map arrives through setMap in one of two
 * ways. Raw data gets its quantities offered and is then built once with choice().settings. A
 * picture a worker already built comes with its Recipe, and is shown as it is only when the recipe
 * taken now equals that one. Each quantity's range mode (Default, Auto or Typed) and typed range
 * live in modes and typedRanges, and a Default valence range follows histogramRange.
 * pendingQuantity holds a quantity a job asked for before the box offers it. Every mask change
 * goes through applyMask, which resets the view's mask rule and emits the plot mask again.
 */
#include "mappanel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <cmath>

#include "mapexport.h"
#include "mapimagefiles.h"
#include "mapregion.h"
#include "mapview.h"
#include "savedialogs.h"

namespace {

QString number(double v)
{
    // Six significant digits in the shorter of fixed or exponent form, so 1234567 reads as
    // 1.23457e+06 and 0.5 as 0.5.
    return QString::number(v, 'g', 6);
}

// A typed number, or NaN for an empty field or a text that is no number.
double typed(const QLineEdit *edit)
{
    bool ok = false;
    const double v = edit->text().trimmed().toDouble(&ok);
    // Callers treat NaN as "no value": maskRule tests it with std::isfinite, and the range and
    // centre setters receive it as it is.
    return ok ? v : std::nan("");
}

} // namespace

MapPanel::MapPanel(QWidget *parent) : QWidget(parent)
{
    picture = new MapView(this);
    quantity = new QComboBox(this);
    colorMap = new QComboBox(this);
    // The items' order must match ColorMap::Kind, because the index is cast straight to a Kind
    // when a colour map is chosen and in choice(), and set from a Kind in setChoice.
    colorMap->addItems({tr("Viridis"), tr("Cividis"), tr("Grey"), tr("Diverging")});
    from = new QLineEdit(this);
    to = new QLineEdit(this);
    autoButton = new QPushButton(tr("Auto"), this);
    autoButton->setToolTip(tr("The 1st to 99th percentile of the values shown"));
    centre = new QLineEdit(this);
    centre->setToolTip(tr("The value at the middle of the diverging colour map (empty: the middle of the range)"));
    threshold = new QLineEdit(this);
    threshold->setToolTip(tr("Pixels whose t/ts is below this value are masked (empty: none)"));
    sigmaThreshold = new QLineEdit(this);
    sigmaThreshold->setToolTip(tr("Pixels whose \u03c3(valence) is above this value, or not known, are masked (empty: "
                                  "none); only for a map made with counting noise"));
    // Stays off until offerQuantities sees a map with both sigma planes.
    sigmaThreshold->setEnabled(false);
    // Fills the box with the point map's quantities for an empty map, so currentQuantity has an
    // entry before any map arrives. It needs quantity and sigmaThreshold to exist already.
    offerQuantities(MapPictureData());
    outsideRange = new QCheckBox(tr("Mask valence outside range"), this);
    maskPlots = new QCheckBox(tr("Mask histograms and t/a plot"), this);
    regionText = new QLabel(this);
    clearButton = new QPushButton(tr("Clear region"), this);
    saveMaskButton = new QPushButton(tr("Save mask..."), this);
    exportButton = new QPushButton(tr("Export PNG..."), this);
    tiffButton = new QPushButton(tr("Export TIFF..."), this);
    tiffButton->setToolTip(tr("The valence, a, t/ts and mask maps as one 32-bit float TIFF"));
    status = new QLabel(this);
    status->setTextInteractionFlags(Qt::TextSelectableByMouse);

    for (QLineEdit *e : {from, to, centre, threshold, sigmaThreshold})
        e->setMaximumWidth(80);
    // Four columns (label, field, label, field) and the region's text on a line of its own, so
    // that the panel stays narrow beside the plots in both languages.
    auto *controls = new QGridLayout;
    auto label = [this](const QString &text) { return new QLabel(text, this); };
    controls->addWidget(label(tr("Show")), 0, 0);
    controls->addWidget(quantity, 0, 1);
    controls->addWidget(label(tr("Colours")), 0, 2);
    controls->addWidget(colorMap, 0, 3);
    controls->addWidget(label(tr("From")), 1, 0);
    controls->addWidget(from, 1, 1);
    controls->addWidget(label(tr("To")), 1, 2);
    controls->addWidget(to, 1, 3);
    controls->addWidget(label(tr("Centre")), 2, 0);
    controls->addWidget(centre, 2, 1);
    // The Auto button spans columns 2 and 3 of the row.
    controls->addWidget(autoButton, 2, 2, 1, 2, Qt::AlignLeft);
    controls->addWidget(label(tr("Mask t/ts below")), 3, 0);
    controls->addWidget(threshold, 3, 1);
    controls->addWidget(label(tr("Mask \u03c3(valence) above")), 3, 2);
    controls->addWidget(sigmaThreshold, 3, 3);
    controls->addWidget(outsideRange, 4, 0, 1, 2);
    controls->addWidget(maskPlots, 4, 2, 1, 2);
    // The two field columns take the spare width, so the label columns stay as narrow as their
    // texts.
    controls->setColumnStretch(1, 1);
    controls->setColumnStretch(3, 1);
    regionText->setWordWrap(true);
    // The pixel under the pointer changes the status at every move: its length must not move
    // the layout (the map's width would change and with it every plot beside it). It wraps
    // within the width it is given, in a height of three lines, room for the longest read-out
    // (sigma and a mask included) beside the plots.
    constexpr int kStatusLines = 3;
    status->setWordWrap(true);
    status->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // An Ignored horizontal policy means the readout's width never asks the layout for room. A
    // fixed height of three line spacings plus both margins (45 pixels for a 15-pixel spacing and
    // no margin) keeps its height fixed too.
    status->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    status->setFixedHeight(kStatusLines * status->fontMetrics().lineSpacing() + 2 * status->margin());
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(clearButton);
    buttons->addWidget(saveMaskButton);
    buttons->addWidget(exportButton);
    buttons->addWidget(tiffButton);
    buttons->addStretch(1);
    auto *layout = new QVBoxLayout(this);
    // The picture gets a stretch of 1, so it takes all spare height.
    layout->addWidget(picture, 1);
    layout->addWidget(status);
    layout->addWidget(regionText);
    layout->addLayout(buttons);
    layout->addLayout(controls);

    connect(quantity, QOverload<int>::of(&QComboBox::activated), this, [this] {
        pendingQuantity = -1; // the user's choice wins over a job's that waits
        // quantityChosen reads the box, so it sees the entry just activated.
        quantityChosen();
    });
    connect(colorMap, QOverload<int>::of(&QComboBox::activated), this,
            [this](int i) { picture->setColorMap(ColorMap::Kind(i)); });
    connect(from, &QLineEdit::editingFinished, this, &MapPanel::rangeTyped);
    connect(to, &QLineEdit::editingFinished, this, &MapPanel::rangeTyped);
    connect(autoButton, &QPushButton::clicked, this, &MapPanel::autoRange);
    // An empty or unreadable centre sends NaN, which the tooltip describes as the middle of the
    // range.
    connect(centre, &QLineEdit::editingFinished, this, [this] { picture->setCentre(typed(centre)); });
    connect(threshold, &QLineEdit::editingFinished, this, &MapPanel::applyMask);
    connect(sigmaThreshold, &QLineEdit::editingFinished, this, &MapPanel::applyMask);
    connect(outsideRange, &QCheckBox::toggled, this, &MapPanel::applyMask);
    connect(maskPlots, &QCheckBox::toggled, this, &MapPanel::applyMask);
    // Clearing goes straight to the view, and its regionChanged signal brings the panel back into
    // showRegion.
    connect(clearButton, &QPushButton::clicked, picture, &MapView::clearRegion);
    connect(saveMaskButton, &QPushButton::clicked, this, &MapPanel::saveMask);
    connect(exportButton, &QPushButton::clicked, this, &MapPanel::exportPicture);
    connect(tiffButton, &QPushButton::clicked, this, &MapPanel::exportTiff);
    connect(picture, &MapView::readout, status, &QLabel::setText);
    connect(picture, &MapView::regionChanged, this, &MapPanel::showRegion);
    // A new picture also refreshes the region text, because its statistics come from the picture's
    // map and mask.
    connect(picture, &MapView::pictureChanged, this, &MapPanel::showRegion);
    // Sets the "No region" text and disables Clear before any region exists.
    showRegion();
}

void MapPanel::offerQuantities(const MapPictureData &map)
{
    // sigma needs both planes: a map with only one is offered neither, and the sigma threshold
    // stays disabled.
    const bool sigma = map.has(MapQuantity::SigmaValence) && map.has(MapQuantity::SigmaThickness);
    // The point map's quantities, the sigma ones with sigma, then the LCF map's with one; each
    // entry holds its quantity, which is its index while the LCF ones are not offered alone.
    QVector<MapQuantity> wanted;
    // Relies on the enum's order: the values below SigmaValence are the point map's quantities,
    // and those from LcfA up to kMapQuantities are the LCF ones.
    for (int q = 0; q < int(MapQuantity::SigmaValence); ++q)
        wanted.append(MapQuantity(q));
    if (sigma)
        wanted << MapQuantity::SigmaValence << MapQuantity::SigmaThickness;
    for (int q = int(MapQuantity::LcfA); q < kMapQuantities; ++q)
        if (map.has(MapQuantity(q)))
            wanted.append(MapQuantity(q));
    QVector<MapQuantity> offered;
    for (int i = 0; i < quantity->count(); ++i)
        offered.append(MapQuantity(quantity->itemData(i).toInt()));
    // The box is rebuilt only when the list differs, so a new map with the same quantities keeps
    // the user's entry untouched.
    if (offered != wanted) {
        // Read before clear(), which drops the current entry.
        const MapQuantity shown = currentQuantity();
        quantity->clear();
        for (MapQuantity q : wanted)
            quantity->addItem(mapQuantityName(q), int(q));
        quantity->setItemData(int(MapQuantity::Flags),
                              tr("The pixels the two-state model cannot support: a outside [0, 1] by more than 3 "
                                 "\u03c3, or the valence outside the references' valences"),
                              Qt::ToolTipRole);
        const int at = quantity->findData(int(shown));
        // A quantity the new map no longer has (sigma shown, then a map without noise) falls back
        // to the row at Valence's index.
        quantity->setCurrentIndex(at >= 0 ? at : int(MapQuantity::Valence));
    }
    // A quantity a job asked for before there was a map with it.
    if (pendingQuantity >= 0 && quantity->findData(pendingQuantity) >= 0) {
        quantity->setCurrentIndex(quantity->findData(pendingQuantity));
        pendingQuantity = -1;
    }
    sigmaThreshold->setEnabled(sigma);
}

MapQuantity MapPanel::currentQuantity() const
{
    const QVariant q = quantity->currentData();
    // An empty box has no current data, and then Valence is reported.
    return q.isValid() ? MapQuantity(q.toInt()) : MapQuantity::Valence;
}

void MapPanel::setMap(const MapPictureData &data)
{
    // Offered first, so choice() reads this map's entry, and a pending quantity the map now has is
    // already selected.
    offerQuantities(data);
    // One build of the picture, with the settings the choice gives for this map (an Auto
    // range from its values).
    picture->setMap(data, choice().settings(data, histogramRange));
    // Called after the picture is set, because showRange and the plot mask read the picture.
    mapShown();
}

void MapPanel::mapShown()
{
    showRange();
    emitPlotMask();
}

MapPanel::Recipe MapPanel::recipe(double histogramFrom, double histogramTo) const
{
    return {choice(), MapRange::between(histogramFrom, histogramTo)};
}

void MapPanel::setMap(MapViewPicture built, const Recipe &builtWith, double histogramFrom, double histogramTo)
{
    // The recipe of now, before the new map's quantities are offered: the one the worker
    // was given was taken the same way.
    const Recipe now = recipe(histogramFrom, histogramTo);
    // Stored even when the built picture is kept, so later rebuilds and valenceRange use the same
    // histogram range the recipe used.
    histogramRange = now.histogramRange;
    // Not built where it was to be (no memory there) or built with another recipe.
    if (built.shown.size() != built.data.pixelCount() || !(now == builtWith)) {
        setMap(built.data);
        return;
    }
    // The box still has to match the new map, even though the picture itself is taken as built.
    offerQuantities(built.data);
    picture->setPicture(std::move(built));
    mapShown();
}

void MapPanel::setValenceHistogramRange(double lo, double hi)
{
    const MapRange range = MapRange::between(lo, hi);
    // Returning here keeps an unchanged histogram from rebuilding the picture or re-emitting the
    // mask.
    if (range == histogramRange)
        return;
    histogramRange = range;
    // Only a Default valence range follows the histogram; Typed and Auto ranges ignore it.
    if (modes.at(int(MapQuantity::Valence)) == RangeMode::Default) {
        // The picture is re-ranged only while valence is shown. The mask is always reapplied,
        // because its outside-range rule uses valenceRange.
        if (currentQuantity() == MapQuantity::Valence)
            quantityChosen();
        applyMask();
    }
}

bool MapPanel::maskAppliesToPlots() const
{
    return maskPlots->isChecked();
}

MapRange MapPanel::valenceRange() const
{
    const int v = int(MapQuantity::Valence);
    switch (modes.at(v)) {
    case RangeMode::Typed: return typedRanges.at(v);
    case RangeMode::Auto:
        // In Auto mode, when valence is shown, the range is the one the picture's scale already
        // has. Otherwise the range is computed from the valence plane.
        return picture->settings().quantity == MapQuantity::Valence
                   ? picture->settings().scale.range()
                   : MapRange::percentiles(picture->map(), MapQuantity::Valence);
    case RangeMode::Default: break;
    }
    // Reached for Default: the valence histogram's From..To.
    return histogramRange;
}

MapRange MapPanel::wantedRange() const
{
    return choice().wantedRange(currentQuantity(), histogramRange);
}

void MapPanel::quantityChosen()
{
    // The flags have one colour each: no range, centre or colour map to set.
    const bool flags = currentQuantity() == MapQuantity::Flags;
    // Disabling rather than hiding keeps the grid's layout the same for every quantity.
    for (QWidget *w : std::initializer_list<QWidget *>{from, to, autoButton, centre, colorMap})
        w->setEnabled(!flags);
    picture->setQuantity(currentQuantity());
    const MapRange r = wantedRange();
    // An invalid range (Auto, or nothing to follow) leaves the picture to find its own.
    if (r.valid())
        picture->setRange(r);
    else
        picture->autoRange();
    // The fields show whatever range the picture ended up with, including an Auto one.
    showRange();
    emit quantityShown();
}

void MapPanel::autoRange()
{
    // Recording Auto for this quantity makes later rebuilds and choice() keep it, rather than
    // returning to Default or a typed range.
    modes[int(currentQuantity())] = RangeMode::Auto;
    picture->autoRange();
    showRange();
    // The valence range may feed the outside-range mask, so the mask follows.
    applyMask();
}

void MapPanel::rangeTyped()
{
    const MapRange r{typed(from), typed(to)};
    if (!r.valid()) {
        // Rewriting the fields discards what was typed when the pair does not make a valid range.
        showRange(); // back to the range in force
        return;
    }
    if (r.from == picture->settings().scale.range().from && r.to == picture->settings().scale.range().to)
        return; // the fields as shown: nothing typed
    modes[int(currentQuantity())] = RangeMode::Typed;
    // Kept per quantity, so switching quantities and back restores this range.
    typedRanges[int(currentQuantity())] = r;
    picture->setRange(r);
    applyMask();
}

void MapPanel::showRange()
{
    // The flag scale has no range, so both fields are emptied.
    const MapRange r = picture->settings().scale.flags() ? MapRange() : picture->settings().scale.range();
    from->setText(r.valid() ? number(r.from) : QString());
    to->setText(r.valid() ? number(r.to) : QString());
}

MapMaskRule MapPanel::maskRule(const MapPictureData &map) const
{
    MapMaskRule rule;
    const double t = typed(threshold);
    // An empty or unreadable threshold sets no minimum.
    if (std::isfinite(t))
        rule.minThickness = t;
    // Without sigma planes every pixel's sigma is unknown: the threshold would hide them all.
    const double s = typed(sigmaThreshold);
    if (std::isfinite(s) && map.has(MapQuantity::SigmaValence)) {
        rule.sigmaValenceAbove = true;
        rule.maxSigmaValence = s;
    }
    rule.valenceRange = valenceRange();
    // Only a valid range can mask: with the box checked but no range known, nothing is masked for
    // valence.
    rule.outsideValenceRange = outsideRange->isChecked() && rule.valenceRange.valid();
    return rule;
}

void MapPanel::applyMask()
{
    // The rule is taken over the picture's own map, so the sigma check follows the map shown.
    picture->setMaskRule(maskRule(picture->map()));
    emitPlotMask();
}

void MapPanel::emitPlotMask()
{
    // An empty vector tells the plots that nothing is masked.
    emit plotMaskChanged(maskPlots->isChecked() ? picture->maskPlane() : QVector<quint8>());
}

void MapPanel::showRegion()
{
    const bool any = !picture->region().isEmpty();
    clearButton->setEnabled(any);
    if (!any) {
        regionText->setText(tr("No region: drag a rectangle, or Ctrl + drag a lasso"));
        return;
    }
    const RegionStats s = picture->regionStats();
    // %n picks the singular or plural form from the pixel count.
    QString text = tr("Region: %n pixel(s)  valence %1 \u00b1 %2  t/ts %3 \u00b1 %4", nullptr, int(s.count))
                       .arg(number(s.meanValence), number(s.sdValence), number(s.meanThickness), number(s.sdThickness));
    // An LCF quantity shown: its statistics over the region's pixels it has a number for.
    const MapQuantity shown = picture->settings().quantity;
    // Relies on every LCF quantity being at or after LcfA in the enum. The has() check skips a
    // quantity this map lacks.
    if (int(shown) >= int(MapQuantity::LcfA) && picture->map().has(shown)) {
        // The mask plane is passed, so the statistics leave masked pixels out.
        const QuantityStats q = QuantityStats::of(picture->map(), shown, picture->region(), picture->maskPlane());
        text += tr("  %1 %2 \u00b1 %3 (%n pixel(s))", nullptr, int(q.count))
                    .arg(mapQuantityName(shown), number(q.mean), number(q.sd));
    }
    regionText->setText(text);
}

void MapPanel::exportPicture()
{
    const QString path = SaveDialogs::fileName(this, SaveDialogs::MapPicture, tr("Export the map picture"),
                                               mapFileName(picture->settings().quantity, QStringLiteral("png")),
                                               tr("PNG images (*.png)"));
    // An empty path means the dialog was cancelled: nothing is written and no warning is shown.
    if (!path.isEmpty() && !picture->exportPng(path))
        QMessageBox::warning(this, tr("Export the map picture"), tr("Cannot write %1").arg(path));
}

void MapPanel::exportTiff()
{
    const QString path = SaveDialogs::fileName(this, SaveDialogs::MapImages, tr("Export the maps as TIFF"),
                                               QStringLiteral("maps.tif"), tr("TIFF images (*.tif *.tiff)"));
    QString error;
    // The error text comes from writeTiff, which names the file.
    if (!path.isEmpty() && !writeTiff(path, &error))
        QMessageBox::warning(this, tr("Export the maps as TIFF"), error);
}

bool MapPanel::writeTiff(const QString &path, QString *error) const
{
    return MapImageFiles::writeTiff(path, picture->map(), error);
}

bool MapPanel::writeMaskImage(const QString &path, QString *error) const
{
    const MapPictureData &data = picture->map();
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix != "tif" && suffix != "tiff") {
        // Any suffix other than tif or tiff goes to the view's own region image.
        if (picture->saveRegionImage(path))
            return true;
        if (error)
            *error = tr("Cannot write %1").arg(path);
        return false;
    }
    // Both planes hold one byte per pixel, and any non-zero byte becomes 1.0.
    const QVector<quint8> &pixels = picture->region().isEmpty() ? picture->maskPlane() : picture->region();
    MapExport::FloatPlane plane{picture->region().isEmpty() ? QStringLiteral("mask") : QStringLiteral("region"),
                                std::vector<float>(size_t(data.pixelCount()), 0.0f)};
    // Copies as many values as both hold; any plane value beyond the source stays 0.
    for (int k = 0; k < pixels.size() && size_t(k) < plane.values.size(); ++k)
        plane.values[size_t(k)] = pixels.at(k) ? 1.0f : 0.0f;
    double size;
    QString unit;
    // Fills the size and unit from the map, so the TIFF carries the pixel size.
    MapImageFiles::pixelSize(data, size, unit);
    return MapExport::writeTiff(path, data.nx, data.ny, {plane}, size, unit, error);
}

void MapPanel::saveMask()
{
    const QString path =
        SaveDialogs::fileName(this, SaveDialogs::Mask, tr("Save the region as a mask image"),
                              picture->region().isEmpty() ? QStringLiteral("mask.tif") : QStringLiteral("region.tif"),
                              tr("TIFF images (*.tif *.tiff);;PNG images (*.png)"));
    QString error;
    if (!path.isEmpty() && !writeMaskImage(path, &error))
        QMessageBox::warning(this, tr("Save the region as a mask image"), error);
}

PictureChoice MapPanel::choice() const
{
    PictureChoice c;
    // A pending quantity is reported in its place, so a saved choice keeps what a job asked for
    // even while the box shows valence.
    c.quantity = pendingQuantity >= 0 ? MapQuantity(pendingQuantity) : currentQuantity();
    c.colours = ColorMap::Kind(colorMap->currentIndex());
    for (int q = 0; q < kMapQuantities; ++q) {
        c.modes[q] = modes.at(q);
        // Only typed ranges are copied; the other ranges stay as PictureChoice leaves them.
        if (modes.at(q) == RangeMode::Typed)
            c.ranges[q] = typedRanges.at(q);
    }
    c.centre = typed(centre);
    c.thicknessBelow = typed(threshold);
    // Empty fields come out as NaN.
    c.sigmaValenceAbove = typed(sigmaThreshold);
    c.valenceOutsideRange = outsideRange->isChecked();
    c.maskPlots = maskPlots->isChecked();
    return c;
}

void MapPanel::setChoice(const PictureChoice &c)
{
    // Exact texts, so that the choice reads back as it was given.
    const auto exact = [](double v) {
        // The shortest form reads back to the same double, while number() keeps six digits:
        // 0.1234567 stays 0.1234567 here.
        return std::isfinite(v) ? QString::number(v, 'g', QLocale::FloatingPointShortest) : QString();
    };
    // A sigma or LCF quantity waits for a map with it.
    // Until then the valence shows, as the choice's settings show it.
    const int at = quantity->findData(int(c.quantity));
    quantity->setCurrentIndex(at >= 0 ? at : int(MapQuantity::Valence));
    colorMap->setCurrentIndex(int(c.colours));
    picture->setColorMap(c.colours);
    for (int q = 0; q < kMapQuantities; ++q) {
        modes[q] = c.modes[q];
        // Ranges of quantities that are not Typed are cleared, so no earlier typed range lingers.
        typedRanges[q] = c.modes[q] == RangeMode::Typed ? c.ranges[q] : MapRange();
    }
    centre->setText(exact(c.centre));
    picture->setCentre(c.centre);
    threshold->setText(exact(c.thicknessBelow));
    sigmaThreshold->setText(exact(c.sigmaValenceAbove));
    // Blocked so that setting the boxes does not run applyMask before the other fields are set.
    // applyMask runs once at the end.
    for (QCheckBox *box : {outsideRange, maskPlots})
        box->blockSignals(true);
    outsideRange->setChecked(c.valenceOutsideRange);
    maskPlots->setChecked(c.maskPlots);
    for (QCheckBox *box : {outsideRange, maskPlots})
        box->blockSignals(false);
    // Applies the box entry and the range modes just set to the picture and the range fields.
    quantityChosen();
    if (at < 0)
        pendingQuantity = int(c.quantity);
    applyMask();
}
