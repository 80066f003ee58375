#include "axafsdata.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QStringList>
#include <QTextStream>

#include <cmath>

#include "inputfile.h"
#include "lukernels.h"
#include "textline.h"
#include "vectorstate.h"

namespace {

// Lattice spacing of the monochromator crystal in Å when the file gives none.
constexpr double kDefaultLatticeSpacing = 3.1355316;
// hc in keV·Å, and π to the ten decimals the angle conversion has always used: energies
// must come out to the last digit as they always have, so neither is the exact value.
constexpr double kHcKevAngstrom = 12.398424360387684;
constexpr double kPiTenDecimals = 3.1415926535;

// Initial value of the range fields while a file is read: any point replaces it.
constexpr double kRangeSeed = 1e300;

// Bragg's law, E = hc / (2 d sin θ), in the order of operations the energies are known by.
double braggEnergy(double angleDegrees, double d)
{
    return kHcKevAngstrom / (std::sin(angleDegrees / 180 * kPiTenDecimals) * (d + d)) * 1000;
}

// μt = ln(I0 / I); 0 where the ratio has no logarithm (I zero, ratio zero, negative or
// not a number).
double absorbance(double i0, double i)
{
    if (i != 0) {
        const double ratio = i0 / i;
        if (ratio > 0)
            return std::log(ratio);
    }
    return 0;
}

// λ³ and λ⁴ of the wavelength belonging to an energy: the Victoreen terms.
struct VictoreenTerms
{
    explicit VictoreenTerms(double energy)
    {
        const double lambda = kHcEvAngstrom / energy;
        l3 = lambda * lambda * lambda;
        l4 = l3 * lambda;
    }
    double l3;
    double l4;
};

// The sums of the normal equations of one fit region.
struct VictoreenSums
{
    void add(const XafsPoint &p)
    {
        const VictoreenTerms t(p.energy);
        n += 1;
        s3 += t.l3;
        s4 += t.l4;
        s6 += t.l3 * t.l3;
        s7 += t.l3 * t.l4;
        s8 += t.l4 * t.l4;
        m0 += p.mut;
        m3 += p.mut * t.l3;
        m4 += p.mut * t.l4;
    }

    // Least squares of μ ≈ c3·λ³ + c4·λ⁴, without constant.
    void fitTwoTerm(double &c3, double &c4) const
    {
        c3 = (s8 * m3 - s7 * m4) / (s8 * s6 - s7 * s7);
        c4 = m3 / s7 - c3 * (s6 / s7);
    }

    // Least squares of μ ≈ c0 + c3·λ³ + c4·λ⁴: the normal equations, solved as luSolve
    // solves them (luSolve3 gives its solution to the last bit, without allocating).
    void fitThreeTerm(double &c0, double &c3, double &c4) const
    {
        const double a[3][3] = {{n, s3, s4}, {s3, s6, s7}, {s4, s7, s8}};
        const double b[3] = {m0, m3, m4};
        double x[3];
        luSolve3(a, b, x);
        c0 = x[0];
        c3 = x[1];
        c4 = x[2];
    }

    double n = 0;
    double s3 = 0, s4 = 0;
    double s6 = 0, s7 = 0, s8 = 0;
    double m0 = 0, m3 = 0, m4 = 0;
};

} // namespace

AXafsData::AXafsData() = default;

namespace {

// The columns of a spectrum's data line the reader takes.
constexpr int kAngleColumn = 1;
constexpr int kI0Column = 3;
constexpr int kIColumn = 4;
constexpr int kColumnsRead = 5;

// The text is decoded and split in pieces of this many characters.
constexpr qint64 kPieceCharacters = qint64(1) << 16;

// Splits the lines of a spectrum by the rule of TextLine::tokens() (tokens between
// characters that QChar::isSpace() counts as blank), piece by piece: only the tokens the
// format uses are kept (the angle and intensity columns, the token after the first "D="),
// and for the others only whether they are "Offset" or "D=". A line of any length costs
// memory for those few tokens, not for the line.
class SpectrumLines
{
public:
    // One line's tokens, as far as the format uses them.
    struct Line
    {
        int count = 0;                 // the number of tokens
        QString columns[kColumnsRead]; // only kAngleColumn, kI0Column and kIColumn are kept
        bool offset = false;           // a token "Offset"
        bool spacing = false;          // a token "D=" with a token after it
        QString spacingText;           // the token after the first "D="
    };

    explicit SpectrumLines(QTextStream &in) : in(in) {}

