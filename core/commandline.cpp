/*
 * Builds the window program's option parser and reads a command line into a WindowCommandLine. Two
 * shared helpers sit beside it: one gives help text with a fixed program name, the other a
 * one-line error naming an unknown argument as it was typed. parse and help each build a fresh
 * parser through describeWindowOptions, so both describe the same options.
 */
#include "commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include "languagechoice.h"

QString commandLineHelp(const QCommandLineParser &parser, const QString &program)
{
    QString text = parser.helpText();
    // The first line is "Usage: <program path> [options] ...".
    const QString usage = QStringLiteral("Usage: ");
    // end is the space after the program path, so "Usage: ./build/zendrel [options]" becomes
    // "Usage: zendrel [options]".
    const int end = text.indexOf(QLatin1Char(' '), usage.size());
    if (text.startsWith(usage) && end > 0)
        text.replace(usage.size(), end - usage.size(), program);
    return text;
}

QString commandLineError(const QCommandLineParser &parser, const QStringList &args)
{
    const QStringList unknown = parser.unknownOptionNames();
    // Scanning stops at "--", after which nothing is an option; the parser's first unknown name is
    // compared with each argument stripped of its dashes and of any "=value", so "--bogus=1"
    // matches "bogus".
    for (int i = 1; i < args.size() && !unknown.isEmpty(); ++i) {
        const QString &a = args[i];
        if (a == QLatin1String("--"))
            break;
        QString name = a;
        while (name.startsWith(QLatin1Char('-')))
            name.remove(0, 1);
        name = name.section(QLatin1Char('='), 0, 0);
        if (a.startsWith(QLatin1Char('-')) && name == unknown.first())
            return QStringLiteral("unexpected argument ") + a;
    }
    // When no typed argument matches, the parser's own error text is returned.
    return parser.errorText();
}

namespace {

void describeWindowOptions(QCommandLineParser &parser)
{
    // Single-dash words are read as long options, which makes "-en" unknown rather than "-e -n".
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    parser.setApplicationDescription(
        QStringLiteral("Finds the valence of an element from transmission X-ray absorption spectra and images."));
    parser.addOption({{"h", "help"}, QStringLiteral("Shows this help and exits.")});
    parser.addOption({{"v", "version"}, QStringLiteral("Shows the version and exits.")});
    parser.addOption({"j", QStringLiteral("Japanese interface (the default); the later of -j and -e wins.")});
    parser.addOption({"e", QStringLiteral("English interface.")});
    parser.addPositionalArgument(QStringLiteral("JOB.json"), QStringLiteral("A job file to open."),
                                 QStringLiteral("[JOB.json]"));
}

} // namespace

WindowCommandLine WindowCommandLine::parse(const QStringList &args)
{
    QCommandLineParser parser;
    describeWindowOptions(parser);
    WindowCommandLine line;
    // The parser reads every argument even after an error, so help and version are found anywhere.
    const bool parsed = parser.parse(args);
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(QStringLiteral("help")))
        line.request = ShowHelp;
    else if (parser.isSet(QStringLiteral("version")))
        line.request = ShowVersion;
    else if (!parsed) {
        line.request = Refuse;
        line.error = commandLineError(parser, args);
    } else if (positional.size() > 1) {
        line.request = Refuse;
        line.error = QStringLiteral("unexpected argument ") + positional[1];
    }
    // The later of -j and -e decides, read from the option order; with neither, Japanese is used.
    line.japanese = LanguageChoice::japanese(parser.optionNames(), true);
    // value(0) gives an empty path when no job file was given.
    line.jobPath = positional.value(0);
    return line;
}

QString WindowCommandLine::help()
{
    QCommandLineParser parser;
    describeWindowOptions(parser);
    return commandLineHelp(parser, QStringLiteral("zendrel"));
}
