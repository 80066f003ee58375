#ifndef TEXTLINE_H
#define TEXTLINE_H

#include <QString>
#include <QStringList>
#include <QStringRef>
#include <QVector>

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
};

#endif