    // The next line; false at the end of the text, or when a token the format uses is
    // longer than AXafsData::kLongestNumber (tooLong is set then).
    bool next(Line &line)
    {
        line = Line();
        dAt = -1;
        current.clear();
        inToken = false;
        bool any = false;
        for (;;) {
            if (at == piece.size()) {
                piece = in.read(kPieceCharacters);
                at = 0;
                if (piece.isEmpty()) {
                    endToken(line);
                    return any && !tooLong;
                }
            }
            any = true;
            const QChar *const data = piece.constData();
            const int size = piece.size();
            while (at < size) {
                const QChar c = data[at++];
                if (c == QLatin1Char('\n')) {
                    endToken(line);
                    return !tooLong;
                }
                if (c.isSpace()) {
                    endToken(line);
                    continue;
                }
                inToken = true;
                if (current.size() <= kLongestTracked)
                    current.append(c);
                else if (wanted(line.count) && current.size() <= AXafsData::kLongestNumber)
                    current.append(c);
            }
            if (tooLong)
                return false;
        }
    }

    bool tooLong = false;

private:
    // "Offset" and "D=" have six characters at most: a token is followed further only
    // when the format uses its text.
    static constexpr int kLongestTracked = 6;

    bool wanted(int index) const
    {
        return index == kAngleColumn || index == kI0Column || index == kIColumn || (dAt >= 0 && index == dAt + 1);
    }

    void endToken(Line &line)
    {
        if (!inToken)
            return;
        const int index = line.count++;
        if (wanted(index) && current.size() > AXafsData::kLongestNumber)
            tooLong = true;
        if (current == QLatin1String("Offset"))
            line.offset = true;
        if (dAt >= 0 && index == dAt + 1) {
            line.spacing = true;
            line.spacingText = current;
        }
        if (dAt < 0 && current == QLatin1String("D="))
            dAt = index;
        if (index < kColumnsRead && wanted(index))
            line.columns[index] = current;
        current.clear();
        inToken = false;
    }

    QTextStream &in;
    QString piece;
    int at = 0;
    QString current;
    bool inToken = false;
    int dAt = -1;
};

} // namespace

bool AXafsData::readFile(const QString &fileName)
{
    VectorState::clearUpper();
    QFile file;
    if (!InputFile::open(file, fileName, QIODevice::ReadOnly | QIODevice::Text, readError)) {
        qDebug() << "Can't open a XAFS file" << fileName;
        return false;
    }
    readError.clear();

    path = fileName;
    minAngle = minE = minMut = kRangeSeed;
    maxAngle = maxE = maxMut = -kRangeSeed;
    points.clear();
    valid = false;
    zeroIntensityPoints = negativeIntensityPoints = nonFiniteIntensityPoints = 0;
    badSpacingPoints = 0;
    badSpacingText.clear();
    bool energiesNotFinite = false;

    double d = kDefaultLatticeSpacing;
    QString dText;
    bool dataStarted = false;
    QTextStream in(&file);
    SpectrumLines lines(in);
    SpectrumLines::Line line;
    qint64 lineNumber = 0;
    while (lines.next(line)) {
        ++lineNumber;
        // A "D=" or "Offset" on a data line acts only after the line has been taken as data.
        if (dataStarted && line.count > 4) {
            XafsPoint p;
            p.angle = TextLine::number(line.columns[kAngleColumn]);
            p.energy = braggEnergy(p.angle, d);
            const double i0 = TextLine::number(line.columns[kI0Column]);
            const double i = TextLine::number(line.columns[kIColumn]);
            p.mut = absorbance(i0, i);
            points.append(p);

            if (i0 == 0 || i == 0)
                ++zeroIntensityPoints;
            if (i0 < 0 || i < 0)
                ++negativeIntensityPoints;
            if (!std::isfinite(i0) || !std::isfinite(i))
                ++nonFiniteIntensityPoints;
            if (!(d > 0) || !std::isfinite(d)) {
                if (badSpacingPoints++ == 0)
                    badSpacingText = dText;
                if (!std::isfinite(p.energy))
                    energiesNotFinite = true;
            }

            if (p.angle < minAngle)
                minAngle = p.angle;
            if (p.angle > maxAngle)
                maxAngle = p.angle;
            if (p.energy < minE)
                minE = p.energy;
            if (p.energy > maxE)
                maxE = p.energy;
            if (p.mut < minMut)
                minMut = p.mut;
            if (p.mut > maxMut)
                maxMut = p.mut;
        }
        // The "Offset" line ends the header; its own numbers are not data.
        if (line.offset)
            dataStarted = true;
        if (line.spacing) {
            dText = line.spacingText;
            d = TextLine::number(dText);
        }
    }
    file.close();

    if (lines.tooLong) {
        points.clear();
        readError =
            QCoreApplication::translate("AXafsData", "%1: line %2 has a number of more than %3 characters; the file "
                                                     "is not read.")
                .arg(fileName)
                .arg(lineNumber + 1)
                .arg(kLongestNumber);
        return false;
    }
    if (energiesNotFinite) {
        points.clear();
        readError =
            QCoreApplication::translate("AXafsData", "%1: the lattice spacing \"D= %2\" makes energies that are not "
                                                     "finite; the spectrum is not valid.")
                .arg(fileName, badSpacingText);
        return false;
    }
    if (dataStarted && !points.isEmpty()) {
        valid = true;
        fitVictoreens();
        return true;
    }
    return false;
}

