/*
 * Reads a batch job written as JSON into a BatchJob, checks the files the job names, splits a
 * series into one job per sample, opens the job's image stack and writes a job back to JSON.
 * Reader walks the parsed document section by section. It stops at the first fault and puts its
 * place and the expected form into a Failure; the read functions below all share one Reader, and
 * their order matters because later checks look at sections read earlier. load() runs parse() and
 * then checkFiles(); a series instead checks its files per sample through forSample(). Writer and
 * toJson() mirror the reader and write only what the job gives.
 */
#include "batchjob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>

#include <cmath>

#include "a2ddata.h"
#include "axafsdata.h"
#include "analysis.h"
#include "hdf5stack.h"
#include "inputfile.h"
#include "jsontypename.h"
#include "mapresults.h"
#include "resultset.h"
#include "tiffstack.h"
#include "zendrelversion.h"

namespace {

// The most bins the panel's histograms lay out.
constexpr double kMaxBoxes = 1000000;

// Walks the job's JSON, each value with its place ("rows[3].energy (row 4)"), and stops at
// the first fault: the place and what was expected land in failure.
class Reader
{
public:
    // failure is held by reference, so the caller's Failure must outlive the Reader; baseDir is
    // the folder that relative paths in the job are resolved against.
    Reader(const QString &baseDir, BatchJob::Failure &failure) : baseDir(baseDir), failure(failure) {}

    // Always returns false, so a reader can write "return r.fail(...)". It overwrites any earlier
    // failure with the code BadJob.
    bool fail(const QString &where, const QString &what)
    {
        failure.code = BatchJob::BadJob;
        failure.where = where;
        failure.what = what;
        return false;
    }

    // The message names the type of the value found, as jsonTypeName gives it, after the expected
    // form, so the user sees both what was wanted and what was there.
    bool expect(const QString &where, const QJsonValue &v, const QString &expected)
    {
        return fail(where, QString("expected %1, found %2").arg(expected, jsonTypeName(v)));
    }

    // Every key must be one of the allowed ones; "comment" (a text) is allowed anywhere.
    bool keys(const QString &where, const QJsonObject &o, const QStringList &allowed)
    {
        // The loop goes through every key in the order QJsonObject iterates them, so the first bad
        // key in that order is the one reported.
        for (auto it = o.begin(); it != o.end(); ++it) {
            // The place is the dotted path of the key: where "stack" with key "file" gives
            // "stack.file", and an empty where (the top level) gives just "file".
            const QString place = join(where, it.key());
            // "comment" is accepted in every object whether or not the allowed list names it, but
            // it must be a string.
            if (it.key() == "comment") {
                if (!it.value().isString())
                    return expect(place, it.value(), "a text");
                continue;
            }
            // An unknown key either ends the read or, in a later format, is only recorded, and the
            // loop goes on to collect the rest.
            if (!allowed.contains(it.key()) && !unknownKey(place, allowed))
                return false;
        }
        return true;
    }

    // A key this version does not know: a fault, or, in a job of a later format, one more
    // key for the refusal that names them all.
    bool unknownKey(const QString &place, const QStringList &allowed)
    {
        // laterFormat is set by parse from the job's "format" before any keys are checked, so the
        // same key is either a fault or a note depending on the format.
        if (!laterFormat)
            return fail(place, QString("unknown key (known here: %1)").arg(allowed.join(", ")));
        // The places gather here; parse refuses the job once at the end with all of them listed,
        // instead of stopping at the first.
        unknown.append(place);
        return true;
    }

    // On success o receives the object; on any other type the failure says "an object" was
    // expected.
    bool object(const QString &where, const QJsonValue &v, QJsonObject &o)
    {
        if (!v.isObject())
            return expect(where, v, "an object");
        o = v.toObject();
        return true;
    }

    // An absent value is no fault: n keeps given == false and its default value. Any value that is
    // present must be a finite JSON number.
    bool number(const QString &where, const QJsonValue &v, BatchJob::Number &n)
    {
        if (v.isUndefined())
            return true;
        if (!v.isDouble() || !std::isfinite(v.toDouble()))
            return expect(where, v, "a number");
        n.given = true;
        n.value = v.toDouble();
        return true;
    }

    // An absent value leaves b as it was, so the field keeps the default its struct gives it.
    bool boolean(const QString &where, const QJsonValue &v, bool &b)
    {
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return expect(where, v, "true or false");
        b = v.toBool();
        return true;
    }

    // given is set only after boolean() has accepted a value, so an absent key leaves the Switch
    // entirely untouched.
    bool flag(const QString &where, const QJsonValue &v, BatchJob::Switch &s)
    {
        if (v.isUndefined())
            return true;
        if (!boolean(where, v, s.value))
            return false;
        s.given = true;
        return true;
    }

    // One of the given words; index receives its position.
    bool choice(const QString &where, const QJsonValue &v, const QStringList &words, int &index)
    {
        // The match is exact and case-sensitive, and index is the word's position in words: "keV"
        // in {"eV", "keV"} gives 1. Callers rely on that position matching an enum's order.
        if (!v.isString())
            return expect(where, v, "one of " + words.join(", "));
        index = words.indexOf(v.toString());
        if (index < 0)
            return fail(where, QString("\"%1\" is none of %2").arg(v.toString(), words.join(", ")));
        return true;
    }

    // A file path, made absolute from the job's folder.
    bool path(const QString &where, const QJsonValue &v, QString &p)
    {
        // An absent path leaves p empty, which the callers treat as "not given"; an empty string
        // is refused so that it cannot be mistaken for that.
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return expect(where, v, "a file path");
        if (v.toString().isEmpty())
            return fail(where, "expected a file path, found an empty text");
        // Relative paths are taken from the job's folder and then cleaned: baseDir "/data/job"
        // with "../spectra/a.dat" gives "/data/spectra/a.dat". An absolute path passes through
        // unchanged apart from the cleaning.
        p = QDir::cleanPath(QDir(baseDir).absoluteFilePath(v.toString()));
        return true;
    }

    // Joins a place and a key with a dot, except at the top level, where the place is empty.
    static QString join(const QString &where, const QString &key) { return where.isEmpty() ? key : where + "." + key; }

    QString baseDir;
    BatchJob::Failure &failure;
    // True when the job declares a format newer than kFormatVersion; it turns unknown keys into
    // entries of unknown.
    bool laterFormat = false;
    // The places of unknown keys in a later-format job, reported together by parse.
    QStringList unknown;
};

// An absent histogram leaves all three numbers un-given. "from" and "to" are only checked to be
// finite numbers, not compared with each other.
bool readHistogram(Reader &r, const QString &where, const QJsonValue &v, BatchJob::Histogram &h)
{
    if (v.isUndefined())
        return true;
    QJsonObject o;
    if (!r.object(where, v, o) || !r.keys(where, o, {"from", "to", "boxes"}))
        return false;
    if (!r.number(where + ".from", o.value("from"), h.from) || !r.number(where + ".to", o.value("to"), h.to) ||
        !r.number(where + ".boxes", o.value("boxes"), h.boxes))
        return false;
    const double boxes = h.boxes.value;
    // boxes is checked only when given, and must be a whole number from 2 to kMaxBoxes: 50 passes,
    // while 2.5, 1 and 2000000 are refused.
    if (h.boxes.given && (boxes != std::floor(boxes) || boxes < 2 || boxes > kMaxBoxes))
        return r.fail(where + ".boxes", QString("expected a whole number from 2 to %1").arg(kMaxBoxes, 0, 'f', 0));
    return true;
}

// Without a "rows" key, rowsGiven stays false and the job keeps its default rows.
bool readRows(Reader &r, const QJsonValue &v, BatchJob &job)
{
    if (v.isUndefined())
        return true;
    if (!v.isArray())
        return r.expect("rows", v, "a list of rows");
    const QJsonArray list = v.toArray();
    // A list longer than kRowCount is refused before any row is read, with both counts in the
    // message.
    if (list.size() > BatchJob::kRowCount)
        return r.fail("rows", QString("at most %1 rows, found %2").arg(BatchJob::kRowCount).arg(list.size()));
    // Set as soon as the list is accepted, so an empty list still counts as rows given.
    job.rowsGiven = true;
    for (int i = 0; i < list.size(); ++i) {
        // For i = 2, where is "rows[2] (row 3)". place fills only %1 and %2, leaving "rows[2].%3
        // (row 3)"; a later arg(key) turns it into "rows[2].energy (row 3)".
        const QString where = QString("rows[%1] (row %2)").arg(i).arg(i + 1);
        const QString place = QString("rows[%1].%3 (row %2)").arg(i).arg(i + 1);
        QJsonObject o;
        if (!r.object(where, list[i], o))
            return false;
        // The keys are checked here rather than by Reader::keys so that each place carries the
        // row-number suffix of place.
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() == "comment" && it.value().isString())
                continue;
            if (it.key() == "comment")
                return r.expect(place.arg(it.key()), it.value(), "a text");
            const QStringList known{"energy", "use", "tRatio", "vPoint", "image"};
            if (!known.contains(it.key()) && !r.unknownKey(place.arg(it.key()), known))
                return false;
        }
        // The fields are read in this order, so when several are wrong the one reported is the
        // first in this order.
        BatchJob::Row row;
        if (!r.number(place.arg("energy"), o.value("energy"), row.energy) ||
            !r.boolean(place.arg("use"), o.value("use"), row.use) ||
            !r.boolean(place.arg("tRatio"), o.value("tRatio"), row.tRatio) ||
            !r.boolean(place.arg("vPoint"), o.value("vPoint"), row.vPoint) ||
            !r.path(place.arg("image"), o.value("image"), row.image))
            return false;
        job.rows.append(row);
    }
    return true;
}

