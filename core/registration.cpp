/*
 * Reads and writes the registration section of a job file and aligns the rows' images to a
 * reference row. RegistrationChoice::read checks the JSON through Reader and stops at the first
 * fault with its path; toJson writes back only the fields that differ from their defaults.
 * Registration::run picks the rows that take part and the reference, checks that each image
 * matches the reference's size, and either uses the given shifts or finds them. It resamples every
 * frame into the common view and only then replaces the rows' images. writeHdf5 stores the shifts
 * and the choice in a registration group.
 */
#include "registration.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QLocale>

#include <cmath>
#include <new>
#include <vector>

#include "a2ddata.h"
#include "analysisinputs.h"
#include "hdf5handle.h"
#include "jsontypename.h"
#include "mapgeometry.h"

namespace {

// FloatingPointShortest writes the fewest digits that read back as the same double, so shiftsText
// loses no precision.
QString shortest(double v)
{
    return QString::number(v, 'g', QLocale::FloatingPointShortest);
}

// Reads the JSON of the section, stopping at the first fault with its place.
struct Reader
{
    // These refer to the caller's out-parameters: fail fills them and returns false, so checks
    // chain with || and the first fault wins.
    QString &where;
    QString &what;

    bool fail(const QString &place, const QString &why)
    {
        where = place;
        what = why;
        return false;
    }
    bool expect(const QString &place, const QJsonValue &v, const QString &expected)
    {
        return fail(place, QString("expected %1, found %2").arg(expected, jsonTypeName(v)));
    }
    bool keys(const QString &place, const QJsonObject &o, const QStringList &allowed)
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            // A string-valued "comment" is allowed in every object; a comment of any other type
            // counts as an unknown key.
            if (it.key() == "comment" && it.value().isString())
                continue;
            if (!allowed.contains(it.key()))
                return fail(place + "." + it.key(), QString("unknown key (known here: %1)").arg(allowed.join(", ")));
        }
        return true;
    }
    bool word(const QString &place, const QJsonValue &v, const QStringList &words, int &index)
    {
        // A missing key leaves index as the caller set it, which is 0, the first word's position.
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return expect(place, v, "one of " + words.join(", "));
        index = words.indexOf(v.toString());
        // indexOf gives -1 for an unknown word, which fails with the list of known words.
        return index >= 0 || fail(place, QString("\"%1\" is none of %2").arg(v.toString(), words.join(", ")));
    }
    bool number(const QString &place, const QJsonValue &v, double &n)
    {
        // Infinite and NaN doubles are refused together with non-numbers, and so is a missing
        // value.
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return expect(place, v, "a number");
        n = v.toDouble();
        return true;
    }
    bool whole(const QString &place, const QJsonValue &v, int least, int most, int &n)
    {
        double d = 0;
        if (!number(place, v, d))
            return false;
        // Example: with least 1 and most 8, 2.5 fails as not whole, 0 and 9 fail as out of range,
        // and 3 gives n = 3.
        if (d != std::floor(d) || d < least || d > most)
            return fail(place, QString("expected a whole number from %1 to %2").arg(least).arg(most));
        n = int(d);
        return true;
    }
};

// The upper bound for region coordinates and sides, 1048576.
constexpr int kLargestSide = 1 << 20;

} // namespace

const QStringList &RegistrationChoice::methodKeys()
{
    static const QStringList keys = {"gradient", "highPass", "absorbance"};
    return keys;
}

const QStringList &RegistrationChoice::interpolationKeys()
{
    static const QStringList keys = {"bilinear", "cubic"};
    return keys;
}

