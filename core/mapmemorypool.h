#ifndef MAPMEMORYPOOL_H
#define MAPMEMORYPOOL_H

#include <QVector>
#include <QtGlobal>

#include <future>
#include <utility>

#include "mappoint.h"
#include "valencemap.h"
#include "vectorstate.h"

// The memory of maps kept between maps, and memory for the next map had ahead of it.
//
// A map of 2048 x 2048 pixels is a hundred MB: fresh memory costs more page faults than the
// map costs to compute (see MemoryAdvice), so a map is computed into the memory of one no
// longer shown, and memory for the map after the one just shown is had on a thread of its
// own while the user looks at it. Two maps' memory in all: the one shown and the spare.
//
// Picture is the view's picture (its buffers only), had beside the map's memory by
// preparePicture; the view keeps its own spare picture. Owner's thread only; the prepared
// memory is handed to a map's worker, which waits for it there.
template <typename Picture> class MapMemoryPool
{
public:
    using PreparePicture = Picture (*)(int nx, int ny);
    struct Had
    {
        QVector<MapPoint> map;
        Picture picture;
    };

    explicit MapMemoryPool(PreparePicture preparePicture) : preparePicture(preparePicture) {}
    ~MapMemoryPool()
    {
        if (preparing.valid())
            preparing.wait();
    }
    MapMemoryPool(const MapMemoryPool &) = delete;
    MapMemoryPool &operator=(const MapMemoryPool &) = delete;

    QVector<MapPoint> takeMap() { return std::exchange(spare, {}); }
    // The larger is kept, being the one that a map of the loaded rows fits.
    void keepMap(QVector<MapPoint> points)
    {
        if (points.capacity() > spare.capacity())
            spare = std::move(points);
    }
    qint64 mapPixels() const { return spare.capacity(); }

    // The pixels of the memory being had (0: none is).
    qint64 preparingPixels() const { return preparing.valid() ? preparingCount : 0; }
    bool isPreparing() const { return preparing.valid(); }
    // Has the memory of a map (map) and of its picture (picture) of nx x ny pixels on a
    // thread of its own, unless some is being had already.
    void prepare(int nx, int ny, bool map, bool picture)
    {
        if (preparing.valid() || (!map && !picture))
            return;
        preparingCount = qint64(nx) * ny;
        preparing = std::async(std::launch::async, [nx, ny, map, picture, make = preparePicture] {
            VectorState::clearUpper();
            Had had;
            if (map)
                ValenceMap::prepare(had.map, nx, ny);
            if (picture)
                had.picture = make(nx, ny);
            return had;
        });
    }
    // The memory being had, for the next map's worker to wait for (not valid: none).
    std::future<Had> takePrepared() { return std::move(preparing); }

private:
    PreparePicture preparePicture;
    QVector<MapPoint> spare;
    std::future<Had> preparing;
    qint64 preparingCount = 0;
};

#endif
