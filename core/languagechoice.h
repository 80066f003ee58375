#ifndef LANGUAGECHOICE_H
#define LANGUAGECHOICE_H

#include <QStringList>

class QTranslator;

// The interface language chosen on the command line, and the catalogues that show it.
class LanguageChoice
{
public:
    // The later of "-j" (Japanese) and "-e" (English) decides; with neither, `fallback`.
    // `optionNames` are the options a QCommandLineParser found, in the order given
    // (QCommandLineParser::optionNames(), one entry per occurrence, without dashes).
    static bool japanese(const QStringList &optionNames, bool fallback);

    // Installs Qt's own Japanese texts (its file dialogs and message boxes, from
    // Debian's qttranslations5-l10n), quietly skipped when they are not installed, and
    // then the program's catalogue, which therefore wins where both translate a text.
    // Both translators must outlive every translated text: Qt consults them each time.
    static void installJapanese(QTranslator &qtTexts, QTranslator &programTexts);
};

#endif