bool RegistrationChoice::read(const QJsonValue &v, QString &where, QString &what)
{
    *this = RegistrationChoice();
    // The choice is reset before this, so nothing from an earlier read survives; a read that fails
    // partway keeps the fields read so far.
    Reader r{where, what};
    const QString place = "registration";
    if (!v.isObject())
        return r.expect(place, v, "an object");
    const QJsonObject o = v.toObject();
    if (!r.keys(place, o, {"method", "interpolation", "reference", "region", "shifts"}))
        return false;
    // given is set once the object's keys pass, even if a later field fails.
    given = true;
    int index = 0;
    if (!r.word(place + ".method", o.value("method"), methodKeys(), index))
        return false;
    // The word's index is cast straight to FramePreparation, so methodKeys must stay in that
    // enum's order; the same holds for interpolationKeys.
    method = FramePreparation(index);
    index = 0;
    if (!r.word(place + ".interpolation", o.value("interpolation"), interpolationKeys(), index))
        return false;
    interpolation = FrameResample::Interpolation(index);
    // The reference is 1-based in the file, from 1 to 8; a missing key keeps the default set by
    // the reset above.
    if (o.contains("reference") && !r.whole(place + ".reference", o.value("reference"), 1, 8, referenceRow))
        return false;
    if (o.contains("region")) {
        const QString at = place + ".region";
        if (!o.value("region").isObject())
            return r.expect(at, o.value("region"), "an object");
        const QJsonObject g = o.value("region").toObject();
        // Once "region" is present, all four fields are required, because a missing one fails as
        // not a number. Width and height must be at least ShiftFinder::kLeastSide.
        if (!r.keys(at, g, {"x", "y", "width", "height"}) ||
            !r.whole(at + ".x", g.value("x"), 0, kLargestSide, region.x) ||
            !r.whole(at + ".y", g.value("y"), 0, kLargestSide, region.y) ||
            !r.whole(at + ".width", g.value("width"), ShiftFinder::kLeastSide, kLargestSide, region.width) ||
            !r.whole(at + ".height", g.value("height"), ShiftFinder::kLeastSide, kLargestSide, region.height))
            return false;
    }
    if (o.contains("shifts")) {
        const QString at = place + ".shifts";
        if (!o.value("shifts").isArray())
            return r.expect(at, o.value("shifts"), "a list of {\"row\", \"dx\", \"dy\"}");
        const QJsonArray list = o.value("shifts").toArray();
        for (int i = 0; i < list.size(); ++i) {
            const QString item = QString("%1[%2]").arg(at).arg(i);
            if (!list[i].isObject())
                return r.expect(item, list[i], "an object {\"row\", \"dx\", \"dy\"}");
            const QJsonObject s = list[i].toObject();
            RowShift shift;
            if (!r.keys(item, s, {"row", "dx", "dy"}) || !r.whole(item + ".row", s.value("row"), 1, 8, shift.row) ||
                !r.number(item + ".dx", s.value("dx"), shift.shift.dx) ||
                !r.number(item + ".dy", s.value("dy"), shift.shift.dy))
                return false;
            // Each new shift is checked against every earlier one, so no row can get two shifts.
            for (const RowShift &earlier : qAsConst(shifts))
                if (earlier.row == shift.row)
                    return r.fail(item + ".row", QString("row %1 is given twice").arg(shift.row));
            shifts.append(shift);
        }
    }
    return true;
}

QJsonObject RegistrationChoice::toJson() const
{
    QJsonObject o;
    // A field equal to the value read gives for a missing key is left out, so a default choice
    // writes an empty object.
    if (method != FramePreparation::Gradient)
        o["method"] = methodKeys().at(int(method));
    if (interpolation != FrameResample::Interpolation::Bilinear)
        o["interpolation"] = interpolationKeys().at(int(interpolation));
    if (referenceRow > 0)
        o["reference"] = referenceRow;
    // An empty region stands for no region and is not written.
    if (!region.isEmpty())
        o["region"] = QJsonObject{{"x", region.x}, {"y", region.y}, {"width", region.width}, {"height", region.height}};
    if (!shifts.isEmpty()) {
        QJsonArray list;
        for (const RowShift &s : shifts)
            list.append(QJsonObject{{"row", s.row}, {"dx", s.shift.dx}, {"dy", s.shift.dy}});
        o["shifts"] = list;
    }
    return o;
}