// A missing "conditions" section leaves every condition un-given.
bool readConditions(Reader &r, const QJsonValue &v, BatchJob &job)
{
    if (v.isUndefined())
        return true;
    QJsonObject o;
    if (!r.object("conditions", v, o) ||
        !r.keys("conditions", o, {"tRatioType", "useVicForReferences", "useVicForTarget", "vicLine", "background"}))
        return false;
    int index = 0;
    if (o.contains("tRatioType")) {
        // The position of each word becomes the TRatioType value, so this list, the enum and the
        // list toJson writes must all keep the same order.
        if (!r.choice("conditions.tRatioType", o.value("tRatioType"),
                      {"sumBySum", "mean", "leastSquares", "leastSquaresNB", "victoreen"}, index))
            return false;
        job.tRatioTypeGiven = true;
        job.tRatioType = BatchJob::TRatioType(index);
    }
    if (!r.flag("conditions.useVicForReferences", o.value("useVicForReferences"), job.vicReferences) ||
        !r.flag("conditions.useVicForTarget", o.value("useVicForTarget"), job.vicTarget))
        return false;
    if (o.contains("vicLine")) {
        if (!r.choice("conditions.vicLine", o.value("vicLine"), {"vic1", "vic2"}, index))
            return false;
        // vicLine1 is a Switch given as {given, value}: "vic1" gives {true, true} and "vic2" gives
        // {true, false}.
        job.vicLine1 = {true, index == 0};
    }
    if (o.contains("background")) {
        if (!r.choice("conditions.background", o.value("background"), {"exact", "leastSquares"}, index))
            return false;
        // "exact" sets backgroundExact true, "leastSquares" sets it false; either marks the choice
        // as given.
        job.backgroundExact = {true, index == 0};
    }
    return true;
}

// The image stack and the exported result files: the keys "stack" and "export".
bool readTexts(Reader &r, const QString &where, const QJsonValue &v, QStringList &texts, bool paths)
{
    // An absent list is fine, but a list that is present must hold at least one entry. paths
    // selects whether the entries are file paths resolved by Reader::path or dataset names kept as
    // written.
    if (v.isUndefined())
        return true;
    if (!v.isArray() || v.toArray().isEmpty())
        return r.expect(where, v, paths ? "a list of file paths" : "a list of texts");
    const QJsonArray list = v.toArray();
    for (int i = 0; i < list.size(); ++i) {
        const QString place = QString("%1[%2]").arg(where).arg(i);
        QString text;
        if (paths && !r.path(place, list[i], text))
            return false;
        if (!paths) {
            // Dataset names are not paths: they are kept as they stand and must be non-empty
            // strings.
            if (!list[i].isString() || list[i].toString().isEmpty())
                return r.expect(place, list[i], "a dataset path");
            text = list[i].toString();
        }
        texts.append(text);
    }
    return true;
}

// With whole set, the entries are frame indices: whole numbers from 0 to 1e9. 3 passes, while -1
// and 2.5 are refused with the frame-number message.
bool readNumbers(Reader &r, const QString &where, const QJsonValue &v, QVector<double> &numbers, bool whole)
{
    if (v.isUndefined())
        return true;
    if (!v.isArray() || v.toArray().isEmpty())
        return r.expect(where, v, "a list of numbers");
    const QJsonArray list = v.toArray();
    for (int i = 0; i < list.size(); ++i) {
        BatchJob::Number n;
        const QString place = QString("%1[%2]").arg(where).arg(i);
        if (!r.number(place, list[i], n))
            return false;
        // number() treats an undefined value as absent, so an array element it would let through
        // unset is refused here as a missing number.
        if (!n.given)
            return r.expect(place, list[i], "a number");
        if (whole && (n.value != std::floor(n.value) || n.value < 0 || n.value > 1e9))
            return r.fail(place, "expected a frame number (0 for the first frame)");
        numbers.append(n.value);
    }
    return true;
}

// A dataset name is taken as written and is not resolved against the job's folder.
bool readDataset(Reader &r, const QString &where, const QJsonValue &v, QString &dataset)
{
    if (v.isUndefined())
        return true;
    if (!v.isString() || v.toString().isEmpty())
        return r.expect(where, v, "a dataset path");
    dataset = v.toString();
    return true;
}

// Must run after readRows, because the stack check below refuses rows that carry their own images.
bool readStackAndExport(Reader &r, const QJsonObject &top, BatchJob &job)
{
    QJsonObject o;
    if (top.contains("stack")) {
        BatchJob::Stack &s = job.stack;
        if (!r.object("stack", top.value("stack"), o) ||
            !r.keys("stack", o,
                    {"file", "data", "frameDatasets", "flat", "dark", "energyDataset", "xDataset", "yDataset",
                     "samples", "flats", "darks", "energies", "energyFile", "unit", "frames", "nearest",
                     "externalFiles"}))
            return false;
        // given is set once the object and its keys pass, before its values are read.
        s.given = true;
        QVector<double> frames;
        if (!r.path("stack.file", o.value("file"), s.file) || !readDataset(r, "stack.data", o.value("data"), s.data) ||
            !readTexts(r, "stack.frameDatasets", o.value("frameDatasets"), s.frameDatasets, false) ||
            !readDataset(r, "stack.flat", o.value("flat"), s.flat) ||
            !readDataset(r, "stack.dark", o.value("dark"), s.dark) ||
            !readDataset(r, "stack.energyDataset", o.value("energyDataset"), s.energyDataset) ||
            !readDataset(r, "stack.xDataset", o.value("xDataset"), s.xDataset) ||
            !readDataset(r, "stack.yDataset", o.value("yDataset"), s.yDataset) ||
            !readTexts(r, "stack.samples", o.value("samples"), s.samples, true) ||
            !readTexts(r, "stack.flats", o.value("flats"), s.flats, true) ||
            !readTexts(r, "stack.darks", o.value("darks"), s.darks, true) ||
            !readNumbers(r, "stack.energies", o.value("energies"), s.energies, false) ||
            !r.path("stack.energyFile", o.value("energyFile"), s.energyFile) ||
            !readNumbers(r, "stack.frames", o.value("frames"), frames, true) ||
            !readNumbers(r, "stack.nearest", o.value("nearest"), s.nearest, false) ||
            !readTexts(r, "stack.externalFiles", o.value("externalFiles"), s.externalFiles, true))
            return false;
        // readNumbers has already checked that each frame is a whole number no larger than 1e9, so
        // the conversion to int is exact.
        for (double f : frames)
            s.frames.append(int(f));
        // When "unit" is absent, s.unit keeps its default.
        int unit = 0;
        if (o.contains("unit")) {
            if (!r.choice("stack.unit", o.value("unit"), {"eV", "keV"}, unit))
                return false;
            s.unit = unit == 0 ? EnergyUnit::ElectronVolt : EnergyUnit::KiloElectronVolt;
        }
        // Exactly one source must be named: a single "file", or TIFF "samples". Both empty and
        // both given are refused.
        if (s.file.isEmpty() == s.samples.isEmpty())
            return r.fail("stack",
                          "name either a \"file\" (HDF5 or multi-page TIFF) or TIFF \"samples\" and \"flats\"");
        // Each TIFF sample needs its own flat-field image; darks are optional but, when given,
        // must also match the samples one to one.
        if (!s.samples.isEmpty() && s.flats.size() != s.samples.size())
            return r.fail("stack.flats",
                          QString("expected %1 flat-field images, one per sample").arg(s.samples.size()));
        if (!s.darks.isEmpty() && s.darks.size() != s.samples.size())
            return r.fail("stack.darks", QString("expected %1 dark images, one per sample").arg(s.samples.size()));
        if (!s.samples.isEmpty() && !s.externalFiles.isEmpty())
            return r.fail("stack.externalFiles", "goes with an HDF5 \"file\"");
        if (s.samples.isEmpty() && (!s.flats.isEmpty() || !s.darks.isEmpty()))
            return r.fail("stack", "\"flats\" and \"darks\" go with TIFF \"samples\"");
        if (!s.data.isEmpty() && !s.frameDatasets.isEmpty())
            return r.fail("stack", "name the stack by \"data\" or by \"frameDatasets\", not both");
        if (!s.energies.isEmpty() && !s.energyFile.isEmpty())
            return r.fail("stack", "give the energies by \"energies\" or by \"energyFile\", not both");
        if (!s.frames.isEmpty() && !s.nearest.isEmpty())
            return r.fail("stack", "choose the frames by \"frames\" or by \"nearest\", not both");
        // At most one frame per row. The place named is whichever of the two lists is in use,
        // since both cannot be given at once.
        if (s.frames.size() > BatchJob::kRowCount || s.nearest.size() > BatchJob::kRowCount)
            return r.fail(s.frames.isEmpty() ? "stack.nearest" : "stack.frames",
                          QString("at most %1 frames, one per row").arg(BatchJob::kRowCount));
        // Rows are given their images from the stack, so a row that names its own image conflicts
        // with a stack.
        for (const BatchJob::Row &row : qAsConst(job.rows))
            if (!row.image.isEmpty())
                return r.fail("stack", "the rows take their images from the stack; give no \"image\" in \"rows\"");
    }
    if (top.contains("export")) {
        // The export paths are resolved like any other path. An export object with neither file is
        // refused below.
        if (!r.object("export", top.value("export"), o) || !r.keys("export", o, {"hdf5", "tiff", "precision"}) ||
            !r.path("export.hdf5", o.value("hdf5"), job.exports.hdf5) ||
            !r.path("export.tiff", o.value("tiff"), job.exports.tiff))
            return false;
        int precision = 0;
        if (o.contains("precision")) {
            if (!r.choice("export.precision", o.value("precision"), {"float32", "float64"}, precision))
                return false;
            // "float64" is word 1; "float32" leaves float64 false.
            job.exports.float64 = precision == 1;
        }
        if (!job.exports.given())
            return r.fail("export", "name an \"hdf5\" or a \"tiff\" file");
    }
    return true;
}

