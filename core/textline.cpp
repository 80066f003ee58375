#include "textline.h"

#include <charconv>
#include <cmath>
#include <system_error>

QStringList TextLine::tokens(const QString &line)
{
    // After simplified() the only white space left is single blanks between tokens, so
    // splitting at a blank is the same as splitting at "\s+".
    return line.simplified().split(QLatin1Char(' '));
}

double TextLine::number(const QString &token)
{
    return token.toDouble();
}

void TextLine::tokenRefs(const QString &line, QVector<QStringRef> &refs)
{
    // A token of the simplified line is a maximal run of characters that simplified()
    // does not count as white space; a line without any gives the one empty token.
    refs.clear();
    const QChar *const data = line.constData();
    const int size = line.size();
    int i = 0;
    while (i < size) {
        while (i < size && data[i].isSpace())
            ++i;
        if (i == size)
            break;
        const int start = i;
        while (i < size && !data[i].isSpace())
            ++i;
        refs.append(QStringRef(&line, start, i - start));
    }
    if (refs.isEmpty())
        refs.append(QStringRef(&line, 0, 0));
}

double TextLine::number(const QStringRef &token)
{
    return token.toDouble();
}

double TextLine::slowNumber(const char *begin, const char *end)
{
    // Decimals beyond the exact case (17 significant digits, large exponents) are common
    // enough to deserve std::from_chars, which is correctly rounded as Qt's conversion
    // is. It is trusted only with a token of the strict decimal form it read to the end,
    // and a finite non-zero result: signs, overflow to infinity, underflow to zero and
    // everything else are Qt's own business.
    constexpr std::ptrdiff_t kLongest = 64;
    const char *p = begin;
    bool negative = false;
    if (p != end && (*p == '-' || *p == '+')) {
        negative = *p == '-';
        ++p;
    }
    if (end - p <= kLongest && p != end && (unsigned(*p - '0') < 10 || *p == '.')) {
        double v = 0;
        const std::from_chars_result r = std::from_chars(p, end, v, std::chars_format::general);
        if (r.ec == std::errc() && r.ptr == end && std::isfinite(v) && v != 0)
            return negative ? -v : v;
    }
    return QString::fromLatin1(begin, int(end - begin)).toDouble();
}
