#ifndef MAPIMAGEFILES_H
#define MAPIMAGEFILES_H

#include <QString>

#include "mappicture.h"

struct MapResult;

// The image files of a map, as the map panel exports them and zendrel-batch writes them:
// the maps as one multi-page 32-bit float TIFF (pages "valence", "a", "t_over_ts" and
// "mask", and with counting noise "sigma_valence" and "sigma_t_over_ts": MapExport::planes)
// with the pixel size in the file's units. The picture's settings are PictureChoice's.
namespace MapImageFiles {

// The map of an analysis result with its sigma planes when it has them (no absorbance:
// the caller adds the V row's).
MapPictureData pictureData(const MapResult &map);

// The pixel size and its unit for the TIFF resolution tags: the x axis's step in the unit
// of the "AXIS" comment. A map whose axes count pixels (no unit) or whose two axes differ in
// unit or step gets no pixel size (0): the file then says nothing rather than something
// wrong.
void pixelSize(const MapPictureData &data, double &size, QString &unit);

// Writes the maps as float TIFF through a save file, the LCF map's pages after the point
// map's when data has one; false with a message naming the file.
bool writeTiff(const QString &path, const MapPictureData &data, QString *error = nullptr);

} // namespace MapImageFiles

#endif
