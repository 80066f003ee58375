#include "batchjob.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <cmath>

#include "a2ddata.h"
#include "axafsdata.h"
#include "analysis.h"
#include "inputfile.h"
#include "mapresults.h"

namespace {

// The most bins the panel's histograms lay out.
constexpr double kMaxBoxes = 1000000;

QString typeName(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Null: return "null";
    case QJsonValue::Bool: return "true or false";
    case QJsonValue::Double: return "a number";
    case QJsonValue::String: return "a text";
    case QJsonValue::Array: return "a list";
    case QJsonValue::Object: return "an object";
    default: return "nothing";
    }
}

// Walks the job's JSON, each value with its place ("rows[3].energy (row 4)"), and stops at
// the first fault: the place and what was expected land in failure.
class Reader
{
public:
    Reader(const QString &baseDir, BatchJob::Failure &failure) : baseDir(baseDir), failure(failure) {}

    bool fail(const QString &where, const QString &what)
    {
        failure.code = BatchJob::BadJob;
        failure.where = where;
        failure.what = what;
        return false;
    }

    bool expect(const QString &where, const QJsonValue &v, const QString &expected)
    {
        return fail(where, QString("expected %1, found %2").arg(expected, typeName(v)));
    }

    // Every key must be one of the allowed ones; "comment" (a text) is allowed anywhere.
    bool keys(const QString &where, const QJsonObject &o, const QStringList &allowed)
    {
        for (auto it = o.begin(); it != o.end(); ++it) {
            const QString place = join(where, it.key());
            if (it.key() == "comment") {
                if (!it.value().isString())
                    return expect(place, it.value(), "a text");
                continue;
            }
            if (!allowed.contains(it.key()))
                return fail(place, QString("unknown key (known here: %1)").arg(allowed.join(", ")));
        }
        return true;
    }

    bool object(const QString &where, const QJsonValue &v, QJsonObject &o)
    {
        if (!v.isObject())
            return expect(where, v, "an object");
        o = v.toObject();
        return true;
    }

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

    bool boolean(const QString &where, const QJsonValue &v, bool &b)
    {
        if (v.isUndefined())
            return true;
        if (!v.isBool())
            return expect(where, v, "true or false");
        b = v.toBool();
        return true;
    }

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
        if (v.isUndefined())
            return true;
        if (!v.isString())
            return expect(where, v, "a file path");
        if (v.toString().isEmpty())
            return fail(where, "expected a file path, found an empty text");
        p = QDir::cleanPath(QDir(baseDir).absoluteFilePath(v.toString()));
        return true;
    }

    static QString join(const QString &where, const QString &key)
    {
        return where.isEmpty() ? key : where + "." + key;
    }

    QString baseDir;
    BatchJob::Failure &failure;
};

bool readHistogram(Reader &r, const QString &where, const QJsonValue &v, BatchJob::Histogram &h)
{
    if (v.isUndefined())
        return true;
    QJsonObject o;
    if (!r.object(where, v, o) || !r.keys(where, o, {"from", "to", "boxes"}))
        return false;
    if (!r.number(where + ".from", o.value("from"), h.from) || !r.number(where + ".to", o.value("to"), h.to)
        || !r.number(where + ".boxes", o.value("boxes"), h.boxes))
        return false;
    const double boxes = h.boxes.value;
    if (h.boxes.given && (boxes != std::floor(boxes) || boxes < 2 || boxes > kMaxBoxes))
        return r.fail(where + ".boxes", QString("expected a whole number from 2 to %1").arg(kMaxBoxes, 0, 'f', 0));
    return true;
}

bool readRows(Reader &r, const QJsonValue &v, BatchJob &job)
{
    if (v.isUndefined())
        return true;
    if (!v.isArray())
        return r.expect("rows", v, "a list of rows");
    const QJsonArray list = v.toArray();
    if (list.size() > BatchJob::kRowCount)
        return r.fail("rows", QString("at most %1 rows, found %2").arg(BatchJob::kRowCount).arg(list.size()));
    job.rowsGiven = true;
    for (int i = 0; i < list.size(); ++i) {
        const QString where = QString("rows[%1] (row %2)").arg(i).arg(i + 1);
        const QString place = QString("rows[%1].%3 (row %2)").arg(i).arg(i + 1);
        QJsonObject o;
        if (!r.object(where, list[i], o))
            return false;
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (it.key() == "comment" && it.value().isString())
                continue;
            if (it.key() == "comment")
                return r.expect(place.arg(it.key()), it.value(), "a text");
            if (!QStringList{"energy", "use", "tRatio", "vPoint", "image"}.contains(it.key()))
                return r.fail(place.arg(it.key()), "unknown key (known here: energy, use, tRatio, vPoint, image)");
        }
        BatchJob::Row row;
        if (!r.number(place.arg("energy"), o.value("energy"), row.energy)
            || !r.boolean(place.arg("use"), o.value("use"), row.use)
            || !r.boolean(place.arg("tRatio"), o.value("tRatio"), row.tRatio)
            || !r.boolean(place.arg("vPoint"), o.value("vPoint"), row.vPoint)
            || !r.path(place.arg("image"), o.value("image"), row.image))
            return false;
        job.rows.append(row);
    }
    return true;
}

