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
