#ifndef COMMANDLINE_H
#define COMMANDLINE_H

#include <QString>

class QCommandLineParser;

// The parser's help text, its usage line naming `program` rather than the path the
// program was started by (so man pages made from it read "zendrel", not "./build/zendrel").
// Needs a QCoreApplication (the parser reads the program path from it).
QString commandLineHelp(const QCommandLineParser &parser, const QString &program);

// What is wrong with a command line the parser refused, in one line: "unexpected
// argument --bogus" for the first argument the parser did not know, as it was typed.
QString commandLineError(const QCommandLineParser &parser, const QStringList &args);

// The command line of the window program, zendrel:
//   zendrel [-h] [-v] [-j | -e] [JOB.json]
// "-j" (Japanese, the default) and "-e" (English): the later one wins. Options are
// whole words ("-en" is an unknown option, not "-e -n"). Help wins over version, and
// both over a refusal, so `zendrel --help --bogus` still shows the help.
class WindowCommandLine
{
public:
    enum Request { Run, ShowHelp, ShowVersion, Refuse };

    static WindowCommandLine parse(const QStringList &args); // args[0] is the program

    Request request = Run;
    bool japanese = true;
    // The job file to open at start; empty when none was given.
    QString jobPath;
    // For Refuse: one line naming what is wrong.
    QString error;

    // The help text (needs a QCoreApplication).
    static QString help();
};

#endif
