// The valence map: the point method run pixel by pixel over the rows' 2-D images.
#include "fourps.h"

#include "aepoint.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "busycursor.h"
#include "histgram.h"
#include "valencemap.h"

void FourPs::calcMap()
{
    // The census counts the used rows that hold an image; the methods below pick their
    // rows by Use alone, so a used row without an image takes part with absorbance -1.
    int n = 0;
    int censusV = -1;
    census(true, n, censusV);
    if (censusV < 0) {
        showMessage(tr("V Point is not selected"));
        return;
    }
    ValenceMapMethod method;
    if (moreThanOneVPoint() || !referencesValid() || !chooseMethod(n, method))
        return;

    QVector<int> background;
    int vRow = -1;
    pickRows(background, vRow);
    const AEPoint *v = ePoints[vRow];
    if (!ValenceMap::fits(v->nx, v->ny)) {
        showMessage(tr("The 2D data of %1 x %2 pixels are too large to map.").arg(v->nx).arg(v->ny));
        return;
    }

    double m = 0;
    if (method == ValenceMapMethod::Exact) {
        double e[4], r1[4], r2[4];
        getExact4psData(e[0], e[1], e[2], e[3], r1[0], r1[1], r1[2], r1[3], r2[0], r2[1], r2[2], r2[3], m,
                        background, vRow);
    } else if (method == ValenceMapMethod::LeastSquares) {
        double r1v = 0, r2v = 0, ev = 0;
        QVector<double> r1, r2, e;
        getLS4psData(r1v, r2v, ev, r1, r2, e, m, background, vRow);
    }

    // A used row without an image reads -1 at every pixel, never records of an older file.
    auto imageOf = [this](int i) -> const A2DData * { return ePoints[i]->loaded ? ePoints[i] : nullptr; };
    QVector<ValenceMapRow> rows;
    for (int i : qAsConst(background)) {
        const RowValues r = rowValues(i);
        rows.append({r.e, r.r1, r.r2, imageOf(i)});
    }
    const RowValues rv = rowValues(vRow);
    const ValenceMapRow vMapRow{rv.e, rv.r1, rv.r2, imageOf(vRow)};
    const BusyCursor busy; // a map of millions of pixels
    layoutHistograms();
    if (!ValenceMap::run(method, rows, vMapRow, m, Valence1->text().toDouble(), Valence2->text().toDouble(),
                         mapPoints, histA, histT)) {
        showMessage(tr("The 2D data of %1 x %2 pixels are too large to map.").arg(v->nx).arg(v->ny));
        return;
    }
    mapHeader = v->comments;
    mapNx = v->nx;
    mapNy = v->ny;
    repaintPlots();
}