// The energy scale and the uncertainties: "shifts", "alignEdges", "counting" and
// "lcfFitShift" (docs/batch.md).
bool readShiftsAndNoise(Reader &r, const QJsonObject &top, BatchJob &job)
{
    // The position of a name here indexes job.shifts and is the value stored in alignSpectrum and
    // alignReference; toJson writes the same four names in the same order.
    const QStringList spectra = {"reference1", "reference2", "target", "blank"};
    QJsonObject o;
    if (top.contains("shifts")) {
        // The shifts section takes the four spectra plus "images", the shift of the images.
        if (!r.object("shifts", top.value("shifts"), o) || !r.keys("shifts", o, spectra + QStringList{"images"}))
            return false;
        for (int k = 0; k < spectra.size(); ++k)
            if (!r.number("shifts." + spectra[k], o.value(spectra[k]), job.shifts[k]))
                return false;
        if (!r.number("shifts.images", o.value("images"), job.imageShift))
            return false;
    }
    if (top.contains("alignEdges")) {
        if (!r.object("alignEdges", top.value("alignEdges"), o) ||
            !r.keys("alignEdges", o, {"spectrum", "reference", "criterion", "from", "to"}))
            return false;
        // alignGiven is set before the details are checked, since the section's presence alone
        // asks for an alignment.
        job.alignGiven = true;
        int index = 0;
        if (o.contains("spectrum") && !r.choice("alignEdges.spectrum", o.value("spectrum"), spectra, job.alignSpectrum))
            return false;
        if (o.contains("reference") &&
            !r.choice("alignEdges.reference", o.value("reference"), spectra, job.alignReference))
            return false;
        // The two indices are compared whether or not they were given, so the defaults take part
        // in this check too.
        if (job.alignSpectrum == job.alignReference)
            return r.fail("alignEdges.reference", "the reference must be another spectrum than the one aligned");
        if (o.contains("criterion")) {
            if (!r.choice("alignEdges.criterion", o.value("criterion"), {"normalizedSpectra", "firstDerivatives"},
                          index))
                return false;
            // "firstDerivatives" (word 1) sets the criterion to derivatives; "normalizedSpectra"
            // sets it to false, and either marks it as given.
            job.alignDerivatives = {true, index == 1};
        }
        if (!r.number("alignEdges.from", o.value("from"), job.alignFrom) ||
            !r.number("alignEdges.to", o.value("to"), job.alignTo))
            return false;
        // No pair by default: the target, a mixture, has another edge shape than a pure
        // reference, and two references of different valence differ by their chemical shift.
        if (!o.contains("spectrum") || !o.contains("reference"))
            return r.fail("alignEdges", "name the spectrum to move and the one to align it onto (\"spectrum\" and "
                                        "\"reference\"): like onto like");
    }
    if (top.contains("counting")) {
        if (!r.object("counting", top.value("counting"), o) || !r.keys("counting", o, {"counts", "gain"}) ||
            !r.flag("counting.counts", o.value("counts"), job.counting) ||
            !r.number("counting.gain", o.value("gain"), job.gain))
            return false;
        // The test !(gain > 0) refuses 0, negative gains and anything that fails the comparison.
        if (job.gain.given && !(job.gain.value > 0))
            return r.fail("counting.gain", "expected a number above 0 (counts per unit of intensity)");
    }
    // lcfFitShift is a top-level flag; when absent it stays un-given.
    return r.flag("lcfFitShift", top.value("lcfFitShift"), job.lcfFitShift);
}

// The map picture's settings and how the window saves its plots: "picture" and "plots".
bool readPictureAndPlots(Reader &r, const QJsonObject &top, BatchJob &job)
{
    QJsonObject o;
    PictureChoice &p = job.picture;
    if (top.contains("picture")) {
        if (!r.object("picture", top.value("picture"), o) ||
            !r.keys("picture", o, {"show", "colours", "centre", "ranges", "mask"}))
            return false;
        // The position of each key is a MapQuantity value and also the index into modes and
        // ranges, so all three share one order.
        const QStringList &quantities = PictureChoice::quantityKeys();
        int index = 0;
        if (o.contains("show")) {
            if (!r.choice("picture.show", o.value("show"), quantities, index))
                return false;
            p.quantity = MapQuantity(index);
        }
        if (o.contains("colours")) {
            QStringList kinds;
            // The words are built from ColorMap::key for each Kind 0 to kKinds - 1, so the index
            // choice() returns converts straight back to a Kind.
            for (int k = 0; k < ColorMap::kKinds; ++k)
                kinds.append(ColorMap::key(ColorMap::Kind(k)));
            if (!r.choice("picture.colours", o.value("colours"), kinds, index))
                return false;
            p.colours = ColorMap::Kind(index);
        }
        // centre is overwritten only when "centre" is given; otherwise the picture keeps its own
        // value.
        BatchJob::Number n;
        if (!r.number("picture.centre", o.value("centre"), n))
            return false;
        if (n.given)
            p.centre = n.value;
        if (o.contains("ranges")) {
            QJsonObject ranges;
            if (!r.object("picture.ranges", o.value("ranges"), ranges) || !r.keys("picture.ranges", ranges, quantities))
                return false;
            for (int q = 0; q < quantities.size(); ++q) {
                const QString where = "picture.ranges." + quantities[q];
                const QJsonValue v = ranges.value(quantities[q]);
                if (v.isUndefined())
                    continue;
                // Only the exact string "auto" selects automatic ranging; any other value must be
                // a pair of numbers.
                if (v == QJsonValue("auto")) {
                    p.modes[q] = PictureChoice::RangeMode::Auto;
                    continue;
                }
                const QJsonArray pair = v.toArray();
                const MapRange range{pair.at(0).toDouble(std::nan("")), pair.at(1).toDouble(std::nan(""))};
                if (!v.isArray() || pair.size() != 2 || !range.valid())
                    return r.expect(where, v, "\"auto\" or a list of two numbers, the lower first");
                p.modes[q] = PictureChoice::RangeMode::Typed;
                p.ranges[q] = range;
            }
        }
        // Thresholds given in the mask replace the picture's values; absent ones leave them as
        // they are.
        if (o.contains("mask")) {
            QJsonObject mask;
            BatchJob::Number below, sigma;
            if (!r.object("picture.mask", o.value("mask"), mask) ||
                !r.keys("picture.mask", mask,
                        {"thicknessBelow", "valenceOutsideRange", "sigmaValenceAbove", "plots"}) ||
                !r.number("picture.mask.thicknessBelow", mask.value("thicknessBelow"), below) ||
                !r.boolean("picture.mask.valenceOutsideRange", mask.value("valenceOutsideRange"),
                           p.valenceOutsideRange) ||
                !r.number("picture.mask.sigmaValenceAbove", mask.value("sigmaValenceAbove"), sigma) ||
                !r.boolean("picture.mask.plots", mask.value("plots"), p.maskPlots))
                return false;
            if (below.given)
                p.thicknessBelow = below.value;
            if (sigma.given)
                p.sigmaValenceAbove = sigma.value;
        }
    }
    // The plot folder is kept in job.plotFolder, apart from the other plot choices held in
    // PlotChoice.
    if (top.contains("plots")) {
        PlotChoice &c = job.plots;
        if (!r.object("plots", top.value("plots"), o) ||
            !r.keys("plots", o, {"folder", "format", "width", "height", "dpi"}) ||
            !r.path("plots.folder", o.value("folder"), job.plotFolder))
            return false;
        int index = 0;
        if (o.contains("format")) {
            if (!r.choice("plots.format", o.value("format"), PlotChoice::formats(), index))
                return false;
            // The stored format is the word from PlotChoice::formats() itself, not its index.
            c.format = PlotChoice::formats().at(index);
        }
        // Accepts an absent value, or a whole number from low to high. For "width" with kMaxSide
        // as the limit, 640 passes and 640.5 is refused. A non-number reads as NaN, which fails
        // isDouble and the floor test.
        const auto whole = [&r, &o](const char *key, int low, int high, int &value) {
            const QJsonValue v = o.value(key);
            if (v.isUndefined())
                return true;
            const double d = v.toDouble(std::nan(""));
            if (!v.isDouble() || d != std::floor(d) || d < low || d > high)
                return r.expect(QString("plots.") + key, v, QString("a whole number from %1 to %2").arg(low).arg(high));
            value = int(d);
            return true;
        };
        if (!whole("width", 0, PlotChoice::kMaxSide, c.width) || !whole("height", 0, PlotChoice::kMaxSide, c.height) ||
            !whole("dpi", PlotChoice::kMinDpi, PlotChoice::kMaxDpi, c.dpi))
            return false;
        // Width and height go together: width 800 with no height (left at 0) is refused, and both
        // 0 means the plots keep their size on the screen.
        if ((c.width == 0) != (c.height == 0))
            return r.fail("plots", "give both width and height, or neither (the plots' size on the screen)");
    }
    return true;
}

