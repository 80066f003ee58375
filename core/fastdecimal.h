#ifndef FASTDECIMAL_H
#define FASTDECIMAL_H

// TextLine's conversion of plain decimals, eight digits at a time: the hand-written path
// behind TextLine::number(begin, end), quickPrefix and shortDecimal, with Qt's own
// conversion (TextLine::slowNumber) for every other token. Kept because the image reading
// goal needs it: on a 1024 x 1024 image's numbers it converts 1.4 to 3.0 times faster than
// std::from_chars and 1.2 to 2.5 times faster than Debian's fast_float 3.9 (bench_plainpaths,
// BM_Numbers, on the 2-core machine). tst_textline_diff
// checks it against Qt's conversion to the last bit. Included by textline.h.

#include <QtGlobal>
#include <QtAlgorithms>

#include <cstring>

#include "textline.h"

// The exact case needs a significand of at most this many digits, leading zeros included.
constexpr int kMostSignificandDigits = 19;

// The run of decimal digits that starts the eight bytes at p: their number (8 for a whole
// word of digits) and, in value, the number they make. The bytes less '0' are all below
// 10 up to the first that is no digit (a borrow or carry of a later byte never reaches an
// earlier one), and the run's digits, moved to the top of the word, make an eight-digit
// number with leading zeros that three multiplications put together.
Q_ALWAYS_INLINE int TextLine::wordDigits(const char *p, quint64 &value)
{
    quint64 word;
    std::memcpy(&word, p, sizeof word);
    const quint64 values = word - 0x3030303030303030ull;
    const quint64 noDigit = (values | (values + 0x7676767676767676ull)) & 0x8080808080808080ull;
    const int n = noDigit ? int(qCountTrailingZeroBits(noDigit) / 8) : 8;
    if (n == 0) {
        value = 0;
        return 0;
    }
    quint64 v = values << (8 * (8 - n));
    v = v * 10 + (v >> 8);
    value = ((v & 0x000000FF000000FFull) * (100 + (1000000ull << 32)) +
             ((v >> 16) & 0x000000FF000000FFull) * (1 + (10000ull << 32))) >>
            32;
    return n;
}

// Takes the run of decimal digits at p into significand, counting them in digits; false
// when the digits would be more than kMostSignificandDigits. Eight digits at a time where
// eight bytes can be read: the bytes less '0' are all below 10 up to the first that is no
// digit, and the run's digits, moved to the top of the word, make an eight-digit number
// with leading zeros that three multiplications put together.
Q_ALWAYS_INLINE bool TextLine::digitRun(const char *&p, const char *end, const char *readable, quint64 &significand,
                                        int &digits)
{
    static constexpr quint64 kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000, 100000000};
    while (readable - p >= 8) {
        quint64 value;
        const int run = wordDigits(p, value);
        qint64 n = run;
        if (n > end - p) { // the word held digits past the end: drop them
            n = end - p;
            value /= kPowers[run - n];
        }
        if (n == 0)
            return true;
        if (digits + n > kMostSignificandDigits)
            return false;
        significand = significand * kPowers[n] + value;
        digits += int(n);
        p += n;
        if (n < 8)
            return true;
    }
    for (; p != end && unsigned(*p - '0') < 10; ++p) {
        if (digits == kMostSignificandDigits)
            return false;
        significand = significand * 10 + unsigned(*p - '0');
        ++digits;
    }
    return true;
}

// "[-]digits[.digits]", fewer than eight digits on either side; see the declaration.
Q_ALWAYS_INLINE bool TextLine::shortDecimal(const char *p, double &out, const char *&stop)
{
    static constexpr double kPowersOfTen[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7};
    const bool negative = *p == '-';
    p += negative;
    quint64 whole;
    const int wholeDigits = wordDigits(p, whole);
    if (wholeDigits == 8)
        return false;
    p += wholeDigits;
    quint64 significand = whole;
    int fractionDigits = 0;
    if (*p == '.') {
        quint64 fraction;
        fractionDigits = wordDigits(p + 1, fraction);
        if (fractionDigits == 8 || wholeDigits + fractionDigits == 0)
            return false;
        static constexpr quint64 kPowers[] = {1, 10, 100, 1000, 10000, 100000, 1000000, 10000000};
        significand = whole * kPowers[fractionDigits] + fraction;
        p += 1 + fractionDigits;
    } else if (wholeDigits == 0) {
        return false;
    }
    if (*p != ' ' && *p != '\t' && *p != '\n')
        return false;
    stop = p;
    // At most fourteen digits: an exact double, divided once by an exact power of ten.
    const double v = double(significand) / kPowersOfTen[fractionDigits];
    out = negative ? -v : v;
    return true;
}

// Clinger's exact case: a decimal [+-]digits[.digits][(e|E)[+-]digits] whose significand
// has at most 19 digits, is at most 2^53 and whose power of ten is within 10^±22: the
// significand and the power are then exact doubles, and the one multiplication or
// division is correctly rounded, hence equal to any correctly rounded conversion.
Q_ALWAYS_INLINE bool TextLine::quickPrefix(const char *p, const char *end, const char *readable, double &out,
                                           const char *&stop)
{
    static constexpr double kPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                              1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    constexpr quint64 kLargestExact = quint64(1) << 53;

    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    quint64 significand = 0;
    int digits = 0;
    if (!digitRun(p, end, readable, significand, digits))
        return false;
    int scale = 0; // the power of ten the significand is to be multiplied by
    if (p != end && *p == '.') {
        ++p;
        const int integerDigits = digits;
        if (!digitRun(p, end, readable, significand, digits))
            return false;
        scale = integerDigits - digits;
    }
    if (digits == 0)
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
