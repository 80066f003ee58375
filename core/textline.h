#ifndef TEXTLINE_H
#define TEXTLINE_H

#include <QString>
#include <QStringList>
#include <QStringRef>
#include <QVector>
#include <QtGlobal>
#include <QtAlgorithms>

#include <cstring>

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
        return quickPrefix(begin, end, end, v, stop) && stop == end ? v : slowNumber(begin, end);
    }

    // For readers that split and convert in one pass: reads a plain decimal at p, up to
    // end, and sets stop just past it. True when the decimal is of the form converted here;
    // a caller whose token ends at stop then has in v what number(p, stop) gives. Memory up
    // to readable (at least end) may be read in words of eight bytes; a reader that passes
    // more than end must have the byte at end be no digit.
    static bool quickPrefix(const char *p, const char *end, const char *readable, double &v, const char *&stop);

    // The commonest tokens of data files, "[-]digits[.digits]" with fewer than eight digits
    // on either side and ended by a blank, a tab or a line end, read from two words: true,
    // with v and stop, for such a token at p, and v is what number(p, stop) gives. The 24
    // bytes from p must be readable, and a reader's text must end in a line end or have a
    // byte after it that is no digit.
    static bool shortDecimal(const char *p, double &v, const char *&stop);

private:
    static int wordDigits(const char *p, quint64 &value);
    static bool digitRun(const char *&p, const char *end, const char *readable, quint64 &significand, int &digits);
    static double slowNumber(const char *begin, const char *end);
};

// The word-at-a-time conversion itself, in a file of its own.
#include "fastdecimal.h"

#endif
