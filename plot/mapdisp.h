#ifndef MAPDISP_H
#define MAPDISP_H

#include <QFrame>

class MapPanel;
class PopBase;
class QLabel;
class QPushButton;
class QVBoxLayout;

// The map panel's place among the result plots: a header with the title and "P/D", which
// moves the panel into a window of its own and back, as every other plot panel does.
class MapDisp : public QFrame
{
    Q_OBJECT

public:
    explicit MapDisp(QWidget *parent = nullptr);
    ~MapDisp() override;

    MapPanel *panel() const { return content; }
    bool isDocked() const { return docked; }
    PopBase *popOutWindow() const { return popWindow; }

public slots:
    void popDock();

private:
    MapPanel *content;
    QLabel *title;
    QPushButton *popDockButton;
    QVBoxLayout *layout;
    PopBase *popWindow; // owned; shown while the panel is popped out
    bool docked = true;
};

#endif