bool readConditions(Reader &r, const QJsonValue &v, BatchJob &job)
{
    if (v.isUndefined())
        return true;
    QJsonObject o;
    if (!r.object("conditions", v, o)
        || !r.keys("conditions", o,
                   {"tRatioType", "useVicForReferences", "useVicForTarget", "vicLine", "background"}))
        return false;
    int index = 0;
    if (o.contains("tRatioType")) {
        if (!r.choice("conditions.tRatioType", o.value("tRatioType"),
                      {"sumBySum", "mean", "leastSquares", "leastSquaresNB", "victoreen"}, index))
            return false;
        job.tRatioTypeGiven = true;
        job.tRatioType = BatchJob::TRatioType(index);
    }
    if (!r.flag("conditions.useVicForReferences", o.value("useVicForReferences"), job.vicReferences)
        || !r.flag("conditions.useVicForTarget", o.value("useVicForTarget"), job.vicTarget))
        return false;
    if (o.contains("vicLine")) {
        if (!r.choice("conditions.vicLine", o.value("vicLine"), {"vic1", "vic2"}, index))
            return false;
        job.vicLine1 = {true, index == 0};
    }
    if (o.contains("background")) {
        if (!r.choice("conditions.background", o.value("background"), {"exact", "leastSquares"}, index))
            return false;
        job.backgroundExact = {true, index == 0};
    }
    return true;
}