QString AXafsData::warning() const
{
    QStringList parts;
    if (zeroIntensityPoints > 0)
        parts << QCoreApplication::translate("AXafsData", "%n with an intensity of 0", nullptr, zeroIntensityPoints);
    if (negativeIntensityPoints > 0)
        parts << QCoreApplication::translate("AXafsData", "%n with a negative intensity", nullptr,
                                             negativeIntensityPoints);
    if (nonFiniteIntensityPoints > 0)
        parts << QCoreApplication::translate("AXafsData", "%n with an intensity that is not a finite number", nullptr,
                                             nonFiniteIntensityPoints);
    if (badSpacingPoints > 0)
        parts << QCoreApplication::translate("AXafsData", "%n read with the lattice spacing \"D= %1\"", nullptr,
                                             badSpacingPoints)
                     .arg(badSpacingText);
    if (parts.isEmpty())
        return {};
    return QCoreApplication::translate("AXafsData", "%1: of %2 points, %3; their values are used as read.")
        .arg(path)
        .arg(points.size())
        .arg(parts.join(QStringLiteral(", ")));
}

void AXafsData::fitVictoreens()
{
    if (points.isEmpty())
        return;

    // Points exactly at a limit belong to neither region.
    VictoreenSums pre;
    for (const XafsPoint &p : qAsConst(points))
        if (p.energy < preEEnd)
            pre.add(p);
    pre.fitTwoTerm(pre2C3, pre2C4);
    pre.fitThreeTerm(vic1C0, vic1C3, vic1C4);

    VictoreenSums post;
    for (const XafsPoint &p : qAsConst(points))
        if (p.energy > postEStart)
            post.add(p);
    post.fitTwoTerm(post2C3, post2C4);
    post.fitThreeTerm(vic2C0, vic2C3, vic2C4);
}

double AXafsData::vic1(double e) const
{
    const VictoreenTerms t(e);
    return vic1C0 + vic1C3 * t.l3 + vic1C4 * t.l4;
}

double AXafsData::vic2(double e) const
{
    const VictoreenTerms t(e);
    return vic2C0 + vic2C3 * t.l3 + vic2C4 * t.l4;
}

double AXafsData::edgeJump1() const
{
    const VictoreenTerms t(edgeE);
    return (post2C3 * t.l3 + post2C4 * t.l4) - (pre2C3 * t.l3 + pre2C4 * t.l4);
}

double AXafsData::edgeJump2() const
{
    return vic2(edgeE) - vic1(edgeE);
}

double AXafsData::normalizedMut(const XafsPoint &p) const
{
    const double below = vic1(p.energy);
    return (p.mut - below) / (vic2(p.energy) - below);
}

double AXafsData::interpolateNormalized(const XafsPoint &lo, const XafsPoint &hi, double e) const
{
    const double nLo = normalizedMut(lo);
    return nLo + (normalizedMut(hi) - nLo) / (hi.energy - lo.energy) * (e - lo.energy);
}

double AXafsData::normalizedAt(double e) const
{
    const int n = points.size();
    if (n < 2)
        return 0;
    const XafsPoint &first = points.first();
    const XafsPoint &last = points.last();

    if (first.energy > last.energy) {
        // A downward scan: the points stay in file order (the plots join them as they were
        // measured), and the look-up runs from the end of the file, so the result is the
        // one of the same scan written upward.
        if (e < last.energy || e > first.energy)
            return 0;
        for (int i = n - 1; i >= 1; --i) {
            const XafsPoint &lo = points.at(i);
            const XafsPoint &hi = points.at(i - 1);
            if (lo.energy <= e && e <= hi.energy)
                return interpolateNormalized(lo, hi, e);
        }
        return 0;
    }

    if (e < first.energy || e > last.energy)
        return 0;
    for (int i = 1; i < n; ++i) {
        const XafsPoint &lo = points.at(i - 1);
        const XafsPoint &hi = points.at(i);
        if (lo.energy <= e && e <= hi.energy)
            return interpolateNormalized(lo, hi, e);
    }
    return 0;
}

void AXafsData::normalizedRange(double eFrom, double eTo, double &min, double &max) const
{
    const double jump = edgeJump2();
    for (const XafsPoint &p : qAsConst(points)) {
        if (eFrom <= p.energy && p.energy <= eTo) {
            const double v = (p.mut - vic1(p.energy)) / jump;
            if (v < min)
                min = v;
            if (v > max)
                max = v;
        }
    }
}
