#ifndef MAPPANEL_H
#define MAPPANEL_H

#include <QVector>
#include <QWidget>

#include "mappicture.h"
#include "mapview.h"
#include "picturechoice.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class MapView;

// The map picture with its controls: quantity, colour map, range (typed, or Auto), the
// diverging map's centre, the mask (t/ts threshold, valence outside the range, sigma(valence)
// above a threshold, and whether the mask applies to the histograms and the t/a plot), the
// region's statistics with Clear and Save mask, PNG export, and a status line with the
// pixel under the cursor. It only turns its fields into picture settings; the map comes
// from setMap. sigma(valence) and sigma(t/ts) are offered, and the sigma threshold
// enabled, only for a map that has them (made with counting noise).
//
// The valence range follows the valence histogram's From..To (setValenceHistogramRange)
// until the user types one or presses Auto; the other quantities start at Auto.
class MapPanel : public QWidget
{
    Q_OBJECT

public:
    explicit MapPanel(QWidget *parent = nullptr);

    MapView *view() const { return picture; }
    void setMap(const MapPictureData &data);

    // What the picture of a new map is built with: the panel's choice and the valence
    // histogram's From..To. A worker builds the picture from it (MapViewPicture::build with
    // settings(data)), away from the window's thread.
    struct Recipe
    {
        PictureChoice choice;
        MapRange histogramRange;
        MapPicture::Settings settings(const MapPictureData &data) const
        {
            return choice.settings(data, histogramRange);
        }
        bool operator==(const Recipe &other) const
        {
            return choice == other.choice && histogramRange == other.histogramRange;
        }
    };
    Recipe recipe(double histogramFrom, double histogramTo) const;
    // A picture built with builtWith: shown as it is when the panel's recipe is still that
    // one (setMap(built.data, from, to) would build the very same), built here otherwise.
    void setMap(MapViewPicture built, const Recipe &builtWith, double histogramFrom, double histogramTo);
    // The valence histogram's From..To: the valence range while the user has typed none.
    // An unchanged range changes nothing.
    void setValenceHistogramRange(double from, double to);
    // Whether the user asked the mask to apply to the histograms and the t/a plot.
    bool maskAppliesToPlots() const;
    // The picture's settings as a job keeps them, and back: the fields, boxes and ranges.
    PictureChoice choice() const;
    void setChoice(const PictureChoice &choice);

    // The controls, for the window's layout and for tests.
    QComboBox *quantityBox() const { return quantity; }
    QComboBox *colorMapBox() const { return colorMap; }
    QLineEdit *fromEdit() const { return from; }
    QLineEdit *toEdit() const { return to; }
    QLineEdit *centreEdit() const { return centre; }
    QLineEdit *thresholdEdit() const { return threshold; }
    QLineEdit *sigmaThresholdEdit() const { return sigmaThreshold; }
    QCheckBox *outsideRangeBox() const { return outsideRange; }
    QCheckBox *maskPlotsBox() const { return maskPlots; }
    QLabel *regionLabel() const { return regionText; }
    QLabel *statusLabel() const { return status; }

    // The maps as one float TIFF (valence, a, t/ts, mask, and the sigma maps when the map
    // has them) with the pixel size in the file's units, as zendrel-batch writes them; false
    // with a message naming the file.
    bool writeTiff(const QString &path, QString *error = nullptr) const;
    // The region (or, without one, the mask) as a mask image: a float TIFF of 1 inside and 0
    // outside with the pixel size when the name ends in .tif or .tiff, an 8-bit PNG otherwise.
    bool writeMaskImage(const QString &path, QString *error = nullptr) const;

public slots:
    void autoRange();

signals:
    // The mask plane (one byte per pixel, 1 where masked) that the histograms and the t/a
    // plot should leave out, or an empty plane when the mask is not to apply to them.
    void plotMaskChanged(const QVector<quint8> &mask);
    // The user or a job chose the quantity the picture shows.
    void quantityShown();

private:
    using RangeMode = PictureChoice::RangeMode;

    void quantityChosen();
    void rangeTyped();
    void applyMask();
    void showRange();
    void showRegion();
    void exportPicture();
    void exportTiff();
    void saveMask();
    MapRange valenceRange() const;
    // The range the fields ask for, for the quantity shown; invalid for Auto.
    MapRange wantedRange() const;
    // The mask the fields ask for, over map (the sigma threshold only where map has sigma).
    MapMaskRule maskRule(const MapPictureData &map) const;
    // The quantity box's entries for map: the sigma and LCF quantities only when it has them.
    void offerQuantities(const MapPictureData &map);
    // The quantity of the box's entry shown.
    MapQuantity currentQuantity() const;
    // After a new map's picture: the range fields and the plot mask.
    void mapShown();
    void emitPlotMask();

    MapView *picture;
    QComboBox *quantity;
    QComboBox *colorMap;
    QLineEdit *from;
    QLineEdit *to;
    QPushButton *autoButton;
    QLineEdit *centre;
    QLineEdit *threshold;
    QLineEdit *sigmaThreshold;
    QCheckBox *outsideRange;
    QCheckBox *maskPlots;
    QLabel *regionText;
    QPushButton *clearButton;
    QPushButton *saveMaskButton;
    QPushButton *exportButton;
    QPushButton *tiffButton;
    QLabel *status;
    // Per quantity, how its range is set and the range typed.
    QVector<RangeMode> modes = QVector<RangeMode>(kMapQuantities, RangeMode::Default);
    QVector<MapRange> typedRanges = QVector<MapRange>(kMapQuantities);
    MapRange histogramRange;
    // The quantity a job chose that the box does not offer yet (sigma or LCF, before a map
    // with it), -1 for none.
    int pendingQuantity = -1;
};

#endif
