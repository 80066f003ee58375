#include "displays.h"

#include <QDir>
#include <QEvent>
#include <QStyle>

#include "dispabase.h"
#include "mapdisp.h"
#include "mappicturerender.h"
#include "mappanel.h"
#include "mapview.h"
#include "plotexport.h"
#include "resultset.h"
#include "vectorstate.h"
#include "windowplacement.h"

namespace {
// The least height of a row of plots, in lines of text: a header, a legend of five lines,
// the axis and its title.
constexpr int kPlotLines = 14;
} // namespace

Displays::Displays(QWidget *parent) : QFrame(parent)
{
    qRegisterMetaType<Displays::DispId>("Displays::DispId");
    setupUi(this);
    addDisp(new DispABase, tr("Ref1"), DispRef1, 0, 0, 1, 1);
    addDisp(new DispABase, tr("Ref2"), DispRef2, 1, 0, 1, 1);
    addDisp(new DispABase, tr("Target"), DispTarget, 2, 0, 1, 1);
    addDisp(new DispABase, tr("Muts"), DispMuts, 0, 1, 2, 1);
    addDisp(new DispABase, tr("LCF vs 4PS"), DispLCFvs4PS, 2, 1, 1, 1);
    addDisp(new DispABase, tr("Valence histogram"), DispHistA, 0, 2, 1, 1);
    addDisp(new DispABase, tr("Histogram of t"), DispHistT, 1, 2, 1, 1);
    addDisp(new DispABase, tr("t/a"), DispTA, 2, 2, 1, 1);
    addDisp(new DispABase, tr("M2/M3"), DispM2M3, -1, -1, 1, 1);
    // The map picture is no drawing area of its own: it sits to the right of the plots, or
    // below them when the window is too narrow for both side by side.
    map = new MapDisp(this);
    for (int column = 0; column < 3; ++column)
        DispL->setColumnStretch(column, 1);
    // Every plot keeps room to be read; a window too low for them scrolls.
    const int plotHeight = kPlotLines * fontMetrics().height();
    for (int row = 0; row < 3; ++row) {
        DispL->setRowMinimumHeight(row, plotHeight);
        DispL->setRowStretch(row, 1);
    }
    placeMap(true);
    widthBeside = DispL->minimumSize().width();
    // The plots scroll on a screen too small for all of them. At first the window takes
    // the room in which every legend and read-out shows whole, as far as the screen allows.
    constexpr QSize kRoomy(1600, 900);
    new WindowPlacement(this, "plots", [this, kRoomy] {
        const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        const QMargins m = layout()->contentsMargins();
        return (DispContent->sizeHint() + QSize(bar + m.left() + m.right(), bar + m.top() + m.bottom()))
            .expandedTo(kRoomy);
    });
}

void Displays::placeMap(bool beside)
{
    mapIsBeside = beside;
    DispL->removeWidget(map);
    if (beside)
        DispL->addWidget(map, 0, 3, 3, 1);
    else
        DispL->addWidget(map, 3, 0, 1, 3);
    DispL->setColumnStretch(3, beside ? 2 : 0);
    // A fourth row only once the map has been below.
    if (!beside || DispL->rowCount() > 3) {
        DispL->setRowStretch(3, beside ? 0 : 3);
        DispL->setRowMinimumHeight(3, beside ? 0 : kPlotLines * fontMetrics().height() * 2);
    }
}

void Displays::resizeEvent(QResizeEvent *event)
{
    // The room for the plots, less a vertical scroll bar whether it shows or not: the
    // arrangement must not flip as the bar comes and goes.
    const QMargins m = layout()->contentsMargins();
    const int room = width() - m.left() - m.right() - style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const bool beside = room >= widthBeside;
    if (beside != mapIsBeside)
        placeMap(beside);
    QFrame::resizeEvent(event);
}

bool Displays::event(QEvent *event)
{
    const bool handled = QFrame::event(event);
    // A repaint of the window: Qt's background fills leave the upper vector state dirty,
    // which slows every SSE and AVX instruction on this thread afterwards.
    if (event->type() == QEvent::UpdateRequest)
        VectorState::clearUpper();
    return handled;
}

Displays::~Displays()
{
    for (DispABase *panel : qAsConst(panels)) {
        if (!panel->parent())
            delete panel;
    }
}

