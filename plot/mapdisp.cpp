/*
 * Hosts the map panel in a framed box with a title and a pop/dock button, and moves that panel
 * between this box and a separate PopBase window. The title follows the map's quantity through
 * pictureChanged. popDock toggles docked by adding content to the other layout. Closing the pop
 * window also calls popDock, which puts the panel back.
 */
#include "mapdisp.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "mappanel.h"
#include "mapview.h"
#include "popbase.h"

namespace {
constexpr QSize kPopWindowSize(900, 700);
}

MapDisp::MapDisp(QWidget *parent) : QFrame(parent)
{
    setFrameShape(QFrame::StyledPanel);
    content = new MapPanel(this);
    title = new QLabel(mapTitle(MapQuantity::Valence), this);
    popDockButton = new QPushButton(tr("P/D"), this);
    popDockButton->setToolTip(tr("Moves the map into a window of its own and back"));
    auto *header = new QHBoxLayout;
    header->addWidget(title, 1);
    header->addWidget(popDockButton);
    layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->addLayout(header);
    layout->addWidget(content, 1);
    setWindowTitle(title->text());

    // Created without a parent, so it is a top-level window; the destructor frees it.
    popWindow = new PopBase;
    popWindow->resize(kPopWindowSize);
    popWindow->setWindowTitle(title->text());
    // The title names the quantity shown ("t/ts map").
    connect(content->view(), &MapView::pictureChanged, this, [this] {
        const QString shown = mapTitle(content->view()->settings().quantity);
        // An unchanged quantity leaves all three titles as they are.
        if (shown == title->text())
            return;
        title->setText(shown);
        setWindowTitle(shown);
        popWindow->setWindowTitle(shown);
    });
    connect(popDockButton, &QPushButton::clicked, this, &MapDisp::popDock);
    connect(popWindow, &PopBase::closed, this, &MapDisp::popDock);
}

MapDisp::~MapDisp()
{
    // Takes the panel with it while popped out.
    delete popWindow;
}

void MapDisp::popDock()
{
    // A close of the hidden window while docked must not pop the panel out.
    if (sender() == popWindow && docked)
        return;
    if (docked) {
        // Adding content to the pop window's layout takes it out of this frame's layout.
        popWindow->PopBaseLayout->addWidget(content);
        popWindow->show();
        docked = false;
    } else {
        layout->addWidget(content, 1);
        popWindow->hide();
        docked = true;
    }
}
