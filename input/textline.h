#ifndef TEXTLINE_H
#define TEXTLINE_H

#include <QString>
#include <QStringList>
#include <QStringRef>
#include <QVector>
#include <QtGlobal>

// The one rule every reader of the program's text files follows: simplify the line
// (trim, collapse inner white space to one blank), split it at white space keeping
// empty tokens (a blank line gives one empty token), and convert numbers with the
// C-locale conversion, a token that is not a number reading as 0.
class TextLine
{
public:
    static QStringList tokens(const QString &line);
    static double number(const QString &token);

    // The same tokens as tokens(), as views into line instead of copies (refs is
    // emptied first and keeps its capacity): for readers of files with millions of lines.
    static void tokenRefs(const QString &line, QVector<QStringRef> &refs);
    static double number(const QStringRef &token);

    // The conversion of a token given as bytes, each byte one Latin-1 character (so any
    // ASCII token): to the last bit the value of number(QString::fromLatin1(token)).
    // Plain decimals are converted here, correctly rounded as Qt's conversion is; every
    // other token (signs twice, "inf", "nan", hex, junk, overflow, underflow, very long
    // digit strings) goes through Qt itself.
    static double number(const char *begin, const char *end)
    {
        double v;
        const char *stop;
        return quickPrefix(begin, end, v, stop) && stop == end ? v : slowNumber(begin, end);
    }

    // For readers that split and convert in one pass: reads a plain decimal at p and sets
    // stop just past it. True when the decimal is of the form converted here; a caller
    // whose token ends at stop then has in v what number(p, stop) gives.
    static bool quickPrefix(const char *p, const char *end, double &v, const char *&stop);

private:
    static double slowNumber(const char *begin, const char *end);
};

// Clinger's exact case: a decimal [+-]digits[.digits][(e|E)[+-]digits] whose significand
// has at most 19 digits, is at most 2^53 and whose power of ten is within 10^±22: the
// significand and the power are then exact doubles, and the one multiplication or
// division is correctly rounded, hence equal to any correctly rounded conversion.
inline bool TextLine::quickPrefix(const char *p, const char *end, double &out, const char *&stop)
{
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                              1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                              1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr quint64 kLargestExact = quint64(1) << 53;
    constexpr int kMostDigits = 19;

    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    quint64 significand = 0;
    int digits = 0; // digits taken into the significand, leading zeros not counted
    int scale = 0;  // the power of ten the significand is to be multiplied by
    bool anyDigit = false;
    for (; p != end && unsigned(*p - '0') < 10; ++p) {
        anyDigit = true;
        if (significand == 0 && *p == '0')
            continue;
        if (digits == kMostDigits)
            return false;
        significand = significand * 10 + unsigned(*p - '0');
        ++digits;
    }
    if (p != end && *p == '.') {
        for (++p; p != end && unsigned(*p - '0') < 10; ++p) {
            anyDigit = true;
            --scale;
            if (significand == 0 && *p == '0')
                continue;
            if (digits == kMostDigits)
                return false;
            significand = significand * 10 + unsigned(*p - '0');
            ++digits;
        }
    }
    if (!anyDigit)
        return false;
    if (p != end && (*p == 'e' || *p == 'E')) {
        ++p;
        bool negativeExponent = false;
        if (p != end && (*p == '-' || *p == '+')) {
            negativeExponent = *p == '-';
            ++p;
        }
        int exponent = 0;
        int exponentDigits = 0;
        for (; p != end && unsigned(*p - '0') < 10; ++p) {
            if (++exponentDigits > 4)
                return false;
            exponent = exponent * 10 + int(*p - '0');
        }
        if (exponentDigits == 0)
            return false;
        scale += negativeExponent ? -exponent : exponent;
    }
    stop = p;

    double v = 0; // a zero significand is a zero of the token's sign, whatever the exponent
    if (significand != 0) {
        if (significand > kLargestExact || scale < -22 || scale > 22)
            return false;
        v = scale < 0 ? double(significand) / kPowersOfTen[-scale] : double(significand) * kPowersOfTen[scale];
    }
    out = negative ? -v : v;
    return true;
}

#endif
