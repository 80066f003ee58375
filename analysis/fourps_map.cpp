// The valence map: the point method run pixel by pixel over the rows' 2-D images.
#include "fourps.h"

#include "busycursor.h"
#include "histgram.h"

void FourPs::calcMap()
{
    const BusyCursor busy; // a map of millions of pixels
    const MapResult map = Analysis(inputs()).map();
    showMessages(map.messages);
    showMap(map);
}

void FourPs::showMap(const MapResult &map)
{
    currentMap = map;
    if (map.ok()) {
        mapPoints = map.points;
        mapNx = map.nx;
        mapNy = map.ny;
        *histA = map.histA;
        *histT = map.histT;
    } else {
        // The plots show no map rather than one of other settings.
        mapPoints.clear();
        mapNx = 0;
        mapNy = 0;
        histA->clearCounts();
        histT->clearCounts();
    }
    repaintPlots();
}