bool readRun(Reader &r, const QJsonValue &v, BatchJob &job)
{
    if (v.isUndefined())
        return r.fail("run", "missing: say what to run (pointMethod, lcf, map, write)");
    QJsonObject o;
    if (!r.object("run", v, o)
        || !r.keys("run", o, {"pointMethod", "lcf", "map", "write", "overwrite", "mapTiff", "mapPicture"}))
        return false;
    if (!r.boolean("run.pointMethod", o.value("pointMethod"), job.runPointMethod)
        || !r.boolean("run.lcf", o.value("lcf"), job.runLcf) || !r.boolean("run.map", o.value("map"), job.runMap)
        || !r.path("run.write", o.value("write"), job.writePath)
        || !r.boolean("run.overwrite", o.value("overwrite"), job.overwrite)
        || !r.path("run.mapTiff", o.value("mapTiff"), job.mapTiffPath)
        || !r.path("run.mapPicture", o.value("mapPicture"), job.mapPicturePath))
        return false;
    if (!job.runPointMethod && !job.runLcf && !job.runMap && job.allResultFiles().isEmpty())
        return r.fail("run", "nothing to run: set pointMethod, lcf or map to true, or name a file to write");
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
    QVector<QSet<QString>> keys; // one set per open object or list (unused for a list)
    for (int i = 0; i < text.size(); ++i) {
        const char c = text.at(i);
        if (c == '{' || c == '[') {
            keys.append(QSet<QString>());
        } else if (c == '}' || c == ']') {
            keys.removeLast();
        } else if (c == '"') {
            const int start = i;
            for (++i; text.at(i) != '"'; ++i)
                if (text.at(i) == '\\')
                    ++i;
            int next = i + 1;
            while (next < text.size() && QByteArray(" \t\r\n").contains(text.at(next)))
                ++next;
            if (next < text.size() && text.at(next) == ':') {
                const QString key =
                    QJsonDocument::fromJson("[" + text.mid(start, i + 1 - start) + "]").array().at(0).toString();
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
    const QFileInfo info(path);
    if (!info.exists())
        return fileProblem(failure, where, "no such file: " + path);
    if (info.isDir())
        return fileProblem(failure, where, "a folder, not a file: " + path);
    // Not opened when it is no regular file: a FIFO would block the open.
    const QString refusal = InputFile::refusal(path);
    if (!refusal.isEmpty())
        return fileProblem(failure, where, refusal);
    QFile file(path);
    QString error;
    if (!InputFile::open(file, path, QIODevice::ReadOnly, error))
        return fileProblem(failure, where, error);
    return true;
}

bool spectrum(BatchJob::Failure &failure, const QString &where, const QString &path)
{
    if (!readable(failure, where, path))
        return false;
    AXafsData xafs;
    if (!xafs.readFile(path) && !xafs.readError.isEmpty())
        return fileProblem(failure, where, xafs.readError);
    if (!xafs.valid)
        return fileProblem(failure, where,
                           "not a XAFS spectrum file (no data lines after an \"Offset\" line): " + path);
    return true;
}

} // namespace

bool BatchJob::load(const QString &path, BatchJob &job, Failure &failure)
{
    const QFileInfo info(path);
    if (!info.exists())
        return fileProblem(failure, QString(), "no such job file");
    if (!info.isFile())
        return fileProblem(failure, QString(), "the job is not a file");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fileProblem(failure, QString(), "the job file cannot be read: " + file.errorString());
    const QByteArray text = file.readAll();
    if (!parse(text, QFileInfo(path).absolutePath(), job, failure))
        return false;
    job.jobPath = path;
    return job.checkFiles(failure);
}

bool BatchJob::parse(const QByteArray &text, const QString &baseDir, BatchJob &job, Failure &failure)
{
    job = BatchJob();
    Reader r(baseDir, failure);
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError)
        return r.fail(lineAndColumn(text, error.offset), "not valid JSON: " + error.errorString());
    if (!doc.isObject())
        return r.fail(QString(), "the job must be a JSON object ({ ... })");
    int repeatedAt = 0;
    const QString repeated = repeatedKey(text, repeatedAt);
    if (!repeated.isEmpty())
        return r.fail(lineAndColumn(text, repeatedAt),
                      QString("the key \"%1\" is given twice in the same object; give it once").arg(repeated));
    const QJsonObject top = doc.object();
    if (!r.keys(QString(), top, {"spectra", "valences", "edge", "rows", "conditions", "histograms", "run"}))
        return false;

    QJsonObject o;
    if (top.contains("spectra")) {
        if (!r.object("spectra", top.value("spectra"), o)
            || !r.keys("spectra", o, {"reference1", "reference2", "target", "blank", "displayOnly"})
            || !r.path("spectra.reference1", o.value("reference1"), job.reference1)
            || !r.path("spectra.reference2", o.value("reference2"), job.reference2)
            || !r.path("spectra.target", o.value("target"), job.target)
            || !r.path("spectra.blank", o.value("blank"), job.blank))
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
        if (!r.object("valences", top.value("valences"), o) || !r.keys("valences", o, {"reference1", "reference2"})
            || !r.number("valences.reference1", o.value("reference1"), job.valence1)
            || !r.number("valences.reference2", o.value("reference2"), job.valence2))
            return false;
    }
    if (top.contains("edge")) {
        if (!r.object("edge", top.value("edge"), o) || !r.keys("edge", o, {"energy", "preEdgeEnd", "postEdgeStart"})
            || !r.number("edge.energy", o.value("energy"), job.edgeEnergy)
            || !r.number("edge.preEdgeEnd", o.value("preEdgeEnd"), job.preEdgeEnd)
            || !r.number("edge.postEdgeStart", o.value("postEdgeStart"), job.postEdgeStart))
            return false;
    }
    if (!readRows(r, top.value("rows"), job) || !readConditions(r, top.value("conditions"), job))
        return false;
    if (top.contains("histograms")) {
        if (!r.object("histograms", top.value("histograms"), o) || !r.keys("histograms", o, {"valence", "thickness"})
            || !readHistogram(r, "histograms.valence", o.value("valence"), job.valenceHistogram)
            || !readHistogram(r, "histograms.thickness", o.value("thickness"), job.thicknessHistogram))
            return false;
    }
    return readRun(r, top.value("run"), job);
}

bool BatchJob::checkFiles(Failure &failure) const
{
    const QList<QPair<QString, QString>> spectra = {{"spectra.reference1", reference1},
                                                    {"spectra.reference2", reference2},
                                                    {"spectra.target", target},
                                                    {"spectra.blank", blank}};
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
        if (!A2DData::checkHeader(rows[i].image, error))
            return fileProblem(failure, where, error);
    }

    QString where;
    auto cannotWrite = [&failure, &where](const QString &what) {
        failure.code = NotPossible;
        failure.where = where;
        failure.what = what;
        return false;
    };
    for (const QString &file : allResultFiles()) {
        where = resultFiles().contains(file) ? "run.write" : file == mapTiffPath ? "run.mapTiff" : "run.mapPicture";
        const QFileInfo folder(QFileInfo(file).absolutePath());
        if (!folder.isDir())
            return cannotWrite("no such folder: " + folder.filePath());
        if (!folder.isWritable())
            return cannotWrite("the folder cannot be written to: " + folder.filePath());
        if (allResultFiles().count(file) > 1)
            return cannotWrite(file + " is named for two results");
        const QFileInfo info(file);
        if (info.isDir())
            return cannotWrite("a folder is in the way: " + file);
        // A link counts as a file, dangling or not: the results are never written through it.
        if (info.isSymLink())
            return cannotWrite(file + " is a symbolic link; result files are never written through a link");
        if (info.exists() && !overwrite)
            return cannotWrite(file + " is already there; set \"overwrite\": true in \"run\" to replace it");
    }
    return true;
}

QStringList BatchJob::resultFiles() const
{
    if (writePath.isEmpty())
        return {};
    return MapResults::paths(writePath);
}

QStringList BatchJob::allResultFiles() const
{
    QStringList files = resultFiles();
    for (const QString &image : {mapTiffPath, mapPicturePath})
        if (!image.isEmpty())
            files.append(image);
    return files;
}
