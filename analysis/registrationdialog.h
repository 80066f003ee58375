#ifndef REGISTRATIONDIALOG_H
#define REGISTRATIONDIALOG_H

#include <QDialog>
#include <QTimer>

#include <memory>

#include "analysisinputs.h"
#include "registration.h"
#include "ui_registrationdialog.h"

// The registration of the rows' images, as the window sets it: how the shifts are found
// (what the frames are compared as, the interpolation, the reference row, a region), the
// shifts of the last search in a table (row, energy, dx and dy in pixels and in the axes'
// units), which the user may edit (edited shifts are then given, not found), and a check
// view of two rows laid over each other before and after the registration, shown in turn
// or blinking. The dialog only asks and shows: registerRequested asks the panel to run the
// registration (on its worker), showRun shows how it went, applied hands the choice over.
class RegistrationDialog : public QDialog, public Ui::RegistrationDialog
{
    Q_OBJECT

public:
    // The check view blinks between before and after twice a second.
    static constexpr int kBlinkMilliseconds = 500;

    explicit RegistrationDialog(QWidget *parent = nullptr);

    // The fields (and given shifts, in the table) of choice.
    void setChoice(const RegistrationChoice &choice);
    // The choice as the fields and the table set it: given; with the table's shifts once
    // they were edited or came given.
    RegistrationChoice choice() const;
    // Why the region field cannot be read; empty when it can (or is empty).
    QString regionProblem() const;

    // The end of a run registerRequested asked for: done false when it was cancelled.
    void showRun(bool done, const std::shared_ptr<const AnalysisInputs> &before,
                 const std::shared_ptr<const AnalysisInputs> &after, const RegistrationResult &result);
    // The shifts the table shows, row from 1.
    const QVector<RegistrationChoice::RowShift> &shifts() const { return tableShifts; }
    bool shiftsGiven() const { return givenShifts; }

signals:
    // "Find shifts" (choice without shifts), or the table edited (choice with its shifts):
    // the rows registered so, for the table and the check view.
    void registerRequested(const RegistrationChoice &choice);
    // "Apply" (the choice), "No registration" (a choice not given).
    void applied(const RegistrationChoice &choice);

private:
    void findShifts();
    void fillTable();
    // The texts of table row r from its shift.
    void showRow(int r);
    void tableEdited(QTableWidgetItem *item);
    void chooseCheckRows();
    void showCheck();
    void setStatus(const QString &text);

    std::shared_ptr<const AnalysisInputs> rowsBefore;
    std::shared_ptr<const AnalysisInputs> rowsAfter;
    RegistrationResult last;
    QVector<RegistrationChoice::RowShift> tableShifts;
    bool givenShifts = false;
    bool filling = false;
    QTimer blink;
};

#endif