// "run" is the one section that must be present, because a job without it has nothing to do.
bool readRun(Reader &r, const QJsonValue &v, BatchJob &job)
{
    if (v.isUndefined())
        return r.fail("run", "missing: say what to run (pointMethod, lcf, map, write)");
    QJsonObject o;
    if (!r.object("run", v, o) || !r.keys("run", o,
                                          {"pointMethod", "lcf", "map", "write", "overwrite", "mapTiff", "mapPicture",
                                           "lcfMap", "lcfMapFrom", "lcfMapTo", "lcfMapSlope"}))
        return false;
    // The LCF map options are read first because the checks that follow need job.stack and
    // job.registration, which parse reads before calling readRun.
    if (!r.boolean("run.lcfMap", o.value("lcfMap"), job.runLcfMap) ||
        !r.number("run.lcfMapFrom", o.value("lcfMapFrom"), job.lcfMapFrom) ||
        !r.number("run.lcfMapTo", o.value("lcfMapTo"), job.lcfMapTo) ||
        !r.flag("run.lcfMapSlope", o.value("lcfMapSlope"), job.lcfMapSlope))
        return false;
    if (job.runLcfMap && !job.stack.given)
        return r.fail("run.lcfMap", "needs a \"stack\": the LCF map fits every frame of an image stack");
    if (job.runLcfMap && job.registration.given)
        return r.fail("run.lcfMap", "cannot be combined with \"registration\": the LCF map fits every frame of the "
                                    "stack as stored, unregistered, and its pixels would not be the registered rows'");
    // Checked only when both ends are given; "from" must be strictly below "to", so equal ends are
    // refused.
    if (job.lcfMapFrom.given && job.lcfMapTo.given && job.lcfMapFrom.value >= job.lcfMapTo.value)
        return r.fail("run.lcfMapTo", "must be above run.lcfMapFrom");
    if (!r.boolean("run.pointMethod", o.value("pointMethod"), job.runPointMethod) ||
        !r.boolean("run.lcf", o.value("lcf"), job.runLcf) || !r.boolean("run.map", o.value("map"), job.runMap) ||
        !r.path("run.write", o.value("write"), job.writePath) ||
        !r.boolean("run.overwrite", o.value("overwrite"), job.overwrite) ||
        !r.path("run.mapTiff", o.value("mapTiff"), job.mapTiffPath) ||
        !r.path("run.mapPicture", o.value("mapPicture"), job.mapPicturePath))
        return false;
    // allResultFiles() includes the export files, which readStackAndExport has already read, so a
    // job that only exports is accepted.
    if (!job.runPointMethod && !job.runLcf && !job.runMap && !job.runLcfMap && job.allResultFiles().isEmpty())
        return r.fail("run", "nothing to run: set pointMethod, lcf or map to true, or name a file to write");
    return true;
}

// "format": the job format's version, a whole number from 1; a job without it is of format 1.
bool readFormat(Reader &r, const QJsonObject &top, int &format)
{
    // A job without "format" is given kFormatVersion, so laterFormat stays false and unknown keys
    // are faults.
    format = BatchJob::kFormatVersion;
    const QJsonValue v = top.value("format");
    if (v.isUndefined())
        return true;
    // Whole numbers from 1 to 1e6 are accepted; the upper bound keeps the later conversion to int
    // exact.
    if (!v.isDouble() || v.toDouble() != std::floor(v.toDouble()) || v.toDouble() < 1 || v.toDouble() > 1e6)
        return r.expect("format", v, "a whole number from 1");
    format = int(v.toDouble());
    // The version text of the program that wrote the job must be a string if present; it is not
    // used beyond this check.
    const QJsonValue program = top.value("zendrel");
    if (!program.isUndefined() && !program.isString())
        return r.expect("zendrel", program, "a text (the version of the program that wrote the job)");
    return true;
}

// "samples": a series; each sample names itself and gives its own files.
bool readSamples(Reader &r, const QJsonValue &v, BatchJob &job)
{
    // Without a "samples" key the job is a single run and job.samples stays empty.
    if (v.isUndefined())
        return true;
    if (!v.isArray())
        return r.expect("samples", v, "a list of samples");
    const QJsonArray list = v.toArray();
    // Names are compared exactly, so "S1" and "s1" are two different samples.
    QSet<QString> names;
    for (int i = 0; i < list.size(); ++i) {
        QString where = QString("samples[%1]").arg(i);
        QJsonObject o;
        if (!r.object(where, list[i], o))
            return false;
        BatchJob::Sample sample;
        const QJsonValue name = o.value("name");
        if (!name.isString())
            return r.expect(where + ".name", name, "the sample's name (a text)");
        // A name of blanks only is refused, but an accepted name is kept untrimmed.
        if (name.toString().trimmed().isEmpty())
            return r.fail(where + ".name", "expected the sample's name, found an empty text");
        sample.name = name.toString();
        if (names.contains(sample.name))
            return r.fail(where + ".name", QString("the name \"%1\" is given to two samples").arg(sample.name));
        names.insert(sample.name);
        where += QString(" (%1)").arg(sample.name);
        if (!r.keys(where, o, {"name", "target", "images", "pattern", "write"}) ||
            !r.path(where + ".target", o.value("target"), sample.target) ||
            !r.path(where + ".write", o.value("write"), sample.writePath))
            return false;
        // keys() above has already checked that a comment, if present, is a string.
        sample.comment = o.value("comment").toString();
        const QJsonValue images = o.value("images");
        const QJsonValue pattern = o.value("pattern");
        if (!images.isUndefined() && !pattern.isUndefined())
            return r.fail(where + ".pattern", "give the 2-D files either as \"images\" or as a \"pattern\", not both");
        if (!images.isUndefined()) {
            if (!images.isArray())
                return r.expect(where + ".images", images, "a list of file paths, row 1 first");
            const QJsonArray paths = images.toArray();
            // A sample gives from 1 to kRowCount images, one per row, in row order.
            if (paths.isEmpty() || paths.size() > BatchJob::kRowCount)
                return r.fail(
                    where + ".images",
                    QString("expected 1 to %1 file paths, found %2").arg(BatchJob::kRowCount).arg(paths.size()));
            for (int k = 0; k < paths.size(); ++k) {
                QString p;
                if (!r.path(QString("%1.images[%2]").arg(where).arg(k), paths[k], p))
                    return false;
                sample.images.append(p);
            }
        }
        if (!pattern.isUndefined()) {
            // A name filter on one folder inside the job's folder: the folders are named
            // plainly, so a pattern cannot reach elsewhere, and it is never given to a shell.
            if (!pattern.isString() || pattern.toString().isEmpty())
                return r.expect(where + ".pattern", pattern, "a file name pattern such as \"s1/row*.dat\"");
            sample.pattern = pattern.toString();
            const QStringList parts = sample.pattern.split('/');
            for (int k = 0; k < parts.size(); ++k)
                if (parts[k].isEmpty() || parts[k].startsWith('.') || parts[k].contains('\\') ||
                    (k + 1 < parts.size() && parts[k].contains(QRegularExpression("[*?\\[]"))))
                    return r.fail(where + ".pattern",
                                  "a pattern names files inside the job's folder: plain folder names, then a name "
                                  "with * or ? (no leading . or /, no \\)");
        }
        job.samples.append(sample);
    }
    // The check comes after the loop because the loop never runs on an empty list.
    if (list.isEmpty())
        return r.fail("samples", "expected at least one sample");
    return true;
}

// Line and column (both from 1) of a character offset in the job's text.
QString lineAndColumn(const QByteArray &text, int offset)
{
    const QByteArray before = text.left(offset);
    const int line = before.count('\n') + 1;
    const int column = offset - (before.lastIndexOf('\n') + 1) + 1;
    return QString("line %1, column %2").arg(line).arg(column);
}

