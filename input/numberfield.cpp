/*
 * Sizes line edits from font metrics: widthFor turns a text into the outer width a styled line
 * edit needs, NumberField feeds it its sample and current text for its size hints, and fit gives a
 * plain line edit a minimum width from it. Both keep the tooltip equal to the text.
 */
#include "numberfield.h"

#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

namespace {
// Room for the cursor and for rounding in the text layout.
constexpr int kSlack = 4;
} // namespace

NumberField::NumberField(QWidget *parent) : QLineEdit(parent)
{
    connect(this, &QLineEdit::textChanged, this, &NumberField::textChangedTo);
}

void NumberField::setSampleText(const QString &text)
{
    sample = text;
    updateGeometry();
}

int NumberField::widthFor(const QLineEdit *field, const QString &text)
{
    QStyleOptionFrame opt;
    opt.initFrom(field);
    opt.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, field) : 0;
    const QMargins m = field->textMargins();
    const QFontMetrics fm = field->fontMetrics();
    // The line edit keeps a margin of 2 px each side of its text inside the contents.
    const int inner = fm.horizontalAdvance(text) + m.left() + m.right() + 4 + kSlack;
    const QSize outer = field->style()->sizeFromContents(QStyle::CT_LineEdit, &opt, QSize(inner, fm.height()), field);
    // The style's size may leave out the frame, so the larger of it and the inner width plus a
    // frame each side is taken.
    return std::max(outer.width(), inner + 2 * opt.lineWidth);
}

void NumberField::fit(QLineEdit *field, const QString &sample)
{
    field->setMinimumWidth(widthFor(field, sample));
    QObject::connect(field, &QLineEdit::textChanged, field, &QWidget::setToolTip);
}

QSize NumberField::minimumSizeHint() const
{
    QSize s = QLineEdit::minimumSizeHint();
    // Chosen by character count, so a current text longer than the sample still widens the field.
    s.setWidth(std::max(s.width(), widthFor(this, sample.length() >= text().length() ? sample : text())));
    return s;
}

QSize NumberField::sizeHint() const
{
    QSize s = QLineEdit::sizeHint();
    s.setWidth(std::max(minimumSizeHint().width(), widthFor(this, sample)));
    return s;
}

void NumberField::textChangedTo(const QString &text)
{
    setToolTip(text);
    // Only a text wider than the field asks the layout to grow; a shorter one leaves the width as
    // it is.
    if (widthFor(this, text) > width())
        updateGeometry();
}
