#include "textline.h"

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