// The first key that appears twice in one object of a text that QJsonDocument has
// accepted (its parser keeps the last of them silently), with the offset of its second
// appearance; an empty key when there is none. The text is known to be valid JSON, so
// a string followed by a colon is a key, and a key is decoded by the JSON parser itself.
QString repeatedKey(const QByteArray &text, int &offset)
{
    // A stack of key sets: an entry is pushed at each "{" or "[" and popped at the matching close,
    // so keys.last() is always the innermost open container.
    QVector<QSet<QString>> keys; // one set per open object or list (unused for a list)
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '{' || c == '[') {
            keys.append(QSet<QString>());
        } else if (c == '}' || c == ']') {
            keys.removeLast();
        } else if (c == '"') {
            const int start = i;
            // Steps to the closing quote, skipping the character after each backslash, so an
            // escaped quote does not end the string and brackets inside strings never reach the
            // stack.
            for (++i; text.at(i) != '"'; ++i)
                if (text.at(i) == '\\')
                    ++i;
            // A string followed, after optional JSON whitespace, by a colon is a key; any other
            // string is a value.
            int next = i + 1;
            while (next < text.size() && QByteArray(" \t\r\n").contains(text.at(next)))
                ++next;
            if (next < text.size() && text.at(next) == ':') {
                // The key is decoded by parsing it as a one-element array, so spellings that
                // differ only in escapes compare as the same key.
                const QString key =
                    QJsonDocument::fromJson("[" + text.mid(start, i + 1 - start) + "]").array().at(0).toString();
                // Only keys in the same object count as repeats; the same key in a sibling or
                // nested object starts a fresh set.
                if (keys.last().contains(key)) {
                    offset = start;
                    return key;
                }
                keys.last().insert(key);
            }
        }
    }
    return {};
}

// Like Reader::fail, but with the code InputFileProblem, for files that are named correctly but
// cannot be used.
bool fileProblem(BatchJob::Failure &failure, const QString &where, const QString &what)
{
    failure.code = BatchJob::InputFileProblem;
    failure.where = where;
    failure.what = what;
    return false;
}

// The file exists, is a file and can be opened for reading.
bool readable(BatchJob::Failure &failure, const QString &where, const QString &path)
{
    // The file must exist, must not be a folder, and must pass InputFile::refusal and open for
    // reading, in that order; the first step that fails is the one reported.
    const QFileInfo info(path);
    if (!info.exists())
        return fileProblem(failure, where, "no such file: " + path);
    if (info.isDir())
        return fileProblem(failure, where, "a folder, not a file: " + path);
    // Not opened when it is no regular file: a FIFO would block the open.
    const QString refusal = InputFile::refusal(path);
    if (!refusal.isEmpty())
        return fileProblem(failure, where, refusal);
    // The file is only test-opened; it is closed when the QFile goes out of scope.
    QFile file(path);
    QString error;
    if (!InputFile::open(file, path, QIODevice::ReadOnly, error))
        return fileProblem(failure, where, error);
    return true;
}

// The spectrum is read in full, so a file that opens but holds no spectrum is caught now rather
// than when the job runs.
bool spectrum(BatchJob::Failure &failure, const QString &where, const QString &path)
{
    if (!readable(failure, where, path))
        return false;
    AXafsData xafs;
    // A read that fails with a message (a number too long, a lattice spacing giving energies that
    // are not finite) reports that message; a read that fails without one falls through to the
    // test of valid.
    if (!xafs.readFile(path) && !xafs.readError.isEmpty())
        return fileProblem(failure, where, xafs.readError);
    if (!xafs.valid)
        return fileProblem(failure, where,
                           "not a XAFS spectrum file (no data lines after an \"Offset\" line): " + path);
    return true;
}

} // namespace

// Checks the path before opening it, so a missing file and a folder get their own messages.
bool BatchJob::load(const QString &path, BatchJob &job, Failure &failure)
{
    const QFileInfo info(path);
    if (!info.exists())
        return fileProblem(failure, QString(), "no such job file");
    if (!info.isFile())
        return fileProblem(failure, QString(), "the job is not a file");
    // Checked again on the opened file: a FIFO put in its place is refused, never waited on.
    QFile file;
    QString error;
    if (!InputFile::open(file, path, QIODevice::ReadOnly, error))
        return fileProblem(failure, QString(), "the job file cannot be read: " + error);
    const QByteArray text = file.readAll();
    // Relative paths in the job are resolved against the folder of the job file itself.
    if (!parse(text, QFileInfo(path).absolutePath(), job, failure))
        return false;
    // jobPath is set only after the parse succeeds.
    job.jobPath = path;
    // A series checks each sample's files as the sample runs, so one broken sample stops no other.
    return !job.samples.isEmpty() || job.checkFiles(failure);
}

// The job is reset first, so on failure it holds whatever was read up to the fault, never stale
// values from an earlier job.
bool BatchJob::parse(const QByteArray &text, const QString &baseDir, BatchJob &job, Failure &failure)
{
    job = BatchJob();
    Reader r(baseDir, failure);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    // The parser's byte offset is turned into a line and column so the user can find the error.
    if (error.error != QJsonParseError::NoError)
        return r.fail(lineAndColumn(text, error.offset), "not valid JSON: " + error.errorString());
    if (!doc.isObject())
        return r.fail(QString(), "the job must be a JSON object ({ ... })");
    // Checked only after QJsonDocument has accepted the text, which repeatedKey requires; the
    // parser itself would keep the last of two repeated keys without a word.
    int repeatedAt = 0;
    const QString repeated = repeatedKey(text, repeatedAt);
    if (!repeated.isEmpty())
        return r.fail(lineAndColumn(text, repeatedAt),
                      QString("the key \"%1\" is given twice in the same object; give it once").arg(repeated));
    const QJsonObject top = doc.object();
    int format = 0;
    if (!readFormat(r, top, format))
        return false;
    // Must be set before the top-level keys are checked, or unknown keys in a later format would
    // fail at once instead of being collected.
    r.laterFormat = format > kFormatVersion;
    if (!r.keys(QString(), top,
                {"format", "zendrel", "spectra", "valences", "edge", "rows", "conditions", "histograms", "shifts",
                 "alignEdges", "counting", "lcfFitShift", "stack", "export", "picture", "plots", "samples", "run",
                 "registration"}))
        return false;
    // baseDir is stored cleaned and absolute; Writer and forSample work from it.
    job.baseDir = QDir::cleanPath(QDir(baseDir).absolutePath());
    job.comment = top.value("comment").toString();

    QJsonObject o;
    if (top.contains("spectra")) {
        if (!r.object("spectra", top.value("spectra"), o) ||
            !r.keys("spectra", o, {"reference1", "reference2", "target", "blank", "displayOnly"}) ||
            !r.path("spectra.reference1", o.value("reference1"), job.reference1) ||
            !r.path("spectra.reference2", o.value("reference2"), job.reference2) ||
            !r.path("spectra.target", o.value("target"), job.target) ||
            !r.path("spectra.blank", o.value("blank"), job.blank))
            return false;
        const QJsonValue display = o.value("displayOnly");
        if (!display.isUndefined()) {
            if (!display.isArray())
                return r.expect("spectra.displayOnly", display, "a list of file paths");
            const QJsonArray list = display.toArray();
            for (int i = 0; i < list.size(); ++i) {
                QString p;
                if (!r.path(QString("spectra.displayOnly[%1]").arg(i), list[i], p))
                    return false;
                job.displayOnly.append(p);
            }
        }
    }
    if (top.contains("valences")) {
        if (!r.object("valences", top.value("valences"), o) || !r.keys("valences", o, {"reference1", "reference2"}) ||
            !r.number("valences.reference1", o.value("reference1"), job.valence1) ||
            !r.number("valences.reference2", o.value("reference2"), job.valence2))
            return false;
    }
    if (top.contains("edge")) {
        if (!r.object("edge", top.value("edge"), o) || !r.keys("edge", o, {"energy", "preEdgeEnd", "postEdgeStart"}) ||
            !r.number("edge.energy", o.value("energy"), job.edgeEnergy) ||
            !r.number("edge.preEdgeEnd", o.value("preEdgeEnd"), job.preEdgeEnd) ||
            !r.number("edge.postEdgeStart", o.value("postEdgeStart"), job.postEdgeStart))
            return false;
    }
    // Rows are read before the stack, whose check refuses rows that carry images.
    if (!readRows(r, top.value("rows"), job) || !readConditions(r, top.value("conditions"), job))
        return false;
    if (top.contains("histograms")) {
        if (!r.object("histograms", top.value("histograms"), o) || !r.keys("histograms", o, {"valence", "thickness"}) ||
            !readHistogram(r, "histograms.valence", o.value("valence"), job.valenceHistogram) ||
            !readHistogram(r, "histograms.thickness", o.value("thickness"), job.thicknessHistogram))
            return false;
    }
    // The registration section has its own reader, which reports its own place and message. It is
    // read before readRun, which refuses an LCF map combined with a registration.
    if (top.contains("registration")) {
        QString where, what;
        if (!job.registration.read(top.value("registration"), where, what))
            return r.fail(where, what);
    }
    if (!readShiftsAndNoise(r, top, job) || !readStackAndExport(r, top, job) || !readPictureAndPlots(r, top, job))
        return false;
    // The job's text is kept as read.
    job.text = text;
    if (!readSamples(r, top.value("samples"), job) || !readRun(r, top.value("run"), job))
        return false;
    // Refused only after every section has been read, so the message lists every key of the later
    // format that this reader does not know.
    if (!r.unknown.isEmpty())
        return r.fail("format",
                      QString("the job was written for job format %1, and this version of zendrel reads format %2; "
                              "keys it does not know: %3")
                          .arg(format)
                          .arg(kFormatVersion)
                          .arg(r.unknown.join(", ")));
    // In a series that writes results, each sample must name its own file so that the samples do
    // not write to the same one.
    if (!job.samples.isEmpty() && !job.writePath.isEmpty())
        for (int i = 0; i < job.samples.size(); ++i)
            if (job.samples[i].writePath.isEmpty())
                return r.fail(job.samplePlace(i) + ".write",
                              "each sample needs its own result file when the job writes one");
    return true;
}

