#ifndef PLOTCHOICE_H
#define PLOTCHOICE_H

#include <QString>
#include <QStringList>

// How the window saves its plots ("Save all plots..."), as a job file keeps it: the format,
// the size in pixels at 96 dpi (0 x 0: as each plot is shown) and a PNG's resolution.
//
//   "plots": {"format": "pdf", "width": 800, "height": 600}
struct PlotChoice
{
    static constexpr int kMaxSide = 20000; // pixels
    static constexpr int kMinDpi = 72;
    static constexpr int kMaxDpi = 1200;

    QString format = "png"; // one of formats()
    int width = 0;
    int height = 0;
    int dpi = 300;

    // "png", "svg", "pdf".
    static const QStringList &formats();
    bool isDefault() const { return *this == PlotChoice(); }
    bool operator==(const PlotChoice &o) const
    {
        return format == o.format && width == o.width && height == o.height && dpi == o.dpi;
    }
};

#endif
