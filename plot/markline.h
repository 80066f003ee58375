#ifndef MARKLINE_H
#define MARKLINE_H

#include <QObject>

class QLineEdit;

// One draggable marker line. Its position lives only in its line edit, so a value typed there
// is the one the next grab uses.
class MarkLine : public QObject
{
    Q_OBJECT

public:
    // Without an edit the line makes a parentless one of its own and deletes it with itself.
    explicit MarkLine(QLineEdit *edit, bool horizontal, QObject *parent = nullptr);
    ~MarkLine() override;

    // The number in the edit (text that is not a number counts as 0).
    double editValue() const;

    QLineEdit *edit = nullptr;
    bool horizontal = false; // marks a y value (true) or an x value (false)
    bool relative = false;   // the edit holds an offset from the base line
    int base = -1;           // index of the base line in the same set

private:
    QLineEdit *ownEdit = nullptr;
};

#endif
