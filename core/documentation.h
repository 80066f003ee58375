#ifndef DOCUMENTATION_H
#define DOCUMENTATION_H

#include <QString>

// Where the README of this build is: the installed copy beside the program
// (<prefix>/share/doc/zendrel/README.md for <prefix>/bin/zendrel), else the one in the
// source tree the program was built from. Empty when neither exists. Never a network
// address: the documentation is read offline.
QString readmePath(const QString &programDir);

#endif
