#ifndef SIXDIGITS_H
#define SIXDIGITS_H

// The map file's numbers as QString::number(v, 'g', 6) writes them, without Qt: six
// significant digits found in whole-number arithmetic (128-bit, see sixDigits), std::to_chars
// with Qt's tie rule for what that does not cover. Kept beside the plain path because the
// map file's goal needs it: on a 1024 x 1024 map the text is formatted 2.2 to 2.9 times
// faster than with std::to_chars and the tie rule alone (bench_plainpaths, BM_MapText, on
// the 2-core machine). tst_mapfile_diff checks it against QString::arg to the byte.
// Included by MapFile alone; inline so that its field writer keeps the calls inlined.

#include <QtGlobal>

#include <charconv>
#include <cmath>
#include <cstring>

namespace SixDigits {

// Whether the finite, non-zero v lies exactly halfway between two six-digit decimals,
// that is v = N * 10^E with N a seven-digit number ending in 5. Writing v = odd * 2^e2
// with odd an odd integer, the power of two fixes E = e2 (N is odd), so N is odd / 5^e2
// when e2 >= 0 and odd * 5^-e2 otherwise; whole-number arithmetic settles it exactly.
inline bool isSixDigitTie(double v)
{
    constexpr quint64 kLow = 1000000;   // smallest seven-digit number
    constexpr quint64 kHigh = 10000000; // smallest eight-digit number
    int exponent = 0;
    const double fraction = std::frexp(std::fabs(v), &exponent);
    auto odd = quint64(std::ldexp(fraction, 53)); // exact: at most 53 significant bits
    int e2 = exponent - 53;
    while ((odd & 1) == 0) {
        odd >>= 1;
        ++e2;
    }
    if (e2 >= 0) {
        // N = odd / 5^e2 >= 10^6 needs 5^e2 < 2^53 / 10^6, so e2 <= 14.
        if (odd < kLow || e2 > 14)
            return false;
        for (int i = 0; i < e2; ++i) {
            if (odd % 5 != 0)
                return false;
            odd /= 5;
        }
        return odd >= kLow && odd < kHigh && odd % 5 == 0;
    }
    for (int i = 0; i < -e2; ++i) {
        odd *= 5;
        if (odd >= kHigh)
            return false;
    }
    return odd >= kLow;
}

// Six significant digits of a positive normal v in whole-number arithmetic: the digits
// n (100000 to 999999) and the decimal exponent x of the rounded value, so that v rounds
// to n * 10^(x - 5), a value exactly halfway rounding up as Qt rounds it. v = m * 2^e2
// exactly, and n is the quotient of m * 2^e2 * 10^(5 - x), taken with its remainder in
// 128 bits. False outside the decades this covers (|x| > kFastDecades).
constexpr int kFastDecades = 20;

inline bool sixDigits(double v, quint32 &n, int &x)
{
    // unsigned __int128 is a GCC and Clang extension; formatG6's std::to_chars path is the
    // way for a compiler without it.
    using Wide = unsigned __int128;
    static constexpr quint64 kPowersOfFive[] = {1ull,
                                                5ull,
                                                25ull,
                                                125ull,
                                                625ull,
                                                3125ull,
                                                15625ull,
                                                78125ull,
                                                390625ull,
                                                1953125ull,
                                                9765625ull,
                                                48828125ull,
                                                244140625ull,
                                                1220703125ull,
                                                6103515625ull,
                                                30517578125ull,
                                                152587890625ull,
                                                762939453125ull,
                                                3814697265625ull,
                                                19073486328125ull,
                                                95367431640625ull,
                                                476837158203125ull,
                                                2384185791015625ull,
                                                11920928955078125ull,
                                                59604644775390625ull,
                                                298023223876953125ull,
                                                1490116119384765625ull};
    quint64 bits;
    std::memcpy(&bits, &v, sizeof bits);
    const int biased = int(bits >> 52) & 0x7ff;
    if (biased == 0 || biased == 0x7ff)
        return false; // subnormal, infinite or not a number
    const quint64 m = (bits & ((quint64(1) << 52) - 1)) | (quint64(1) << 52);
    const int e2 = biased - 1075;

    // First guess of the decade: floor(log10(2^e)) = floor(e * 78913 / 2^18) for the
    // exponents of normal doubles, one more when v reaches the next power of ten. The
    // powers below 1 are not exact, so the guess may still be one off; the loop mends it.
    static constexpr double kPowersOfTen[] = {
        1e-21, 1e-20, 1e-19, 1e-18, 1e-17, 1e-16, 1e-15, 1e-14, 1e-13, 1e-12, 1e-11, 1e-10, 1e-9, 1e-8, 1e-7,
        1e-6,  1e-5,  1e-4,  1e-3,  1e-2,  1e-1,  1e0,   1e1,   1e2,   1e3,   1e4,   1e5,   1e6,  1e7,  1e8,
        1e9,   1e10,  1e11,  1e12,  1e13,  1e14,  1e15,  1e16,  1e17,  1e18,  1e19,  1e20,  1e21};
    x = ((biased - 1023) * 78913) >> 18;
    if (x >= -kFastDecades - 1 && x <= kFastDecades && v >= kPowersOfTen[x + 1 + kFastDecades + 1])
        ++x;
    for (int attempt = 0; attempt < 3; ++attempt) {
        if (x < -kFastDecades || x > kFastDecades)
            return false;
        const int k = 5 - x; // the power of ten that brings v to six integer digits
        Wide quotient = 0;
        bool roundUp = false;
        if (k >= 0) {
            // m * 5^k * 2^(e2 + k)
            const Wide p = Wide(m) * kPowersOfFive[k];
            const int shift = e2 + k;
            if (shift >= 0) {
                if (shift > 40)
                    return false;
                quotient = p << shift;
            } else {
                const int right = -shift;
                if (right >= 127)
                    return false;
                quotient = p >> right;
                const Wide remainder = p - (quotient << right);
                roundUp = remainder >= (Wide(1) << (right - 1));
            }
        } else {
            // m * 2^e2 / (5^j * 2^j), j = -k
            const int j = -k;
            Wide numerator = m;
            Wide denominator = kPowersOfFive[j];
            const int shift = e2 - j;
            if (shift >= 0) {
                if (shift > 60)
                    return false;
                numerator <<= shift;
            } else {
                if (-shift > 60)
                    return false;
                denominator <<= -shift;
            }
            quotient = numerator / denominator;
            const Wide remainder = numerator - quotient * denominator;
            roundUp = remainder >= denominator - remainder; // at least half the divisor
        }
        if (quotient >= 1000000) {
            ++x;
            continue;
        }
        if (quotient < 100000) {
            --x;
            continue;
        }
        n = quint32(quotient) + (roundUp ? 1 : 0);
        if (n == 1000000) { // 999999.5 and the like round up into the next decade
            n = 100000;
            ++x;
        }
        return true;
    }
    return false;
}

// The 'g' format of six significant digits from those digits: plain notation for decimal
// exponents from -4 to 5, scientific otherwise, trailing zeros dropped, an exponent of at
// least two digits. Returns the end.
inline char *putSixDigits(char *out, bool negative, quint32 n, int x)
{
    static constexpr char kPairs[] = "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
                                     "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
                                     "8081828384858687888990919293949596979899";
    // The six digits, and how many are left without the trailing zeros.
    char digits[16] = {};
    std::memcpy(digits, kPairs + 2 * (n / 10000), 2);
    std::memcpy(digits + 2, kPairs + 2 * (n / 100 % 100), 2);
    std::memcpy(digits + 4, kPairs + 2 * (n % 100), 2);
    int count = 6;
    for (quint32 rest = n; rest % 10 == 0; rest /= 10)
        --count;

    // The parts go in as whole words; what a word writes past its part is written over.
    *out = '-';
    out += negative;
    if (x < -4 || x >= 6) {
        std::memcpy(out + 1, digits, 8);
        out[0] = digits[0];
        out[1] = '.';
        out += count > 1 ? count + 1 : 1;
        *out++ = 'e';
        *out++ = x < 0 ? '-' : '+';
        const int e = x < 0 ? -x : x;
        if (e >= 100)
            *out++ = char('0' + e / 100);
        std::memcpy(out, kPairs + 2 * (e % 100), 2);
        return out + 2;
    }
    if (x >= 0) {
        std::memcpy(out, digits, 8);
        out[x + 1] = '.';
        std::memcpy(out + x + 2, digits + x + 1, 8);
        return out + (count > x + 1 ? count + 1 : x + 1);
    }
    std::memcpy(out, "0.0000", 6);
    std::memcpy(out - x + 1, digits, 8);
    return out + 1 - x + count;
}

// Writes v as QString::number(v, 'g', 6) does and returns the length. Qt rounds a value
// exactly halfway away from zero and writes every NaN as "nan" and -0 as "0", where the
// C library's conversion would round halfway cases to even and keep the signs; those
// cases are mended here, the rest is the same correctly rounded 'g' conversion.
inline int formatG6(double v, char *out, char *end)
{
    quint32 n = 0;
    int x = 0;
    if (v != 0 && sixDigits(std::fabs(v), n, x))
        return int(putSixDigits(out, v < 0, n, x) - out);
    if (std::isnan(v)) {
        std::memcpy(out, "nan", 3);
        return 3;
    }
    if (v == 0) {
        out[0] = '0';
        return 1;
    }
    if (std::isfinite(v) && isSixDigitTie(v))
        v = std::nextafter(v, v > 0 ? HUGE_VAL : -HUGE_VAL);
    return int(std::to_chars(out, end, v, std::chars_format::general, 6).ptr - out);
}

} // namespace SixDigits

#endif
