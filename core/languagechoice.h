#ifndef LANGUAGECHOICE_H
#define LANGUAGECHOICE_H

#include <QStringList>

// The interface language chosen on the command line.
class LanguageChoice
{
public:
    // True for Japanese (the default). "-j" chooses Japanese and "-e" English, compared
    // exactly; the later one wins and every other argument is ignored. args[0] is the
    // program name and is skipped.
    static bool japanese(const QStringList &args);
};

#endif
