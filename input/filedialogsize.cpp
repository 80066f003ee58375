#include "filedialogsize.h"

#include <QEvent>
#include <QFileDialog>
#include <QScreen>
#include <QVariant>

namespace {
constexpr int kCharacters = 110; // the name column and the three others beside it
constexpr int kLines = 30;
} // namespace

QSize FileDialogSize::wanted(const QWidget *dialog)
{
    const QFontMetrics fm = dialog->fontMetrics();
    QSize size(kCharacters * fm.averageCharWidth(), kLines * fm.lineSpacing());
    if (const QScreen *screen = dialog->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    return size;
}

bool FileDialogSize::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Show) {
        auto *dialog = qobject_cast<QFileDialog *>(watched);
        // Once, when it first opens: a size the user gives it afterwards stays.
        if (dialog && !dialog->property("zendrelSized").toBool()) {
            dialog->setProperty("zendrelSized", true);
            dialog->resize(dialog->size().expandedTo(wanted(dialog)));
        }
    }
    return QObject::eventFilter(watched, event);
}