// The checks run in order: spectra, display-only spectra, row images, the stack, then result
// locations. The first failure stops the rest.
bool BatchJob::checkFiles(Failure &failure) const
{
    const QList<QPair<QString, QString>> spectra = {{"spectra.reference1", reference1},
                                                    {"spectra.reference2", reference2},
                                                    {"spectra.target", target},
                                                    {"spectra.blank", blank}};
    // Spectra that are not named are skipped; each named one must read as a valid XAFS spectrum.
    for (const auto &s : spectra)
        if (!s.second.isEmpty() && !spectrum(failure, s.first, s.second))
            return false;
    for (int i = 0; i < displayOnly.size(); ++i)
        if (!spectrum(failure, QString("spectra.displayOnly[%1]").arg(i), displayOnly[i]))
            return false;
    for (int i = 0; i < rows.size(); ++i) {
        if (rows[i].image.isEmpty())
            continue;
        const QString where = QString("rows[%1].image (row %2)").arg(i).arg(i + 1);
        QString error;
        if (!readable(failure, where, rows[i].image))
            return false;
        // Only the header of a row image is checked here, not its full contents.
        if (!A2DData::checkHeader(rows[i].image, error))
            return fileProblem(failure, where, error);
    }

    if (stack.given) {
        // Every file the stack names is checked for readability before the stack is opened, so a
        // missing file gets a clear place.
        QStringList files = stack.samples + stack.flats + stack.darks + stack.externalFiles;
        if (!stack.file.isEmpty())
            files.prepend(stack.file);
        if (!stack.energyFile.isEmpty())
            files.append(stack.energyFile);
        for (const QString &file : qAsConst(files))
            if (!readable(failure, "stack", file))
                return false;
        // The stack is opened in full to prove it can be; the image and the frames are thrown
        // away.
        ImageStack image;
        QVector<int> frames;
        if (!openStack(image, frames, failure))
            return false;
    }

    // Result locations fail with NotPossible: the job is valid, but it cannot write there.
    auto cannotWrite = [&failure](const QString &where, const QString &what) {
        failure.code = NotPossible;
        failure.where = where;
        failure.what = what;
        return false;
    };
    const QStringList files = allResultFiles();
    for (const QString &file : files) {
        // The place is found by matching the path; the files that writePath expands into fall
        // through to "run.write".
        const QString where = file == exports.hdf5     ? "export.hdf5"
                              : file == exports.tiff   ? "export.tiff"
                              : file == mapTiffPath    ? "run.mapTiff"
                              : file == mapPicturePath ? "run.mapPicture"
                                                       : "run.write";
        const QFileInfo folder(QFileInfo(file).absolutePath());
        if (!folder.isDir())
            return cannotWrite(where, "no such folder: " + folder.filePath());
        if (!folder.isWritable())
            return cannotWrite(where, "the folder cannot be written to: " + folder.filePath());
        // Each result needs its own file: a path that appears twice among all result files is
        // refused.
        if (files.count(file) > 1)
            return cannotWrite(where, file + " is named twice; each result needs a file of its own");
        const QFileInfo info(file);
        if (info.isDir())
            return cannotWrite(where, "a folder is in the way: " + file);
        // A link counts as a file, dangling or not: the results are never written through it.
        if (info.isSymLink())
            return cannotWrite(where, file + " is a symbolic link; result files are never written through a link");
        // An existing file is refused unless the job sets "overwrite"; a folder in the way and a
        // symbolic link are refused even then.
        if (info.exists() && !overwrite)
            return cannotWrite(where, file + " is already there; set \"overwrite\": true in \"run\" to replace it");
    }
    return true;
}

// writePath may expand into several files through MapResults::paths; the exports are added after
// them.
QStringList BatchJob::resultFiles() const
{
    QStringList files;
    if (!writePath.isEmpty())
        files = MapResults::paths(writePath);
    if (!exports.hdf5.isEmpty())
        files.append(exports.hdf5);
    if (!exports.tiff.isEmpty())
        files.append(exports.tiff);
    return files;
}

bool BatchJob::openStack(ImageStack &image, QVector<int> &frames, Failure &failure) const
{
    auto problem = [&failure](const QString &where, const QString &what) { return fileProblem(failure, where, what); };
    // Energies typed into the job are scaled to eV: 7.112 with the unit keV becomes 7112. An
    // energy file is read by readEnergyList with the unit passed to it.
    const double toEv = stack.unit == EnergyUnit::KiloElectronVolt ? 1000 : 1;
    QVector<double> energies;
    QString error;
    if (!stack.energyFile.isEmpty()) {
        if (!ImageStacks::readEnergyList(stack.energyFile, stack.unit, energies, &error))
            return problem("stack.energyFile", error);
    } else {
        for (double e : stack.energies)
            energies.append(e * toEv);
    }

    bool ok = false;
    // TIFF samples take precedence. Otherwise an HDF5 file is either recognised on its own, when
    // no dataset is named, or opened by the named datasets; any other file is read as a multi-page
    // TIFF.
    if (!stack.samples.isEmpty()) {
        ok = TiffStack::openPairs(stack.samples, stack.flats, stack.darks, energies, image, &error);
    } else if (Hdf5Stack::isHdf5(stack.file)) {
        if (stack.data.isEmpty() && stack.frameDatasets.isEmpty()) {
            ok = Hdf5Stack::recognise(stack.file, stack.unit, image, &error, stack.externalFiles);
        } else {
            Hdf5Stack::Choice choice;
            choice.data = stack.data;
            choice.frameDatasets = stack.frameDatasets;
            choice.flat = stack.flat;
            choice.dark = stack.dark;
            choice.energyDataset = stack.energyDataset;
            choice.energyValues = energies;
            choice.unit = stack.unit;
            choice.xDataset = stack.xDataset;
            choice.yDataset = stack.yDataset;
            choice.externalFiles = stack.externalFiles;
            ok = Hdf5Stack::open(stack.file, choice, image, &error);
        }
    } else {
        ok = TiffStack::openPages(stack.file, energies, image, &error);
    }
    if (!ok)
        return problem("stack", error);

    // Explicit frames are used as given, but each must be below image.frames: in a stack of 40
    // frames, frame 40 is refused.
    if (!stack.frames.isEmpty()) {
        frames = stack.frames;
        for (int i = 0; i < frames.size(); ++i)
            if (frames[i] >= image.frames)
                return problem(QString("stack.frames[%1]").arg(i),
                               QString("frame %1 is not in the stack, which has %2 frames (the first is 0)")
                                   .arg(frames[i])
                                   .arg(image.frames));
    } else if (!stack.nearest.isEmpty()) {
        // Each energy asked for picks its nearest frame, which must lie within kNearestTolerance
        // eV. The test !(distance <= tolerance) also refuses a distance that is not a number.
        frames = ImageStacks::nearestFrames(image.energies, stack.nearest);
        if (frames.isEmpty())
            return problem("stack.nearest", "the stack has no energies to choose from");
        for (int i = 0; i < frames.size(); ++i) {
            const double distance = std::abs(image.energies.at(frames[i]) - stack.nearest[i]);
            if (!(distance <= kNearestTolerance))
                return problem(QString("stack.nearest[%1]").arg(i),
                               QString("the nearest frame to %1 eV is frame %2 at %3 eV, more than %4 eV away")
                                   .arg(stack.nearest[i])
                                   .arg(frames[i])
                                   .arg(image.energies.at(frames[i]))
                                   .arg(kNearestTolerance));
        }
    } else {
        // With neither frames nor energies given, the frames are chosen by
        // ImageStacks::spreadFrames over the whole stack.
        frames = ImageStacks::spreadFrames(image.frames);
    }
    return true;
}

QString BatchJob::samplePlace(int i) const
{
    // value(i) gives an empty name for an index out of range, so the place is still a text.
    return QString("samples[%1] (%2)").arg(i).arg(samples.value(i).name);
}

