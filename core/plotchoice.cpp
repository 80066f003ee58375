/*
 * Lists the save formats that PlotChoice::format may take.
 */
#include "plotchoice.h"

const QStringList &PlotChoice::formats()
{
    static const QStringList names{"png", "svg", "pdf"};
    return names;
}
