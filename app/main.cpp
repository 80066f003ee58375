#include <QApplication>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>

#include "body.h"
#include "commandline.h"
#include "filedialogsize.h"
#include "languagechoice.h"
#include "zendrelversion.h"

namespace {

QStringList argumentList(int argc, char *argv[])
{
    QStringList args;
    for (int i = 0; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return args;
}

} // namespace

int main(int argc, char *argv[])
{
    // Help and version are answered before the window's application object exists, so
    // they work without a display (help2man runs them at build time).
    const WindowCommandLine asked = WindowCommandLine::parse(argumentList(argc, argv));
    if (asked.request == WindowCommandLine::ShowHelp || asked.request == WindowCommandLine::ShowVersion) {
        QCoreApplication core(argc, argv);
        QTextStream out(stdout);
        if (asked.request == WindowCommandLine::ShowHelp)
            out << WindowCommandLine::help();
        else
            out << "zendrel " << zendrelVersion() << '\n';
        return 0;
    }

    QApplication app(argc, argv);
    QCoreApplication::setApplicationVersion(zendrelVersion());
    // Parsed again without the options that QApplication takes for itself (-platform, -style...).
    const WindowCommandLine line = WindowCommandLine::parse(QCoreApplication::arguments());
    if (line.request == WindowCommandLine::Refuse) {
        QTextStream err(stderr);
        err << "zendrel: " << line.error << '\n' << WindowCommandLine::help();
        return 1;
    }

    // The translators must outlive the event loop: Qt consults them for every translated text.
    QTranslator qtTexts;
    QTranslator programTexts;
    if (line.japanese)
        LanguageChoice::installJapanese(qtTexts, programTexts);

    // Qt's file dialogs open large enough to show their columns.
    FileDialogSize fileDialogSize;
    app.installEventFilter(&fileDialogSize);

    Body body;
    body.show();
    if (!line.jobPath.isEmpty())
        body.openJob(line.jobPath);
    return app.exec();
}
