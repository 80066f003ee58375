#include "languagechoice.h"

bool LanguageChoice::japanese(const QStringList &args)
{
    bool japanese = true;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("-j"))
            japanese = true;
        else if (args[i] == QLatin1String("-e"))
            japanese = false;
    }
    return japanese;
}
