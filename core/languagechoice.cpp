/*
 * Picks the interface language from the command-line options in order and installs Qt's and the
 * program's Japanese catalogues, the program's last so it is asked first.
 */
#include "languagechoice.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool LanguageChoice::japanese(const QStringList &optionNames, bool fallback)
{
    bool japanese = fallback;
    // Each occurrence overrides the one before: "j" then "e" gives English.
    for (const QString &name : optionNames) {
        if (name == QLatin1String("j"))
            japanese = true;
        else if (name == QLatin1String("e"))
            japanese = false;
    }
    return japanese;
}

void LanguageChoice::installJapanese(QTranslator &qtTexts, QTranslator &programTexts)
{
    // The translator installed last is asked first.
    if (qtTexts.load(QStringLiteral("qtbase_ja"), QLibraryInfo::location(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(&qtTexts);
    if (programTexts.load(QStringLiteral(":zendrel_ja_JP"), QCoreApplication::applicationDirPath()))
        QCoreApplication::installTranslator(&programTexts);
}
