#ifndef NUMBERFIELD_H
#define NUMBERFIELD_H

#include <QLineEdit>

// A line edit for numbers and result texts that is never narrower than its text: its size
// comes from the font's metrics of the wider of its text and a sample (the longest text it
// is expected to show, e.g. "-0.958355"), so a value keeps its sign and digits in any font
// and language. The tooltip shows the whole text.
class NumberField : public QLineEdit
{
    Q_OBJECT
    Q_PROPERTY(QString sampleText READ sampleText WRITE setSampleText)

public:
    explicit NumberField(QWidget *parent = nullptr);

    QString sampleText() const { return sample; }
    void setSampleText(const QString &text);

    // Gives a plain line edit the same: a minimum width for sample from the font's metrics
    // and the whole text as its tooltip.
    static void fit(QLineEdit *field, const QString &sample);
    // The width a line edit needs to show text whole inside its frame and margins.
    static int widthFor(const QLineEdit *field, const QString &text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

private:
    void textChangedTo(const QString &text);

    QString sample;
};

#endif