QString RegistrationResult::shiftsText() const
{
    QStringList parts;
    for (const RegistrationChoice::RowShift &s : shifts)
        parts.append(QString("%1:%2:%3").arg(s.row).arg(shortest(s.shift.dx), shortest(s.shift.dy)));
    return parts.join(';');
}

QVector<int> Registration::rows(const AnalysisInputs &in)
{
    QVector<int> rows;
    for (int i = 0; i < AnalysisInputs::kRowCount; ++i)
        if (in.rows[i].use && in.rows[i].image)
            rows.append(i);
    return rows;
}

int Registration::defaultReference(const AnalysisInputs &in, const QVector<int> &rows)
{
    int best = -1;
    double farthest = -1;
    for (int i : rows) {
        const RowInput &row = in.rows[i];
        // A row without an energy counts as distance 0. Ties keep the earlier row. Example: with
        // the edge at 8000 and rows at 7990 and 8050, the second row, 50 away, is chosen.
        const double distance = row.hasEnergy ? std::abs(row.energy - in.edgeEnergy) : 0;
        if (best < 0 || distance > farthest) {
            best = i;
            farthest = distance;
        }
    }
    return best;
}

RegistrationResult Registration::run(AnalysisInputs &in, const RegistrationChoice &choice)
{
    RegistrationResult result;
    // The refusal is also added to messages. The lambda returns result by value, so every failure
    // path can return it at once.
    const auto refuse = [&result](const QString &why) {
        result.refusal = why;
        result.messages.append(why);
        return result;
    };
    const QVector<int> rows = Registration::rows(in);
    // Fewer than two rows is not a refusal: the result carries only a message, and the images stay
    // as they were.
    if (rows.size() < 2) {
        result.messages.append(QCoreApplication::translate(
            "Registration", "Registration: fewer than two rows with images take part; nothing was moved."));
        return result;
    }
    // The choice's row is 1-based; 0 or less means choose the row farthest from the edge energy.
    const int reference = choice.referenceRow > 0 ? choice.referenceRow - 1 : defaultReference(in, rows);
    if (!rows.contains(reference))
        return refuse(QCoreApplication::translate(
                          "Registration", "Registration: the reference row %1 has no image or does not take part.")
                          .arg(reference + 1));
    const A2DData &grid = *in.rows[reference].image;
    for (int i : rows) {
        const A2DData &d = *in.rows[i].image;
        const qint64 n = qint64(d.nx) * d.ny;
        if (d.nx != grid.nx || d.ny != grid.ny)
            return refuse(
                QCoreApplication::translate(
                    "Registration", "Registration: the image of row %1 is %2 x %3 pixels, that of row %4 %5 x %6.")
                    .arg(i + 1)
                    .arg(d.nx)
                    .arg(d.ny)
                    .arg(reference + 1)
                    .arg(grid.nx)
                    .arg(grid.ny));
        // Each image needs exactly one value per pixel, from its plane or its records, because the
        // corner reads and frame reads below index by nx * ny.
        if (n <= 0 || (d.hasPlane() ? d.planeSize() : qint64(d.pixels.size())) != n)
            return refuse(
                QCoreApplication::translate("Registration",
                                            "Registration: the image of row %1 has not a value for each of its pixels.")
                    .arg(i + 1));
    }
    result.nx = grid.nx;
    result.ny = grid.ny;
    result.referenceRow = reference + 1;
    // Plane images carry their own axis step and unit.
    if (grid.hasPlane()) {
        result.xStep = grid.xAxis.step;
        result.yStep = grid.yAxis.step;
        result.xUnit = grid.xAxis.unit;
        result.yUnit = grid.yAxis.unit;
    } else {
        // The records' pitch from the corners, read as the map's geometry reads a 2 x 2
        // map, with the units of the axis comments.
        QVector<MapPoint> corners;
        for (qint64 k :
             {qint64(0), qint64(grid.nx) - 1, qint64(grid.ny - 1) * grid.nx, qint64(grid.ny) * grid.nx - 1}) {
            MapPoint p;
            p.x = grid.pixels[int(k)].x;
            p.y = grid.pixels[int(k)].y;
            corners.append(p);
        }
        const MapGeometry g = MapGeometry::of(grid.comments, corners, 2, 2);
        // The 2 x 2 geometry's step spans the whole map, so dividing by nx - 1 gives one pixel's
        // pitch. A single column or row gives 1. Example: corner x of 0 and 10 with nx = 11 give a
        // pitch of 1.
        result.xStep = grid.nx > 1 ? g.x.step / (grid.nx - 1) : 1;
        result.yStep = grid.ny > 1 ? g.y.step / (grid.ny - 1) : 1;
        result.xUnit = g.x.unit;
        result.yUnit = g.y.unit;
    }

    // One shift per row that takes part, indexed like rows. A row with no given shift keeps a
    // default-constructed FrameShift.
    QVector<FrameShift> shifts(rows.size());
    // Given shifts skip ShiftFinder, and found stays false.
    if (!choice.shifts.isEmpty()) {
        for (const RegistrationChoice::RowShift &s : choice.shifts) {
            const int k = rows.indexOf(s.row - 1);
            if (k < 0)
                return refuse(
                    QCoreApplication::translate(
                        "Registration",
                        "Registration: a shift is given for row %1, which has no image or does not take part.")
                        .arg(s.row));
            shifts[k] = s.shift;
        }
    } else {
        result.found = true;
        // Record images are read into absorbances once; planes are read where they are.
        std::vector<std::vector<double>> absorbances;
        std::vector<ShiftFinder::Frame> frames;
        try {
            // The outer vector is sized before any frame points into it, so later allocations
            // never move the buffers that the frames' values refer to.
            absorbances.resize(size_t(rows.size()));
            for (int k = 0; k < rows.size(); ++k) {
                const A2DData &d = *in.rows[rows[k]].image;
                ShiftFinder::Frame f;
                f.nx = d.nx;
                f.ny = d.ny;
                // A double plane is used first, then a float plane, and only then the records
                // converted through absorbanceOf.
                if (!d.plane.empty()) {
                    f.values = d.plane.constData();
                } else if (!d.plane32.empty()) {
                    f.values32 = d.plane32.constData();
                } else {
                    std::vector<double> &a = absorbances[size_t(k)];
                    a.resize(size_t(d.pixels.size()));
                    for (size_t j = 0; j < a.size(); ++j)
                        a[j] = A2DData::absorbanceOf(d.pixels[int(j)]);
                    f.values = a.data();
                }
                frames.push_back(f);
            }
        } catch (const std::bad_alloc &) {
            return refuse(
                QCoreApplication::translate("Registration", "The frames cannot be registered: not enough memory."));
        }
        QString error;
        // The reference is passed as its position in rows, not as its row number.
        if (!ShiftFinder::find(frames, rows.indexOf(reference), choice.method, choice.region, shifts, &error))
            return refuse(error);
    }

    // The common view is the part of the grid that every shifted frame still covers.
    result.view = FrameResample::commonView(grid.nx, grid.ny, shifts, choice.interpolation);
    if (result.view.pixels() == 0)
        return refuse(QCoreApplication::translate(
            "Registration", "Registration: with these shifts no pixel stays in view in every frame."));
    // Every frame is resampled into this separate list first, so a failure refuses without
    // changing any image in in.
    std::vector<std::shared_ptr<const A2DData>> moved(size_t(rows.size()));
    for (int k = 0; k < rows.size(); ++k) {
        moved[size_t(k)] =
            FrameResample::apply(*in.rows[rows[k]].image, grid, shifts[k], choice.interpolation, result.view);
        // An empty pointer from apply is reported as a lack of memory.
        if (!moved[size_t(k)])
            return refuse(
                QCoreApplication::translate("Registration", "The frames cannot be registered: not enough memory."));
    }
    // Only after every resample has succeeded are the images replaced and the 1-based shifts
    // recorded.
    for (int k = 0; k < rows.size(); ++k) {
        in.rows[rows[k]].image = moved[size_t(k)];
        result.shifts.append({rows[k] + 1, shifts[k]});
    }
    QStringList parts;
    for (const RegistrationChoice::RowShift &s : qAsConst(result.shifts))
        parts.append(QCoreApplication::translate("Registration", "row %1: dx = %2, dy = %3")
                         .arg(s.row)
                         .arg(QString::number(s.shift.dx, 'f', 3), QString::number(s.shift.dy, 'f', 3)));
    result.messages.append(
        (result.found
             ? QCoreApplication::translate("Registration", "Registration against row %1, shifts found (pixels): %2.")
             : QCoreApplication::translate("Registration", "Registration against row %1, shifts given (pixels): %2."))
            .arg(result.referenceRow)
            .arg(parts.join(", ")));
    result.messages.append(
        QCoreApplication::translate("Registration",
                                    "Registration: %1 of %2 pixels stay in view in every frame; the others are masked.")
            .arg(result.view.pixels())
            .arg(qint64(result.nx) * result.ny));
    return result;
}

