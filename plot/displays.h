#ifndef DISPLAYS_H
#define DISPLAYS_H

#include <QFrame>
#include <QList>
#include <QString>
#include <QStylePainter>

#include <initializer_list>

#include "dispabase.h"
#include "mousec.h"
#include "plotchoice.h"
#include "ui_displays.h"

// The window with all plot panels in one grid. It knows each panel's identity and turns the
// panels' anonymous repaint requests into draw(id, panel, painter).
//
// Repaints: call update() (or updateAll()) on a Displays pointer. Both repaint every panel,
// docked or popped out into its own window; QWidget::update() called through a QWidget pointer
// reaches only the panels docked in this window.
class MapDisp;
class MapPanel;
class ResultSet;

class Displays : public QFrame, public Ui::Displays
{
    Q_OBJECT

public:
    enum DispId {
        DispRef1,
        DispRef2,
        DispTarget,
        DispMuts,
        DispLCFvs4PS,
        DispHistA,
        DispHistT,
        DispTA,
        DispM2M3,
    };
    Q_ENUM(DispId)

    explicit Displays(QWidget *parent = nullptr);
    // Frees the panels that never got a place in the window (they have no parent).
    ~Displays() override;

    // Registers a panel under id; a column or row below 0 leaves it out of the window.
    void addDisp(DispABase *panel, const QString &title, Displays::DispId id, int column, int row, int columnSpan,
                 int rowSpan);
    // The first panel registered with id, or null.
    DispABase *dispABase(Displays::DispId id) const;
    // The valence map's panel, beside the other result plots.
    MapPanel *mapPanel() const;
    MapDisp *mapDisp() const { return map; }

    // Saves every plot of the window, and the map picture when there is a map (always a PNG,
    // at the size and dpi asked as the plots), into folder as choice asks, each under its
    // title ("Muts.pdf", "t_ts_map.png"); the paths written land in
    // written. The files are one ResultSet: all of them are written, or none; false with the
    // reason in error.
    bool saveAllPlots(const QString &folder, const PlotChoice &choice, QStringList &written, QString &error,
                      bool overwrite = true) const;
    // Draws the same files and adds them to set, unwritten; false with the reason in error.
    bool addPlots(ResultSet &set, const QString &folder, const PlotChoice &choice, QString &error) const;
    // The file names saveAllPlots gives: one per panel (empty for a panel that is not saved),
    // then the map picture's when there is a map.
    QStringList plotFileNames(const PlotChoice &choice) const;

    // The data of these plots changed (a new map, mask or rows): each shows all of its data
    // at its next repaint, as after a double click, whatever it was zoomed to.
    void refit(std::initializer_list<Displays::DispId> changed);

    QList<DispABase *> panels;
    QList<Displays::DispId> ids;
    // How "Save all plots..." saved the plots last, as a job keeps it.
    PlotChoice plotChoice;

public slots:
    // Repaints this window and the drawing area of every registered panel, docked or not.
    void updateAll();
    // The same as updateAll(); hides QWidget::update() so that calls and connections made on a
    // Displays reach popped-out panels too.
    void update();

signals:
    void draw(Displays::DispId id, DispABase *dab, QStylePainter *p);
    void mPressed(DispABase *dab, MouseC *m);
    void mDragging(DispABase *dab, MouseC *m);
    void mReleased(DispABase *dab, MouseC *m);

public:
    // True while the map sits to the right of the plots; below them in a narrow window.
    bool mapBeside() const { return mapIsBeside; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    // After the window has painted itself, the upper vector state is cleared (vectorstate.h).
    bool event(QEvent *event) override;

private:
    MapDisp *map = nullptr;
    // The map beside the plots or below them (placeMap), whichever the window's width allows,
    // so that the window scrolls down only; the minimum widths of both arrangements.
    void placeMap(bool beside);
    bool mapIsBeside = true;
    int widthBeside = 0;

private slots:
    void receiveDraw(QStylePainter *p);
    void receiveMPressed(MouseC *m);
    void receiveMDragging(MouseC *m);
    void receiveMReleased(MouseC *m);
};

#endif
