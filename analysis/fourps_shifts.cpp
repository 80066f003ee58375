// The energy scale and the counting noise: the spectra's and images' energy shifts, the
// intensities taken as counts, "Align edges" and the LCF with a fitted target shift.
#include "fourps.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleValidator>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "textline.h"

namespace {

// A narrow, right-aligned edit for the numeric fields; its text may be empty for a field that
// shows a placeholder.
QLineEdit *numberEdit(QWidget *parent, const QString &text)
{
    auto *edit = new QLineEdit(text, parent);
    edit->setMaximumWidth(70);
    edit->setAlignment(Qt::AlignRight);
    return edit;
}

} // namespace

// Builds a group box that is appended as a new row at the bottom of gridLayout_8. In row 0,
// spectrum k has its label in column 1 + 2k and its edit in column 2 + 2k, so the last pair (k =
// 3) ends at column 8 and the image shift takes columns 9 and 10.
void FourPs::buildShiftFields()
{
    auto *box = new QGroupBox(tr("Energy scale and counting noise"), CConds);
    auto *grid = new QGridLayout(box);
    const QString names[] = {tr("Ref.1"), tr("Ref.2"), tr("Target"), tr("Blank")};

    grid->addWidget(new QLabel(tr("Shift [eV]:"), box), 0, 0);
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
        grid->addWidget(new QLabel(names[k], box), 0, 1 + 2 * k, Qt::AlignRight);
        shiftEdits[k] = numberEdit(box, "0");
        shiftEdits[k]->setToolTip(tr("The spectrum's energy shift: what it holds at E was measured at E + shift."));
        grid->addWidget(shiftEdits[k], 0, 2 + 2 * k);
    }
    grid->addWidget(new QLabel(tr("2D Data"), box), 0, 9, Qt::AlignRight);
    imageShiftEdit = numberEdit(box, "0");
    imageShiftEdit->setToolTip(tr("The energy shift of the rows' 2-D data."));
    grid->addWidget(imageShiftEdit, 0, 10);

    countingCB = new QCheckBox(tr("Intensities are counts"), box);
    countingCB->setToolTip(tr("Give uncertainties from the counting noise of I0 and I."));
    grid->addWidget(countingCB, 1, 0, 1, 3);
    grid->addWidget(new QLabel(tr("Gain [counts/unit]"), box), 1, 3, 1, 2, Qt::AlignRight);
    gainEdit = numberEdit(box, "1");
    // The validator accepts only positive gains. readShiftFields still falls back to 1 for any
    // value not above zero.
    gainEdit->setValidator(new QDoubleValidator(1e-300, 1e300, 15, gainEdit));
    grid->addWidget(gainEdit, 1, 5);
    lcfFitShiftCB = new QCheckBox(tr("LCF with fitted shift"), box);
    lcfFitShiftCB->setToolTip(tr("The LCF also fits the target's energy shift and reports it with its uncertainty."));
    grid->addWidget(lcfFitShiftCB, 1, 6, 1, 5);

    alignB = new QPushButton(tr("Align edges"), box);
    grid->addWidget(alignB, 2, 0);
    alignSpectrum = new QComboBox(box);
    alignReference = new QComboBox(box);
    for (const QString &name : names) {
        alignSpectrum->addItem(name);
        alignReference->addItem(name);
    }
    // No pair by default: the target, a mixture, has another edge shape than a pure
    // reference, and two references of different valence differ by their chemical shift.
    // The user names the pair; the target onto a reference is warned of with its residual.
    alignSpectrum->setCurrentIndex(-1);
    alignReference->setCurrentIndex(-1);
    alignSpectrum->setPlaceholderText(tr("(move)"));
    alignReference->setPlaceholderText(tr("(reference)"));
    alignSpectrum->setToolTip(tr("The spectrum to move. Align like onto like, e.g. the target onto a copy of itself "
                                 "measured earlier: a target, a mixture, has another edge shape than a pure "
                                 "reference."));
    grid->addWidget(alignSpectrum, 2, 1, 1, 2);
    grid->addWidget(new QLabel(tr("onto"), box), 2, 3, Qt::AlignRight);
    grid->addWidget(alignReference, 2, 4, 1, 2);
    alignCriterion = new QComboBox(box);
    alignCriterion->addItem(tr("normalized spectra"));
    alignCriterion->addItem(tr("first derivatives"));
    grid->addWidget(alignCriterion, 2, 6, 1, 5);
    // A default AnalysisInputs supplies the edge region shown as placeholders; readShiftFields
    // keeps those values while the fields fail to parse.
    const AnalysisInputs defaults;
    grid->addWidget(new QLabel(tr("Edge region [eV]:"), box), 3, 0);
    alignFromEdit = numberEdit(box, QString());
    alignToEdit = numberEdit(box, QString());
    alignFromEdit->setPlaceholderText(QString::number(defaults.alignFrom));
    alignToEdit->setPlaceholderText(QString::number(defaults.alignTo));
    for (QLineEdit *edit : {alignFromEdit, alignToEdit})
        edit->setToolTip(tr("The region that Align edges compares, from the edge (E0); the spectra plot shows it."));
    grid->addWidget(alignFromEdit, 3, 1, 1, 2);
    grid->addWidget(new QLabel(tr("to"), box), 3, 3, Qt::AlignRight);
    grid->addWidget(alignToEdit, 3, 4, 1, 2);
    gridLayout_8->addWidget(box, gridLayout_8->rowCount(), 0);

    // A committed shift reads its spectrum anew at the rows, then recalculates.
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
        QLineEdit *edit = shiftEdits[k];
        // isModified skips the refill when focus leaves a shift edit without a change typed into
        // it.
        connect(edit, &QLineEdit::editingFinished, this, [this, edit, k] {
            if (edit->isModified())
                refill(-1, k);
        });
        recalcOnCommit(edit);
    }
    recalcOnCommit(imageShiftEdit);
    recalcOnCommit(gainEdit);
    connect(countingCB, &QCheckBox::toggled, this, &FourPs::calcBoth);
    // The fitted shift concerns only the LCF, so toggling it reruns lcf and not calcBoth.
    connect(lcfFitShiftCB, &QCheckBox::toggled, this, &FourPs::lcf);
    connect(alignB, &QPushButton::clicked, this, &FourPs::alignEdges);
    for (QLineEdit *edit : {alignFromEdit, alignToEdit})
        connect(edit, &QLineEdit::editingFinished, this, &FourPs::repaintPlots);
}

