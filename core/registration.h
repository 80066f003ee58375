#ifndef REGISTRATION_H
#define REGISTRATION_H

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVector>

#include "frameresample.h"
#include "shiftfinder.h"

struct AnalysisInputs;

// The registration of a set's frames as the user sets it (the job file's "registration",
// docs/batch.md): how the shifts are found, against which row, in which region, and how
// the frames are resampled; or the shifts themselves, found earlier or typed, which are
// then applied as they are. Defaults: gradient magnitude, bilinear, the reference chosen
// away from the edge, the whole frame.
struct RegistrationChoice
{
    struct RowShift
    {
        int row = 0; // from 1
        FrameShift shift;
        bool operator==(const RowShift &o) const { return row == o.row && shift == o.shift; }
    };

    bool given = false;
    FramePreparation method = FramePreparation::Gradient;
    FrameResample::Interpolation interpolation = FrameResample::Interpolation::Bilinear;
    int referenceRow = 0;     // from 1; 0: chosen (Registration::defaultReference)
    PixelRegion region;       // empty: the whole frame
    QVector<RowShift> shifts; // given: applied, not found; rows left out are not moved

    // Reads the job's "registration" value; false with the place ("registration.reference")
    // and what was expected.
    bool read(const QJsonValue &v, QString &where, QString &what);
    // The section as read, every key that differs from the defaults written.
    QJsonObject toJson() const;

    static const QStringList &methodKeys();        // "gradient", "highPass", "absorbance"
    static const QStringList &interpolationKeys(); // "bilinear", "cubic"
};

// What a registration did: the rows moved, the reference row, each row's shift (in pixels;
// times the axes' steps in their units) and the pixels that stay in view.
struct RegistrationResult
{
    QString refusal; // translated; empty when it ran (or had nothing to do)
    QStringList messages;
    int referenceRow = 0; // from 1; 0: nothing was registered
    bool found = false;   // the shifts were found, not given
    QVector<RegistrationChoice::RowShift> shifts;
    int nx = 0;
    int ny = 0;
    FrameResample::View view;
    double xStep = 1, yStep = 1; // the reference's pixel axes, for the shifts in their units
    QString xUnit, yUnit;

    bool ok() const { return refusal.isEmpty(); }
    // "1:0.25:-1.5;2:..." (row, dx, dy in pixels, shortest texts), for the results table.
    QString shiftsText() const;
};

namespace Registration {

// The rows registered: those that take part (use) and have an image, row index from 0.
QVector<int> rows(const AnalysisInputs &in);

// The reference row (index from 0) among rows: the one whose energy lies farthest from
// the edge (in.edgeEnergy), where a particle's contrast no longer changes with the
// energy; the first of equals; -1 without rows.
int defaultReference(const AnalysisInputs &in, const QVector<int> &rows);

// Registers the rows' images in place (see FrameResample and ShiftFinder): finds the
// shifts, or takes the given ones, and replaces every registered row's image by its
// resampled copy on the reference's grid. With fewer than two rows there is nothing to do
// (ok, referenceRow 0). Refused, the inputs unchanged, when the images are incomplete or
// differ in size, the reference is not a registered row, or no pixel stays in view.
RegistrationResult run(AnalysisInputs &in, const RegistrationChoice &choice);

// Writes the group "registration" into an open HDF5 file (a map export): the datasets
// "row", "dx" and "dy" (pixels) and the attributes "method", "interpolation",
// "reference_row", "shifts" ("found" or "given") and "view" (x0, y0, x1, y1).
bool writeHdf5(qint64 file, const RegistrationChoice &choice, const RegistrationResult &result);

} // namespace Registration

#endif
