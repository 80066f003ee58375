// Fuzz target of the line splitter and number conversion that every reader shares: the
// copying and the view-based splitting must agree token for token and number for number,
// on any text (lone surrogates, NUL, every kind of Unicode space included).
#include "fuzzinput.h"
#include "textline.h"

#include <QString>
#include <QStringList>
#include <QVector>

#include <cmath>
#include <cstring>

namespace {

bool sameNumber(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || std::memcmp(&a, &b, sizeof a) == 0;
}

void check(const QString &line)
{
    const QStringList tokens = TextLine::tokens(line);
    QVector<QStringRef> refs;
    TextLine::tokenRefs(line, refs);
    if (tokens.isEmpty())
        FuzzInput::fail("no token at all (a blank line gives one empty token)");
    if (tokens.size() != refs.size())
        FuzzInput::fail("tokens and tokenRefs count differently");
    for (int i = 0; i < tokens.size(); ++i) {
        const QString &token = tokens.at(i);
        if (token != refs.at(i))
            FuzzInput::fail("tokens and tokenRefs split differently");
        if (token.isEmpty() && tokens.size() != 1)
            FuzzInput::fail("an empty token beside others");
        for (const QChar c : token) {
            if (c.isSpace())
                FuzzInput::fail("white space inside a token");
        }
        if (!sameNumber(TextLine::number(token), TextLine::number(refs.at(i))))
            FuzzInput::fail("a token converts differently as a copy and as a view");
        if (!sameNumber(TextLine::number(token), token.toDouble()))
            FuzzInput::fail("the conversion is not QString::toDouble");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const char *bytes = reinterpret_cast<const char *>(data);
    const int n = int(size);
    // The same bytes as the readers may see them: decoded as UTF-8 (the usual locale),
    // as Latin-1, and as raw UTF-16 code units.
    check(QString::fromUtf8(bytes, n));
    check(QString::fromLatin1(bytes, n));
    QString utf16(n / 2, Qt::Uninitialized);
    if (n >= 2)
        std::memcpy(utf16.data(), data, size_t(n / 2) * sizeof(QChar)); // the input need not be aligned
    check(utf16);
    return 0;
}
