#ifndef IMAGESTACK_H
#define IMAGESTACK_H

#include <QString>
#include <QStringList>
#include <QVector>

#include <memory>
#include <vector>

#include "a2ddata.h"
#include "memoryadvice.h"

// An image stack as the imaging beamlines write it: one image per energy, from an HDF5
// file (Hdf5Stack) or from TIFF files (TiffStack). Opening a stack reads its description
// only (sizes, energies, pixel axes); readFrames() then reads the frames the rows need,
// each into an A2DData in the plane form, so that a stack of a hundred energies never has
// to fit in memory.
//
// Absorbance. With a flat field the stack holds intensities, and the absorbance of a pixel
// is that of a record with i1 = sample - dark and i0 = flat - dark (A2DData::absorbanceOf:
// ln((flat - dark) / (sample - dark)); 1 where sample = dark; sample - dark where
// flat = dark; not a number where the ratio is negative), dark being 0 without a dark
// image. Without a flat field the stack holds the absorbance itself.
//
// Refusals reach the user in the window and from zendrel-batch: the readers' messages are
// in the user's language (catalogue context "ImageStack"), the file and dataset names that
// lead them as they are.
//
// Usage:
//     ImageStack stack;
//     QString error;
//     if (!Hdf5Stack::recognise("scan.h5", EnergyUnit::FromFile, stack, &error))
//         return fail(error);                        // names the file and the dataset
//     const QVector<int> frames = ImageStacks::nearestFrames(stack.energies, panelEnergies);
//     QVector<StackRow> rows;
//     if (!ImageStacks::readFrames(stack, frames, rows, &error))
//         return fail(error);                        // rows is left as it was
//     // rows[i].energy (eV) goes to row i's energy field, rows[i].data to its image.

// How the energies of a stack are given: by the file (an HDF5 "units" attribute of "eV" or
// "keV"), or by the user's choice, which then wins over the file.
enum class EnergyUnit { FromFile, ElectronVolt, KiloElectronVolt };

struct ImageStack
{
    enum class Source { Hdf5, TiffPairs, TiffPages };
    Source source = Source::Hdf5;

    // HDF5: the file and its datasets. data is a 3-D dataset (energy, y, x), or empty when
    // frameDatasets names one 2-D dataset (y, x) per energy. flat and dark are 2-D, or 3-D
    // with one image per energy, or 3-D with another count of images, which are averaged;
    // empty when absent.
    // TiffPages: file is the multi-page TIFF, one page per energy.
    QString file;
    QString data;
    QStringList frameDatasets;
    QString flat;
    QString dark;
    // HDF5: the other files the stack may read, absolute. A dataset that keeps its values
    // in other files (external storage) or a link into another file (external link) is
    // refused unless every file it reaches is one of these and a regular file (a FIFO or a
    // device never is); virtual datasets are always refused. Empty (the default): only
    // file is read.
    QStringList externalFiles;
    // TiffPairs: per energy a sample, a flat-field and (all or none) a dark image.
    QStringList sampleFiles;
    QStringList flatFiles;
    QStringList darkFiles;

    int frames = 0;
    int nx = 0;
    int ny = 0;
    QVector<double> energies; // eV, one per frame
    ImageAxis xAxis;
    ImageAxis yAxis;

    bool hasFlat() const { return !flat.isEmpty() || !flatFiles.isEmpty(); }
};

// One row filled from a stack: the frame's energy (eV) and its image in the plane form.
struct StackRow
{
    int frame = -1;
    double energy = 0;
    std::shared_ptr<const A2DData> data;
};

namespace ImageStacks {

// The most rows a panel holds.
constexpr int kMaxRows = 8;

// The comment lines a 2-D file of a frame would start with, which a map of the frames
// writes as its header: "# image stack <source>", the "AXIS" lines of both axes (the unit
// in brackets, empty when the stack gives none) and "# ENERGY = <energy>".
QStringList headerOf(const QString &source, const A2DData &image, double energy);

// The absorbance of one pixel from its sample, flat-field and dark values (see above).
inline double absorbance(double sample, double flat, double dark)
{
    A2DPixel record;
    record.i1 = sample - dark;
    record.i0 = flat - dark;
    return A2DData::absorbanceOf(record);
}

// Turns the sample values of one image into absorbances in place, with the flat field and
// the dark image (empty: 0) of the same size, on all cores.
void toAbsorbance(QVector<double> &plane, const QVector<double> &flat, const QVector<double> &dark);

// The variances at one count per unit of the absorbances toAbsorbance makes of the same
// sample plane, flat field and dark image (CountingNoise::flatFieldVariance), into
// variances (resized), on all cores. flatImages and darkImages: how many images each is
// the mean of.
void countVariances(const QVector<double> &sample, const QVector<double> &flat, const QVector<double> &dark,
                    double flatImages, double darkImages, QVector<double> &variances);

// For each wanted energy (eV), the frame of the nearest energy (the first of equals).
// Empty when energies is empty.
QVector<int> nearestFrames(const QVector<double> &energies, const QVector<double> &wanted);

// count frames (at most kMaxRows and at most frames) spread evenly from the first frame to
// the last, in order: all of them when there are no more than count.
QVector<int> spreadFrames(int frames, int count = kMaxRows);

// Reads the given frames of the stack (at most kMaxRows, each in 0 .. frames - 1) into
// rows, in the order given. On failure rows is left as it was and error names the file
// and, for HDF5, the dataset.
bool readFrames(const ImageStack &stack, const QVector<int> &frames, QVector<StackRow> &rows, QString *error = nullptr);

// The most memory a read of images may take, in bytes: three quarters of the computer's
// memory (and of the process's address-space limit, when one is set). A stack read asks
// for its planes' memory only when they fit, so a small file that claims huge images is
// refused before anything is allocated.
qint64 memoryBudget();
// Empty when bytes fit the budget; otherwise the message to refuse the read with.
QString overBudget(double bytes);

// Energies from a side text file: one number per line (empty lines and lines starting with
// '#' skipped), in eV, or in keV with EnergyUnit::KiloElectronVolt (FromFile reads eV).
bool readEnergyList(const QString &path, EnergyUnit unit, QVector<double> &energies, QString *error = nullptr);

} // namespace ImageStacks

#endif