void Displays::addDisp(DispABase *panel, const QString &title, Displays::DispId id, int column, int row, int columnSpan,
                       int rowSpan)
{
    panel->paintXTitle = true;
    panel->paintYTitle = true;
    panel->setPlotTitle(title);
    if (column >= 0 && row >= 0)
        DispL->addWidget(panel, row, column, rowSpan, columnSpan);
    panels.append(panel);
    ids.append(id);
    connect(panel, &DispABase::draw, this, &Displays::receiveDraw);
    connect(panel, &DispABase::mPressed, this, &Displays::receiveMPressed);
    connect(panel, &DispABase::mDragging, this, &Displays::receiveMDragging);
    connect(panel, &DispABase::mReleased, this, &Displays::receiveMReleased);
}

DispABase *Displays::dispABase(Displays::DispId id) const
{
    const int i = ids.indexOf(id);
    return i < 0 ? nullptr : panels.at(i);
}

MapPanel *Displays::mapPanel() const
{
    return map->panel();
}

void Displays::refit(std::initializer_list<Displays::DispId> changed)
{
    for (Displays::DispId id : changed) {
        for (int i = 0; i < panels.size(); ++i) {
            if (ids.at(i) == id) {
                panels.at(i)->DispA->rangeSet = false;
                panels.at(i)->DispA->update();
            }
        }
    }
}

void Displays::updateAll()
{
    // The areas before the window: an area marked after its window's full update would be
    // painted twice.
    for (DispABase *panel : qAsConst(panels))
        panel->DispA->update();
    QFrame::update();
}

void Displays::update()
{
    updateAll();
}

void Displays::receiveDraw(QStylePainter *p)
{
    for (int i = 0; i < panels.size(); ++i) {
        if (panels.at(i) == sender())
            emit draw(ids.at(i), panels.at(i), p);
    }
}

void Displays::receiveMPressed(MouseC *m)
{
    emit mPressed(qobject_cast<DispABase *>(sender()), m);
}

void Displays::receiveMDragging(MouseC *m)
{
    emit mDragging(qobject_cast<DispABase *>(sender()), m);
}

void Displays::receiveMReleased(MouseC *m)
{
    emit mReleased(qobject_cast<DispABase *>(sender()), m);
}

QStringList Displays::plotFileNames(const PlotChoice &choice) const
{
    PlotExport::Format format = PlotExport::Png;
    PlotExport::formatFromName(choice.format, format);
    QStringList names;
    // The plots of the window; the one kept out of it (M2/M3) is no plot a user sees.
    for (DispABase *panel : panels)
        names.append(panel->parent() ? PlotExport::fileName(panel, format) : QString());
    const MapView *view = mapPanel()->view();
    if (view->map().pixelCount() > 0)
        names.append(mapFileName(view->settings().quantity, QStringLiteral("png")));
    return names;
}

bool Displays::addPlots(ResultSet &set, const QString &folder, const PlotChoice &choice, QString &error) const
{
    PlotExport::Format format = PlotExport::Png;
    PlotExport::formatFromName(choice.format, format);
    const QDir dir(folder);
    const QStringList names = plotFileNames(choice);
    for (int i = 0; i < names.size(); ++i) {
        if (names.at(i).isEmpty())
            continue;
        const QString path = dir.filePath(names.at(i));
        QByteArray bytes;
        if (i < panels.size()) {
            DispABase *panel = panels.at(i);
            const QSize size = choice.width > 0 ? QSize(choice.width, choice.height) : panel->DispA->size();
            bytes = PlotExport::bytes(panel, format, size, choice.dpi);
        } else {
            // The map picture as the plots: at the size asked (or its own) and drawn at the dpi asked.
            const MapView *view = mapPanel()->view();
            const QSize size = choice.width > 0 ? QSize(choice.width, choice.height) : view->size();
            bytes = MapPictureRender::pngBytes(view->picture(size, choice.dpi));
        }
        if (bytes.isEmpty()) {
            error = tr("Could not write %1").arg(path);
            return false;
        }
        set.add(path, bytes);
    }
    return true;
}

bool Displays::saveAllPlots(const QString &folder, const PlotChoice &choice, QStringList &written, QString &error,
                            bool overwrite) const
{
    ResultSet set;
    return addPlots(set, folder, choice, error) && set.write(overwrite, error, written);
}
