#include <QApplication>
#include <QTranslator>

#include "body.h"
#include "languagechoice.h"

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);

    // The translator must outlive the event loop: Qt consults it for every translated text.
    QTranslator translator;
    if (LanguageChoice::japanese(QCoreApplication::arguments())) {
        translator.load(":zendrel_ja_JP", QCoreApplication::applicationDirPath());
        QCoreApplication::installTranslator(&translator);
    }

    Body body;
    body.show();
    return app.exec();
}
