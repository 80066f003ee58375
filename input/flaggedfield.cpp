#include "flaggedfield.h"

#include <QLineEdit>
#include <QPalette>

#include "trustflags.h"

void FlaggedField::show(QLineEdit *field, const TrustFlags &flags)
{
    QPalette palette = field->parentWidget() ? field->parentWidget()->palette() : QPalette();
    if (!flags.any()) {
        field->setPalette(palette);
        return;
    }
    // A warm tint, with text dark enough on it in light and dark themes alike.
    palette.setColor(QPalette::Base, QColor(255, 214, 153));
    palette.setColor(QPalette::Text, QColor(128, 0, 0));
    field->setPalette(palette);
    field->setText(flags.headed(field->text()));
    field->setToolTip(tr("The model cannot support this result:") + '\n' + flags.reasons());
}
