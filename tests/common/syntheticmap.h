#ifndef SYNTHETICMAP_H
#define SYNTHETICMAP_H

// The map of the project's synthetic example as the analysis hands it to a picture: the
// exact four-point method run over the images filled in memory (disc of valence 2.25 in a 2.75
// background, t/ts from 0.5 in the first image row to 1 in the last), with the V row's
// comments and absorbance.

#include <QVector>

#include "a2ddata.h"
#include "mappicture.h"
#include "syntheticdata.h"
#include "valencemap.h"

namespace SyntheticMap {

inline MapPictureData make(const SyntheticData &sample = SyntheticData())
{
    QVector<A2DData> images(sample.energies.size());
    for (int row = 0; row < images.size(); ++row)
        sample.fillImage(row, images[row]);
    const auto rowOf = [&](int row) {
        const double e = sample.energies.at(row);
        return ValenceMapRow{e, SyntheticData::reference(1, e), SyntheticData::reference(2, e), &images.at(row)};
    };
    MapPictureData data;
    data.v1 = 2;
    data.v2 = 3;
    data.nx = sample.nx;
    data.ny = sample.ny;
    // Background rows L0, L1, L2 around the V point (row 3 of the default six): the method
    // then gives every pixel its known answer, background slope or not.
    const QVector<ValenceMapRow> background = {rowOf(0), rowOf(1), rowOf(3)};
    ValenceMap::run(ValenceMapMethod::Exact, background, rowOf(sample.vRow),
                    SyntheticData::kThickness1 / SyntheticData::kThickness2, data.v1, data.v2, data.points, nullptr,
                    nullptr);
    const A2DData &v = images.at(sample.vRow);
    data.comments = v.comments;
    data.absorbance = MapPictureData::absorbanceOf(v, v.nx, v.ny);
    return data;
}

inline SyntheticData sample(int nx, int ny)
{
    SyntheticData s;
    s.nx = nx;
    s.ny = ny;
    return s;
}

} // namespace SyntheticMap

#endif