// Copies the fields into the inputs. A gain that is not above zero becomes 1, and alignFrom and
// alignTo keep their defaults unless their trimmed text parses as a number.
void FourPs::readShiftFields(AnalysisInputs &in) const
{
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        in.shifts[k] = TextLine::number(shiftEdits[k]->text());
    in.imageShift = TextLine::number(imageShiftEdit->text());
    in.counting = countingCB->isChecked();
    const double gain = TextLine::number(gainEdit->text());
    in.gain = gain > 0 ? gain : 1;
    in.lcfFitShift = lcfFitShiftCB->isChecked();
    // Index 1 is "first derivatives", the second item added to alignCriterion.
    in.alignDerivatives = alignCriterion->currentIndex() == 1;
    bool ok = false;
    const double from = alignFromEdit->text().trimmed().toDouble(&ok);
    if (ok)
        in.alignFrom = from;
    const double to = alignToEdit->text().trimmed().toDouble(&ok);
    if (ok)
        in.alignTo = to;
}

// Refuses an unset or identical pair before computing anything. On success it fills the empty edge
// fields with the region used, writes the shift into the moved spectrum's edit, reloads that
// spectrum at the rows and recalculates. With 'g' and 6 digits, a shift of 0.123456789 is written
// as 0.123457.
void FourPs::alignEdges()
{
    const int spectrum = alignSpectrum->currentIndex();
    const int reference = alignReference->currentIndex();
    if (spectrum < 0 || reference < 0) {
        showMessage(tr("Align edges: choose the spectrum to move and the one to align it onto, like onto like."));
        return;
    }
    if (spectrum == reference) {
        showMessage(tr("Align edges needs two different spectra."));
        return;
    }
    const AnalysisInputs in = inputs();
    const AlignResult r = Analysis(in).alignEdges(spectrum, reference);
    // The messages are shown even when the alignment fails.
    showMessages(r.messages);
    if (!r.ok())
        return;
    // The region compared, shown in the spectra plot from now on.
    if (alignFromEdit->text().trimmed().isEmpty())
        alignFromEdit->setText(QString::number(in.alignFrom, 'g', 6));
    if (alignToEdit->text().trimmed().isEmpty())
        alignToEdit->setText(QString::number(in.alignTo, 'g', 6));
    shiftEdits[spectrum]->setText(QString::number(r.shift, 'g', 6));
    refill(-1, spectrum);
    calcBoth();
}
