#ifndef PLOTCHOICEDIALOG_H
#define PLOTCHOICEDIALOG_H

#include <QDialog>

#include "plotchoice.h"

class QComboBox;
class QSpinBox;

// Asks how to save all plots: the format, the size (0 x 0: as each plot is shown) and a
// PNG's resolution. The dialog starts from a choice and gives it back changed on OK.
class PlotChoiceDialog : public QDialog
{
    Q_OBJECT

public:
    explicit PlotChoiceDialog(const PlotChoice &choice, QWidget *parent = nullptr);
    PlotChoice choice() const;

    QComboBox *formatBox() const { return format; }

private:
    QComboBox *format;
    QSpinBox *width;
    QSpinBox *height;
    QSpinBox *dpi;
};

#endif
