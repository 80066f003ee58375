/*
 * Builds the registration dialog's fields, turns them into a RegistrationChoice, and shows what a
 * run returns. findShifts and table edits emit registerRequested and disable the find button until
 * the panel answers through showRun. showRun keeps the before and after inputs and the result,
 * which fillTable, showRow and the check view read from then on. givenShifts decides whether
 * choice carries the table's shifts. The filling flag keeps the dialog's own writes to the table
 * from being taken as user edits.
 */
#include "registrationdialog.h"

#include <QHeaderView>
#include <QLocale>

#include <cmath>
#include <utility>

#include "a2ddata.h"
#include "registrationcheck.h"

namespace {

// The order matches the header labels in fillTable and the texts in showRow; columns before
// DxColumn are never editable.
enum Column { RowColumn, EnergyColumn, DxColumn, DyColumn, DxUnitColumn, DyUnitColumn, ColumnCount };

QString shown(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

RegistrationDialog::RegistrationDialog(QWidget *parent) : QDialog(parent)
{
    setupUi(this);
    methodBox->addItems(
        {tr("Gradient magnitude of the absorbance"), tr("High-pass of the absorbance"), tr("Absorbance")});
    interpolationBox->addItems({tr("Bilinear"), tr("Cubic")});
    // Index 0 means no fixed row, so row i sits at index i and the combo index is the reference
    // row itself.
    referenceBox->addItem(tr("Away from the edge"));
    for (int i = 1; i <= AnalysisInputs::kRowCount; ++i)
        referenceBox->addItem(tr("Row %1").arg(i));
    shiftTable->setColumnCount(ColumnCount);
    shiftTable->verticalHeader()->hide();
    shiftTable->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    shiftTable->horizontalHeader()->setStretchLastSection(true);
    // Their rows come with each search, after the dialog was first shown.
    firstBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    secondBox->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    fillTable();
    blink.setInterval(kBlinkMilliseconds);
    // Toggling afterBox also flips the check view through its toggled connection below, so
    // blinking needs no second path.
    connect(&blink, &QTimer::timeout, afterBox, &QCheckBox::toggle);
    connect(blinkBox, &QCheckBox::toggled, this, [this](bool on) { on ? blink.start() : blink.stop(); });
    connect(afterBox, &QCheckBox::toggled, checkView, &RegistrationCheckView::setShowAfter);
    connect(findButton, &QPushButton::clicked, this, &RegistrationDialog::findShifts);
    connect(shiftTable, &QTableWidget::itemChanged, this, &RegistrationDialog::tableEdited);
    for (QComboBox *box : {firstBox, secondBox})
        connect(box, QOverload<int>::of(&QComboBox::activated), this, &RegistrationDialog::showCheck);
    connect(applyButton, &QPushButton::clicked, this, [this] {
        const QString problem = regionProblem();
        if (!problem.isEmpty())
            return setStatus(problem);
        emit applied(choice());
        setStatus(tr("Applied: every map registers the rows' images first."));
    });
    connect(noneButton, &QPushButton::clicked, this, [this] {
        emit applied(RegistrationChoice());
        setStatus(tr("No registration: the maps take the rows' images as they are."));
    });
}

void RegistrationDialog::setChoice(const RegistrationChoice &choice)
{
    methodBox->setCurrentIndex(int(choice.method));
    interpolationBox->setCurrentIndex(int(choice.interpolation));
    referenceBox->setCurrentIndex(choice.referenceRow);
    const PixelRegion &g = choice.region;
    // Shown as corners x0 y0 x1 y1: x 10 and width 40 give x1 = 50, the same form regionProblem
    // reads back.
    regionEdit->setText(g.isEmpty() ? QString()
                                    : QString("%1 %2 %3 %4").arg(g.x).arg(g.y).arg(g.x + g.width).arg(g.y + g.height));
    tableShifts = choice.shifts;
    givenShifts = !choice.shifts.isEmpty();
    fillTable();
}

QString RegistrationDialog::regionProblem() const
{
    // Blanks, commas or semicolons separate the numbers; no numbers at all means the whole frame.
    const QStringList parts = regionEdit->text().split(QRegExp("[\\s,;]+"), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return {};
    int v[4] = {};
    bool ok = parts.size() == 4;
    for (int i = 0; ok && i < 4; ++i)
        v[i] = parts[i].toInt(&ok);
    if (!ok || v[0] < 0 || v[1] < 0)
        return tr("Region: four whole numbers x0 y0 x1 y1 (pixels from 0), or nothing for the whole frame.");
    // Sides are the corner differences: 10 0 50 30 gives sides of 40 and 30, each checked against
    // kLeastSide.
    if (v[2] - v[0] < ShiftFinder::kLeastSide || v[3] - v[1] < ShiftFinder::kLeastSide)
        return tr("Region: at least %1 pixels on each side (x1 - x0 and y1 - y0).").arg(ShiftFinder::kLeastSide);
    return {};
}

RegistrationChoice RegistrationDialog::choice() const
{
    RegistrationChoice c;
    c.given = true;
    c.method = FramePreparation(methodBox->currentIndex());
    c.interpolation = FrameResample::Interpolation(interpolationBox->currentIndex());
    c.referenceRow = referenceBox->currentIndex();
    // An unreadable region is dropped, leaving the choice's region as constructed.
    if (regionProblem().isEmpty()) {
        const QStringList parts = regionEdit->text().split(QRegExp("[\\s,;]+"), Qt::SkipEmptyParts);
        if (parts.size() == 4)
            c.region = {parts[0].toInt(), parts[1].toInt(), parts[2].toInt() - parts[0].toInt(),
                        parts[3].toInt() - parts[1].toInt()};
    }
    // Found shifts stay out of the choice, so a search recomputes them; only given ones travel.
    if (givenShifts)
        c.shifts = tableShifts;
    return c;
}

void RegistrationDialog::findShifts()
{
    const QString problem = regionProblem();
    if (!problem.isEmpty())
        return setStatus(problem);
    RegistrationChoice c = choice();
    // A search starts without shifts so they are found afresh, even when the table held given
    // ones.
    c.shifts.clear();
    findButton->setEnabled(false);
    setStatus(tr("Finding the shifts ..."));
    emit registerRequested(c);
}

void RegistrationDialog::showRun(bool done, const std::shared_ptr<const AnalysisInputs> &before,
                                 const std::shared_ptr<const AnalysisInputs> &after, const RegistrationResult &result)
{
    findButton->setEnabled(true);
    if (!done)
        return setStatus(tr("Cancelled: the shifts are as they were."));
    if (!result.ok())
        return setStatus(result.refusal);
    rowsBefore = before;
    rowsAfter = after;
    last = result;
    tableShifts = result.shifts;
    // Shifts the run found are not given; ones it returns without finding stay given.
    givenShifts = !result.found && !result.shifts.isEmpty();
    fillTable();
    chooseCheckRows();
    setStatus(result.messages.join('\n'));
}

void RegistrationDialog::fillTable()
{
    // setItem and setText raise itemChanged, which tableEdited ignores while this is set.
    filling = true;
    const QString xUnit = last.xUnit.isEmpty() ? tr("axis") : last.xUnit;
    const QString yUnit = last.yUnit.isEmpty() ? tr("axis") : last.yUnit;
    shiftTable->setHorizontalHeaderLabels({tr("Row"), tr("Energy (eV)"), tr("dx (pixels)"), tr("dy (pixels)"),
                                           tr("dx (%1)").arg(xUnit), tr("dy (%1)").arg(yUnit)});
    shiftTable->setRowCount(tableShifts.size());
    for (int r = 0; r < tableShifts.size(); ++r) {
        for (int c = 0; c < ColumnCount; ++c) {
            auto *item = new QTableWidgetItem;
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // The reference row stays where it is; the others' shifts may be typed.
            if (c < DxColumn || tableShifts[r].row == last.referenceRow)
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            shiftTable->setItem(r, c, item);
        }
        showRow(r);
    }
    filling = false;
}

void RegistrationDialog::showRow(int r)
{
    // Keeps the caller's value, so a call from inside fillTable leaves filling true until
    // fillTable ends.
    const bool wasFilling = std::exchange(filling, true);
    const RegistrationChoice::RowShift &s = tableShifts[r];
    // Without before inputs, or with a row number outside 1 to kRowCount, the energy cell stays
    // blank.
    const RowInput *row =
        rowsBefore && s.row >= 1 && s.row <= AnalysisInputs::kRowCount ? &rowsBefore->rows[s.row - 1] : nullptr;
    const QString texts[ColumnCount] = {QString::number(s.row),
                                        row && row->hasEnergy ? shown(row->energy) : QString(),
                                        shown(s.shift.dx),
                                        shown(s.shift.dy),
                                        shown(s.shift.dx * last.xStep),
                                        shown(s.shift.dy * last.yStep)};
    for (int c = 0; c < ColumnCount; ++c)
        shiftTable->item(r, c)->setText(texts[c]);
    filling = wasFilling;
}

void RegistrationDialog::tableEdited(QTableWidgetItem *item)
{
    const int r = item->row();
    if (filling || r < 0 || r >= tableShifts.size())
        return;
    bool ok = false;
    const double v = item->text().trimmed().toDouble(&ok);
    FrameShift &s = tableShifts[r].shift;
    // Bad or infinite text is replaced by the stored shift again, with nothing changed.
    if (!ok || !std::isfinite(v)) {
        setStatus(tr("Not a number: \"%1\".").arg(item->text()));
        showRow(r);
        return;
    }
    switch (item->column()) {
    case DxColumn: s.dx = v; break;
    case DyColumn: s.dy = v; break;
    // Unit columns hold pixels times the axis step: with xStep 0.5, typing 2 stores dx 4.
    case DxUnitColumn: s.dx = v / last.xStep; break;
    case DyUnitColumn: s.dy = v / last.yStep; break;
    // Row and energy cells are read-only, but nothing else changes here either.
    default: return;
    }
    givenShifts = true;
    showRow(r);
    setStatus(tr("Shifts edited by hand: they are given now, and Apply registers with them."));
    // The check view follows the typed shifts.
    findButton->setEnabled(false);
    // givenShifts is now set, so this choice carries the edited shifts and the check view shows
    // them applied.
    emit registerRequested(choice());
}

void RegistrationDialog::chooseCheckRows()
{
    for (QComboBox *box : {firstBox, secondBox}) {
        box->clear();
        for (const RegistrationChoice::RowShift &s : qAsConst(tableShifts)) {
            // Each entry's data is its row number, which showCheck reads back.
            const RowInput &row = rowsBefore->rows[s.row - 1];
            box->addItem(row.hasEnergy ? tr("Row %1 (%2 eV)").arg(s.row).arg(shown(row.energy))
                                       : tr("Row %1").arg(s.row),
                         s.row);
        }
    }
    // The reference and the row moved farthest.
    int farthest = -1;
    double most = -1;
    for (int k = 0; k < tableShifts.size(); ++k) {
        const double d = std::hypot(tableShifts[k].shift.dx, tableShifts[k].shift.dy);
        // The reference is skipped; with equal distances the earlier row stays because the test is
        // strict.
        if (tableShifts[k].row != last.referenceRow && d > most) {
            most = d;
            farthest = k;
        }
    }
    firstBox->setCurrentIndex(firstBox->findData(last.referenceRow));
    // Stays at -1, with nothing selected, when only the reference row is in the table.
    secondBox->setCurrentIndex(farthest);
    showCheck();
}

void RegistrationDialog::showCheck()
{
    const int first = firstBox->currentData().toInt();
    const int second = secondBox->currentData().toInt();
    // An empty selection reads as row 0, so this also covers a combo with nothing chosen.
    if (!rowsBefore || !rowsAfter || first < 1 || second < 1) {
        checkView->setOverlays({}, {});
        return;
    }
    const auto overlay = [first, second](const AnalysisInputs &in) {
        const auto &a = in.rows[first - 1].image;
        const auto &b = in.rows[second - 1].image;
        // A row without an image gives an empty overlay, which the view shows as no picture.
        return a && b ? RegistrationOverlay::of(*a, *b) : RegistrationOverlay();
    };
    checkView->setOverlays(overlay(*rowsBefore), overlay(*rowsAfter));
    // Puts the view in step with the checkbox, whatever it showed before.
    checkView->setShowAfter(afterBox->isChecked());
}

void RegistrationDialog::setStatus(const QString &text)
{
    statusLabel->setText(text);
}