// The copy has its samples cleared, so the job for one sample runs as a single job with the
// sample's target and result file put in place.
bool BatchJob::forSample(int i, BatchJob &job, Failure &failure) const
{
    const Sample &sample = samples.at(i);
    job = *this;
    job.samples.clear();
    if (!sample.target.isEmpty())
        job.target = sample.target;
    if (!sample.writePath.isEmpty())
        job.writePath = sample.writePath;
    // Each sample's plots in a folder of their own, named after the sample as a plain name
    // that cannot lead out of the job's folder.
    if (!plotFolder.isEmpty()) {
        QString name = sample.name;
        // Every character other than letters, digits, ".", "_" and "-" becomes "_": "Fe 2+/a"
        // gives "Fe_2__a". An empty name, or one that starts with ".", gets a prefix such as
        // "sample3_".
        name.replace(QRegularExpression("[^A-Za-z0-9._-]"), "_");
        if (name.isEmpty() || name.startsWith('.'))
            name.prepend(QString("sample%1_").arg(i + 1));
        job.plotFolder = QDir(plotFolder).filePath(name);
    }
    QStringList images = sample.images;
    if (!sample.pattern.isEmpty()) {
        // The folder is the part of the pattern before the last slash, and the filter is the part
        // after it. "s1/row*.dat" lists baseDir/s1 with "row*.dat", sorted by name. Without a
        // slash, slash is -1, so the folder is baseDir and the filter is the whole pattern.
        const int slash = sample.pattern.lastIndexOf('/');
        const QDir folder(QDir(baseDir).filePath(sample.pattern.left(qMax(slash, 0))));
        for (const QString &name : folder.entryList({sample.pattern.mid(slash + 1)}, QDir::Files, QDir::Name))
            images.append(folder.filePath(name));
        // The match count is checked when the sample runs, because the folder's contents are known
        // only then; it must give from 1 to kRowCount files.
        if (images.isEmpty() || images.size() > kRowCount)
            return fileProblem(failure, samplePlace(i) + ".pattern",
                               QString("\"%1\" matches %2 files in %3; expected 1 to %4")
                                   .arg(sample.pattern)
                                   .arg(images.size())
                                   .arg(baseDir)
                                   .arg(kRowCount));
    }
    // The sample's 2-D files replace all of the job's, row 1 first.
    if (!images.isEmpty()) {
        // The rows grow to hold every image, but never shrink; rows the job already had keep their
        // other settings.
        if (!job.rowsGiven || job.rows.size() < images.size()) {
            job.rowsGiven = true;
            job.rows.resize(qMax(job.rows.size(), images.size()));
        }
        // Every row's image is replaced. Rows beyond the sample's images get an empty path through
        // value(k), so no image of the job survives.
        for (int k = 0; k < job.rows.size(); ++k)
            job.rows[k].image = images.value(k);
    }
    return true;
}

namespace {

// The writing side of the reader above: each section is written where it is read, and
// only what the job gives.
class Writer
{
public:
    // base is the folder the job is saved into, not the one it was read from.
    explicit Writer(const QString &baseDir) : base(baseDir) {}

    // Inside the job's folder a path is written relative to it, so job and data move together;
    // elsewhere it stays absolute.
    QString path(const QString &p) const
    {
        // With base "/data/job", "/data/job/s1/a.dat" is written as "s1/a.dat".
        // "/data/other/a.dat" would be "../other/a.dat", so it is written absolute instead.
        const QString relative = base.relativeFilePath(p);
        return relative.startsWith("../") || QDir::isAbsolutePath(relative) ? p : relative;
    }

    // Only numbers the job gives are written, so an un-given value stays un-given when the job is
    // read back.
    static void number(QJsonObject &o, const QString &key, const BatchJob::Number &n)
    {
        if (n.given)
            o[key] = n.value;
    }
    static void flag(QJsonObject &o, const QString &key, const BatchJob::Switch &s)
    {
        if (s.given)
            o[key] = s.value;
    }
    void file(QJsonObject &o, const QString &key, const QString &p) const
    {
        if (!p.isEmpty())
            o[key] = path(p);
    }
    // An empty section is left out entirely, as if the job had never named it.
    static void section(QJsonObject &top, const QString &key, const QJsonObject &o)
    {
        if (!o.isEmpty())
            top[key] = o;
    }
    static QJsonObject histogram(const BatchJob::Histogram &h)
    {
        QJsonObject o;
        number(o, "from", h.from);
        number(o, "to", h.to);
        number(o, "boxes", h.boxes);
        return o;
    }

    QDir base;
};

} // namespace

