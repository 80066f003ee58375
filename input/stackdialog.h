#ifndef STACKDIALOG_H
#define STACKDIALOG_H

#include <QDialog>
#include <QStringList>
#include <QVector>

#include "batchjob.h"
#include "hdf5stack.h"
#include "imagestack.h"

class QComboBox;
class QDialogButtonBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

// Chooses an image stack and the frames that go to the rows. For an HDF5 file it shows the
// groups and datasets (name, shape, type) and lets the user pick what zendrel-batch's
// "stack" section names: the stack (one 3-D dataset, or one 2-D dataset per energy ticked
// in a list whose order is the energies' order), the flat field, the dark image, the
// energies (a dataset, or a list of energies when there is none) and the datasets of the
// pixels' x and y positions; a Data Exchange or NeXus file is recognised and comes
// preselected. For TIFF it takes the sample images (one multi-page file, or one image per
// energy), the flat fields and dark images that go with them and a list of energies. The
// stack's description is opened at every change (no frames are read here); the frames are
// listed with their energies and up to eight of them are ticked, spread over the stack.
//
//     StackDialog dialog(this);
//     if (!dialog.setHdf5File(path, &error)) ...
//     if (dialog.exec() == QDialog::Accepted)
//         read(dialog.stack(), dialog.chosenFrames());
class StackDialog : public QDialog
{
    Q_OBJECT

public:
    explicit StackDialog(QWidget *parent = nullptr);

    // Lists the file and opens its recognised layout, when it has one. False (with a
    // message naming the file) when it cannot be read as HDF5.
    bool setHdf5File(const QString &path, QString *error = nullptr);
    // TIFF: one multi-page sample file, or one sample and one flat field (and all or no dark
    // images) per energy; the energies come from an energy list (setEnergyFile).
    void setTiffFiles(const QStringList &samples, const QStringList &flats, const QStringList &darks);
    // A text file of energies, one per line, in the unit chosen: for TIFF, and for an HDF5
    // stack when no energy dataset is chosen.
    bool setEnergyFile(const QString &path, QString *error = nullptr);

    // The opened stack (frames = 0 while the choice is not a stack) and the ticked frames.
    const ImageStack &stack() const { return opened; }
    QVector<int> chosenFrames() const;
    // The choice as a job's "stack" section names it (BatchJob::openStack opens the same
    // stack and frames): a recognised layout by its file alone, otherwise the datasets or
    // files chosen, the energy list and its unit, and the ticked frames.
    BatchJob::Stack jobStack() const;
    // Why the current choice is not a stack; empty when it is one.
    const QString &problem() const { return why; }

    QTreeWidget *tree = nullptr;
    QComboBox *dataBox = nullptr;
    // The 2-D datasets, ticked to make a stack of one dataset per energy when dataBox
    // holds no 3-D dataset; they can be dragged into the order of the energies.
    QListWidget *frameDatasetList = nullptr;
    QComboBox *flatBox = nullptr;
    QComboBox *darkBox = nullptr;
    QComboBox *energyBox = nullptr;
    QComboBox *unitBox = nullptr;
    QComboBox *xBox = nullptr;
    QComboBox *yBox = nullptr;
    QPushButton *samplesButton = nullptr;
    QPushButton *flatsButton = nullptr;
    QPushButton *darksButton = nullptr;
    QPushButton *energyFileButton = nullptr;
    QListWidget *frameList = nullptr;
    QLabel *status = nullptr;
    QDialogButtonBox *buttons = nullptr;

private:
    // Opens the stack the widgets describe and lists its frames.
    void reopen();
    void listFrames();
    void updateOk();
    EnergyUnit unit() const;
    QStringList currentChoice() const;
    QStringList tickedFrameDatasets() const;
    void choiceChanged();
    QStringList chooseTiffs(const QString &title);

    bool hdf5 = true;
    bool recognised = false;     // the file's own layout, while the boxes show it
    QStringList recognisedBoxes; // the boxes' datasets that show the recognised layout
    bool filling = false;        // the widgets are being filled: no reopen
    QString file;
    QStringList samples;
    QStringList flats;
    QStringList darks;
    QString energyFile;
    ImageStack opened;
    QString why;
};

#endif
