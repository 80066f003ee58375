/*
 * Builds a form for the format, size and PNG resolution used to save plots, fills it from a given
 * choice, and reads the choice back from its widgets. The combo box index serves as an index into
 * PlotChoice::formats() both ways. A format missing from that list gets index -1 from indexOf,
 * which max turns into the first entry. Both side boxes show 0 as "as shown", and the two handlers
 * keep the sides both zero or both nonzero.
 */
#include "plotchoicedialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

PlotChoiceDialog::PlotChoiceDialog(const PlotChoice &c, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Save all plots"));
    format = new QComboBox(this);
    format->addItems({tr("PNG image"), tr("SVG image"), tr("PDF document")});
    format->setCurrentIndex(std::max(0, PlotChoice::formats().indexOf(c.format)));
    const auto side = [this](int value) {
        auto *box = new QSpinBox(this);
        box->setRange(0, PlotChoice::kMaxSide);
        box->setSuffix(tr(" px"));
        box->setSpecialValueText(tr("as shown"));
        box->setValue(value);
        return box;
    };
    width = side(c.width);
    height = side(c.height);
    dpi = new QSpinBox(this);
    dpi->setRange(PlotChoice::kMinDpi, PlotChoice::kMaxDpi);
    dpi->setValue(c.dpi);
    // One of the two sides at 0 would be no size: both follow each other to and from 0.
    connect(width, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) {
        // With width set to 0 while height is 600, height becomes 0, and its own handler then sees
        // both at 0 and changes nothing. Width raised from 0 to 1 sets height to 600.
        if ((v == 0) != (height->value() == 0))
            height->setValue(v == 0 ? 0 : 600);
    });
    connect(height, QOverload<int>::of(&QSpinBox::valueChanged), this, [this](int v) {
        if ((v == 0) != (width->value() == 0))
            width->setValue(v == 0 ? 0 : 800);
    });
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto *form = new QFormLayout(this);
    form->addRow(tr("Format"), format);
    form->addRow(tr("Width"), width);
    form->addRow(tr("Height"), height);
    form->addRow(tr("Resolution [dpi] (PNG)"), dpi);
    form->addRow(buttons);
}

PlotChoice PlotChoiceDialog::choice() const
{
    PlotChoice c;
    c.format = PlotChoice::formats().at(format->currentIndex());
    c.width = width->value();
    c.height = height->value();
    c.dpi = dpi->value();
    return c;
}