// Writes keys in the forms the reader accepts, so a written job parses back into the same
// settings.
QByteArray BatchJob::toJson(const QString &baseDir) const
{
    const Writer w(baseDir);
    QJsonObject top;
    // The current format and program version are always written, whatever the job was read from.
    top["format"] = kFormatVersion;
    top["zendrel"] = zendrelVersion();
    if (!comment.isEmpty())
        top["comment"] = comment;

    QJsonObject spectra;
    w.file(spectra, "reference1", reference1);
    w.file(spectra, "reference2", reference2);
    w.file(spectra, "target", target);
    w.file(spectra, "blank", blank);
    if (!displayOnly.isEmpty()) {
        QJsonArray list;
        for (const QString &p : displayOnly)
            list.append(w.path(p));
        spectra["displayOnly"] = list;
    }
    w.section(top, "spectra", spectra);

    QJsonObject valences;
    w.number(valences, "reference1", valence1);
    w.number(valences, "reference2", valence2);
    w.section(top, "valences", valences);

    QJsonObject edge;
    w.number(edge, "energy", edgeEnergy);
    w.number(edge, "preEdgeEnd", preEdgeEnd);
    w.number(edge, "postEdgeStart", postEdgeStart);
    w.section(top, "edge", edge);

    // Rows are written only when the job gives them, so an un-given rows list still leaves the
    // default rows in place on reading.
    if (rowsGiven) {
        QJsonArray list;
        for (const Row &row : rows) {
            // A box left out is unchecked, so only checked boxes are written.
            QJsonObject o;
            w.number(o, "energy", row.energy);
            if (row.use)
                o["use"] = true;
            if (row.tRatio)
                o["tRatio"] = true;
            if (row.vPoint)
                o["vPoint"] = true;
            w.file(o, "image", row.image);
            list.append(o);
        }
        top["rows"] = list;
    }

    QJsonObject conditions;
    // The word list must match the one readConditions reads and the order of TRatioType.
    if (tRatioTypeGiven)
        conditions["tRatioType"] =
            QStringList{"sumBySum", "mean", "leastSquares", "leastSquaresNB", "victoreen"}.at(int(tRatioType));
    w.flag(conditions, "useVicForReferences", vicReferences);
    w.flag(conditions, "useVicForTarget", vicTarget);
    if (vicLine1.given)
        conditions["vicLine"] = vicLine1.value ? "vic1" : "vic2";
    if (backgroundExact.given)
        conditions["background"] = backgroundExact.value ? "exact" : "leastSquares";
    w.section(top, "conditions", conditions);

    QJsonObject histograms;
    w.section(histograms, "valence", Writer::histogram(valenceHistogram));
    w.section(histograms, "thickness", Writer::histogram(thicknessHistogram));
    w.section(top, "histograms", histograms);

    // The energy scale and the uncertainties, as readShiftsAndNoise reads them.
    const char *const spectrumKeys[] = {"reference1", "reference2", "target", "blank"};
    QJsonObject shiftSection;
    for (int k = 0; k < 4; ++k)
        w.number(shiftSection, spectrumKeys[k], shifts[k]);
    w.number(shiftSection, "images", imageShift);
    w.section(top, "shifts", shiftSection);
    if (alignGiven) {
        // alignSpectrum and alignReference are indices into the four names, as choice() stored
        // them.
        QJsonObject align{{"spectrum", spectrumKeys[alignSpectrum]}, {"reference", spectrumKeys[alignReference]}};
        if (alignDerivatives.given)
            align["criterion"] = alignDerivatives.value ? "firstDerivatives" : "normalizedSpectra";
        w.number(align, "from", alignFrom);
        w.number(align, "to", alignTo);
        top["alignEdges"] = align;
    }
    QJsonObject countingSection;
    w.flag(countingSection, "counts", counting);
    w.number(countingSection, "gain", gain);
    w.section(top, "counting", countingSection);
    w.flag(top, "lcfFitShift", lcfFitShift);

    // The image stack and the exports, as readStackAndExport reads them.
    if (stack.given) {
        QJsonObject o;
        w.file(o, "file", stack.file);
        const auto text = [&o](const QString &key, const QString &value) {
            if (!value.isEmpty())
                o[key] = value;
        };
        text("data", stack.data);
        text("flat", stack.flat);
        text("dark", stack.dark);
        text("energyDataset", stack.energyDataset);
        text("xDataset", stack.xDataset);
        text("yDataset", stack.yDataset);
        if (!stack.frameDatasets.isEmpty())
            o["frameDatasets"] = QJsonArray::fromStringList(stack.frameDatasets);
        const auto files = [&o, &w](const QString &key, const QStringList &paths) {
            if (paths.isEmpty())
                return;
            QJsonArray list;
            for (const QString &p : paths)
                list.append(w.path(p));
            o[key] = list;
        };
        files("samples", stack.samples);
        files("flats", stack.flats);
        files("darks", stack.darks);
        files("externalFiles", stack.externalFiles);
        const auto numbers = [&o](const QString &key, const QVector<double> &values) {
            if (values.isEmpty())
                return;
            QJsonArray list;
            for (double v : values)
                list.append(v);
            o[key] = list;
        };
        numbers("energies", stack.energies);
        w.file(o, "energyFile", stack.energyFile);
        // The unit is written only when it is not FromFile, since the reader knows only "eV" and
        // "keV".
        if (stack.unit != EnergyUnit::FromFile)
            o["unit"] = stack.unit == EnergyUnit::ElectronVolt ? "eV" : "keV";
        QVector<double> frames;
        for (int f : stack.frames)
            frames.append(f);
        numbers("frames", frames);
        numbers("nearest", stack.nearest);
        top["stack"] = o;
    }
    if (registration.given)
        top["registration"] = registration.toJson();
    if (exports.given()) {
        QJsonObject o;
        w.file(o, "hdf5", exports.hdf5);
        w.file(o, "tiff", exports.tiff);
        if (exports.float64)
            o["precision"] = "float64";
        top["export"] = o;
    }

    // The map picture and the plots, as readPictureAndPlots reads them.
    if (!picture.isDefault()) {
        QJsonObject o;
        const QStringList &quantities = PictureChoice::quantityKeys();
        if (picture.quantity != MapQuantity::Valence)
            o["show"] = quantities.at(int(picture.quantity));
        if (picture.colours != ColorMap::Viridis)
            o["colours"] = ColorMap::key(picture.colours);
        // A centre that is not finite means it was never set, so it is not written; the mask
        // thresholds follow the same rule.
        if (std::isfinite(picture.centre))
            o["centre"] = picture.centre;
        QJsonObject ranges;
        for (int q = 0; q < kMapQuantities; ++q) {
            if (picture.modes[q] == PictureChoice::RangeMode::Auto)
                ranges[quantities.at(q)] = "auto";
            else if (picture.modes[q] == PictureChoice::RangeMode::Typed)
                ranges[quantities.at(q)] = QJsonArray{picture.ranges[q].from, picture.ranges[q].to};
        }
        w.section(o, "ranges", ranges);
        QJsonObject mask;
        if (std::isfinite(picture.thicknessBelow))
            mask["thicknessBelow"] = picture.thicknessBelow;
        if (picture.valenceOutsideRange)
            mask["valenceOutsideRange"] = true;
        if (std::isfinite(picture.sigmaValenceAbove))
            mask["sigmaValenceAbove"] = picture.sigmaValenceAbove;
        if (picture.maskPlots)
            mask["plots"] = true;
        w.section(o, "mask", mask);
        top["picture"] = o;
    }
    // The section is written when the plots differ from a fresh window's choice or a folder is
    // named.
    if (!plots.isDefault() || !plotFolder.isEmpty()) {
        // Only what differs from a fresh window's choice, as for the other sections.
        const PlotChoice fresh;
        QJsonObject o;
        w.file(o, "folder", plotFolder);
        if (plots.format != fresh.format)
            o["format"] = plots.format;
        // Width and height are written together, matching the reader's rule that both or neither
        // are given.
        if (plots.width > 0) {
            o["width"] = plots.width;
            o["height"] = plots.height;
        }
        if (plots.dpi != fresh.dpi)
            o["dpi"] = plots.dpi;
        top["plots"] = o;
    }

    if (!samples.isEmpty()) {
        QJsonArray list;
        for (const Sample &sample : samples) {
            QJsonObject o{{"name", sample.name}};
            if (!sample.comment.isEmpty())
                o["comment"] = sample.comment;
            w.file(o, "target", sample.target);
            if (!sample.images.isEmpty()) {
                QJsonArray images;
                for (const QString &p : sample.images)
                    images.append(w.path(p));
                o["images"] = images;
            }
            if (!sample.pattern.isEmpty())
                o["pattern"] = sample.pattern;
            w.file(o, "write", sample.writePath);
            list.append(o);
        }
        top["samples"] = list;
    }

    // A step left out is not run, so only the steps that run are written.
    QJsonObject run;
    // A flag that is false is left out, since an absent step is not run.
    for (const auto &step : {qMakePair(QString("pointMethod"), runPointMethod), qMakePair(QString("lcf"), runLcf),
                             qMakePair(QString("map"), runMap), qMakePair(QString("overwrite"), overwrite)})
        if (step.second)
            run[step.first] = true;
    // The LCF map's range and slope are written only with the map itself.
    if (runLcfMap) {
        run["lcfMap"] = true;
        Writer::number(run, "lcfMapFrom", lcfMapFrom);
        Writer::number(run, "lcfMapTo", lcfMapTo);
        if (lcfMapSlope.given)
            run["lcfMapSlope"] = lcfMapSlope.value;
    }
    w.file(run, "write", writePath);
    w.file(run, "mapTiff", mapTiffPath);
    w.file(run, "mapPicture", mapPicturePath);
    top["run"] = run;
    // Indented output, so a saved job can be read and edited by hand.
    return QJsonDocument(top).toJson(QJsonDocument::Indented);
}

// The core settings are marked as given, so a job saved from the window reproduces its inputs
// exactly.
BatchJob BatchJob::fromInputs(const AnalysisInputs &in)
{
    BatchJob job;
    job.reference1 = in.spectra[AnalysisInputs::Ref1].path;
    job.reference2 = in.spectra[AnalysisInputs::Ref2].path;
    job.target = in.spectra[AnalysisInputs::Target].path;
    job.blank = in.spectra[AnalysisInputs::Blank].path;
    job.valence1 = {true, in.valence1};
    job.valence2 = {true, in.valence2};
    job.edgeEnergy = {true, in.edgeEnergy};
    job.preEdgeEnd = {true, in.preEdgeEnd};
    job.postEdgeStart = {true, in.postEdgeStart};
    // Shifts and counting only when set, so that a job of a window without them stays as it was.
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k)
        if (in.shifts[k] != 0)
            job.shifts[k] = {true, in.shifts[k]};
    if (in.imageShift != 0)
        job.imageShift = {true, in.imageShift};
    if (in.counting) {
        job.counting = {true, true};
        job.gain = {true, in.gain};
    }
    if (in.lcfFitShift)
        job.lcfFitShift = {true, true};

    job.rowsGiven = true;
    // Every row of the window is taken over, with its energy given only when the row has one.
    for (const RowInput &r : in.rows) {
        Row row;
        row.energy = {r.hasEnergy, r.energy};
        row.use = r.use;
        row.tRatio = r.tRatio;
        row.vPoint = r.vPoint;
        row.image = r.imagePath;
        job.rows.append(row);
    }
    // Rows that set nothing at the end are left out, as a job leaves them out.
    while (!job.rows.isEmpty()) {
        const Row &last = job.rows.last();
        if (last.energy.given || last.use || last.tRatio || last.vPoint || !last.image.isEmpty())
            break;
        job.rows.removeLast();
    }

    job.tRatioTypeGiven = true;
    // The window's type is converted through its int value, so the two enums must share their
    // order.
    job.tRatioType = TRatioType(int(in.tRatioType));
    job.vicReferences = {true, in.vicReferences};
    job.vicTarget = {true, in.vicTarget};
    job.vicLine1 = {true, in.vicLine1};
    job.backgroundExact = {true, in.backgroundExact};

    // Boxes is the window's text: " 50 " gives 50, while "50.5", "1" or something that is not a
    // number leaves boxes un-given, so the job carries no value the reader would refuse.
    auto histogram = [](const HistogramSettings &h) {
        Histogram out{{true, h.from}, {true, h.to}, {}};
        // Boxes as typed; only a whole number a job can hold is kept.
        bool ok = false;
        const double boxes = h.boxes.trimmed().toDouble(&ok);
        if (ok && boxes == std::floor(boxes) && boxes >= 2 && boxes <= kMaxBoxes)
            out.boxes = {true, boxes};
        return out;
    };
    job.valenceHistogram = histogram(in.valenceHistogram);
    job.thicknessHistogram = histogram(in.thicknessHistogram);
    return job;
}

// Paths are written relative to the folder the job is saved into. The true passed to writeOne
// allows replacing an existing file, since the window has asked the user before saving.
bool BatchJob::save(const QString &path, QString &error) const
{
    // The window has asked before replacing a file.
    return ResultSet::writeOne(path, toJson(QFileInfo(path).absolutePath()), true, error);
}

// Adds the map TIFF and map picture to the result files, in that order; these are the paths
// checkFiles tests and the ones readRun counts as work to do.
QStringList BatchJob::allResultFiles() const
{
    QStringList files = resultFiles();
    for (const QString &image : {mapTiffPath, mapPicturePath})
        if (!image.isEmpty())
            files.append(image);
    return files;
}
