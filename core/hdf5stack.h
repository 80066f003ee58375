#ifndef HDF5STACK_H
#define HDF5STACK_H

#include <QString>
#include <QStringList>
#include <QVector>

#include "imagestack.h"

// Image stacks in HDF5 files, read with the HDF5 library: integers and floating-point
// numbers of any size, contiguous, chunked or gzip-compressed datasets. HDF5's own error
// printing is switched off; every failure comes back as one message that names the file
// and the dataset.
namespace Hdf5Stack {

// One group or dataset of a file, for a browser: its full path ("/exchange/data"), and for
// a dataset its shape and its type ("uint16", "float32", "float64", "string", ...).
struct Node
{
    QString path;
    bool isGroup = false;
    QVector<qint64> shape;
    QString type;
};

// The choice a user makes in the browser. data is a 3-D dataset (energy, y, x), or empty
// with frameDatasets naming one 2-D dataset per energy; flat and dark may be empty.
// The energies come from the 1-D dataset energyDataset (one value per frame, in the unit of
// its "units" attribute or of unit), or when that is empty from energyValues (eV).
struct Choice
{
    QString data;
    QStringList frameDatasets;
    QString flat;
    QString dark;
    QString energyDataset;
    QVector<double> energyValues;
    EnergyUnit unit = EnergyUnit::FromFile;
    // 1-D datasets of the pixels' x and y positions (their "units" attribute gives the
    // unit); empty: pixel numbers.
    QString xDataset;
    QString yDataset;
    // Other files the stack may read (ImageStack::externalFiles); empty: none.
    QStringList externalFiles;
};

// True when the file starts as an HDF5 file does.
bool isHdf5(const QString &path);

// Every group and dataset of the file, in name order, the root group first.
bool listTree(const QString &path, QVector<Node> &nodes, QString *error = nullptr);

// Finds the stack without a choice: the Data Exchange layout (/exchange/data, with
// /exchange/data_white and /exchange/data_dark when present, the energies in
// /exchange/energy or /measurement/instrument/monochromator/energy, the pixel size in
// /measurement/instrument/detector/x_pixel_size and y_pixel_size), else the first NeXus
// NXdata group with a 3-D signal (its "signal" attribute names the stack, its "axes"
// attribute the energy, y and x datasets). unit overrides the energies' "units" attribute.
// externalFiles: the other files the stack may read (ImageStack::externalFiles).
bool recognise(const QString &path, EnergyUnit unit, ImageStack &stack, QString *error = nullptr,
               const QStringList &externalFiles = {});

// The datasets recognise() would take, as the browser's choice (unit FromFile), for a
// browser that shows them preselected.
bool recognisedChoice(const QString &path, Choice &choice, QString *error = nullptr);

// Opens the stack the user chose in the browser.
bool open(const QString &path, const Choice &choice, ImageStack &stack, QString *error = nullptr);

// Reads frames of a stack this reader opened; ImageStacks::readFrames checks the frames
// and calls it.
bool readFrames(const ImageStack &stack, const QVector<int> &frames, QVector<StackRow> &rows, QString *error);

// Reads image rows y0 .. y0 + rows - 1 of the given frames as absorbances (with the flat
// and dark fields), never more: frame i's pixel (x, y0 + r) lands at
// out[(i * rows + r) * nx + x]. The float form is for stacks that hold float32 absorbances.
bool readBand(const ImageStack &stack, const QVector<int> &frames, int y0, int rows, double *out,
              QString *error = nullptr);
bool readBand(const ImageStack &stack, const QVector<int> &frames, int y0, int rows, float *out,
              QString *error = nullptr);

// True when the stack holds float32 absorbances (no flat field), which a band keeps as floats.
bool holdsFloat32Absorbance(const ImageStack &stack);

// The image rows of one chunk of a chunked 3-D stack; 0 for other layouts.
int chunkRows(const ImageStack &stack);

} // namespace Hdf5Stack

#endif