bool Registration::writeHdf5(qint64 file, const RegistrationChoice &choice, const RegistrationResult &result)
{
    using Hdf5Handle::Handle;
    // Creating the group fails if the file already holds a "registration" group, and the function
    // then returns false.
    Handle group(H5Gcreate2(hid_t(file), "registration", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
    if (!group)
        return false;
    // Rows are stored as doubles, so all three datasets go through the same writer below.
    std::vector<double> row, dx, dy;
    for (const RegistrationChoice::RowShift &s : result.shifts) {
        row.push_back(s.row);
        dx.push_back(s.shift.dx);
        dy.push_back(s.shift.dy);
    }
    const auto dataset = [&group](const char *name, const std::vector<double> &values, const char *units) {
        const hsize_t dims[1] = {hsize_t(values.size())};
        Handle space(H5Screate_simple(1, dims, nullptr), H5Sclose);
        Handle d(H5Dcreate2(group.get(), name, H5T_IEEE_F64LE, space.get(), H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT),
                 H5Dclose);
        // An empty list gives a zero-length dataset with no H5Dwrite; a units attribute is written
        // only when units is given.
        return d &&
               (values.empty() ||
                H5Dwrite(d.get(), H5T_NATIVE_DOUBLE, H5S_ALL, H5S_ALL, H5P_DEFAULT, values.data()) >= 0) &&
               (!units || Hdf5Handle::writeStringAttribute(d.get(), "units", units));
    };
    const FrameResample::View &v = result.view;
    // The && chain stops at the first failed write, leaving a partly written group. The view goes
    // in as "x0 y0 x1 y1" separated by spaces.
    return dataset("row", row, nullptr) && dataset("dx", dx, "pixels") && dataset("dy", dy, "pixels") &&
           Hdf5Handle::writeStringAttribute(group.get(), "method",
                                            RegistrationChoice::methodKeys().at(int(choice.method))) &&
           Hdf5Handle::writeStringAttribute(group.get(), "interpolation",
                                            RegistrationChoice::interpolationKeys().at(int(choice.interpolation))) &&
           Hdf5Handle::writeStringAttribute(group.get(), "reference_row", QString::number(result.referenceRow)) &&
           Hdf5Handle::writeStringAttribute(group.get(), "shifts", result.found ? "found" : "given") &&
           Hdf5Handle::writeStringAttribute(group.get(), "view",
                                            QString("%1 %2 %3 %4").arg(v.x0).arg(v.y0).arg(v.x1).arg(v.y1));
}
