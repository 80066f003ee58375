#ifndef BATCHRUN_H
#define BATCHRUN_H

#include <QString>
#include <QStringList>

#include "batchjob.h"

class FourPs;
class QTextStream;

// Runs a checked job on a real analysis panel that is never shown: it fills the panel's
// widgets as a user would (chooses the files through the selectors, types the numbers,
// sets the boxes) and presses its buttons, so every number is the one the window shows.
// Standard output gets each step's messages and results; standard error gets the
// reason of a failure and, for large data, progress lines.
class BatchRun
{
public:
    BatchRun(const BatchJob &job, QTextStream &out, QTextStream &err);

    // Runs the job; returns its exit code (BatchJob::ExitCode).
    int exec();

    // Also print the messages the panel posts while the job's inputs arrive (its automatic
    // recalculations), not only those of the steps the job asks for.
    bool verbose = false;
    // No progress lines.
    bool quiet = false;

    // A map of at least this many pixels, or a 2-D file of at least this size, is large:
    // its steps say on standard error when they start and how long they took.
    static constexpr long long kLargeMapPixels = 250000;
    static constexpr long long kLargeFileBytes = 8 * 1024 * 1024;

private:
    bool fill(FourPs &panel);
    bool pointMethod(FourPs &panel);
    bool lcf(FourPs &panel);
    bool map(FourPs &panel);
    bool write(FourPs &panel);

    // The lines the panel's message area gained since the last call.
    QStringList newMessages(const FourPs &panel);
    void printStep(const QString &title, const QStringList &messages);
    int fail(BatchJob::ExitCode code, const QString &text);
    void progress(const QString &text);

    const BatchJob &job;
    QTextStream &out;
    QTextStream &err;
    int messagesRead = 0;
};

#endif
