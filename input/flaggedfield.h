#ifndef FLAGGEDFIELD_H
#define FLAGGEDFIELD_H

#include <QCoreApplication>

class QLineEdit;
class TrustFlags;

// A result field that shows a flagged result as such, never as plain numbers: tinted, its
// text headed by the flags' names and its tooltip giving their reasons. Without flags the
// field takes its parent's colours again and keeps its text.
class FlaggedField
{
    Q_DECLARE_TR_FUNCTIONS(FlaggedField)

public:
    static void show(QLineEdit *field, const TrustFlags &flags);
};

#endif
