#ifndef AEPOINT_H
#define AEPOINT_H

#include <QFrame>
#include <QString>

#include "a2ddata.h"
#include "afileselect.h"
#include "imageset.h"
#include "imagestack.h"
#include "ui_aepoint.h"

// One energy point row: the energy at which the four spectra are sampled, how the row
// takes part in the calculations, the four absorbances there, and the two-dimensional
// data measured at that energy. The form's widgets are public: the analysis panel moves
// the check boxes, the line edits and FileSelect into its point table and reads them.
class AEPoint : public QFrame, public A2DData, public Ui::AEPoint
{
    Q_OBJECT

public:
    explicit AEPoint(QWidget *parent = nullptr);
    ~AEPoint() override;

    bool loaded = false; // the last loadData gave both axis counts and records
    bool useVic = false; // mirrors of the panel's Victoreen check boxes
    bool useVicForTarget = false;
    // A file chosen in the selector is read here, at once (loadData), or, when false, left
    // to whoever reads it elsewhere and hands it over (loadRequested, then adoptData).
    bool readsChosenFiles = true;
    // The file whose data the row holds, as the selector showed it then: the selector goes
    // back to it when a read elsewhere is cancelled.
    QString heldFile;

    // Takes a file read elsewhere (ImageSet) as loadData would have read it: the selector
    // shows its path, the row moves to its energies and loadFinished follows. read's data
    // are moved out.
    void adoptData(ImageRead &read);
    // Sets the row from one frame of an image stack as loadData sets it from a 2-D file with
    // an "ENERGY" comment: the image, and the frame's energy in the Energy field. source
    // (the stack's file and frame) is shown in the file field.
    void setStackRow(const StackRow &row, const QString &source);

public slots:
    void loadData(const QString &path);
    // A file chosen in the selector: read, or asked to be read (readsChosenFiles).
    void chooseFile(const QString &path);
    void inNewEnergy();

signals:
    void newDir(const QString &dir);
    void newEnergy(double e);
    // A file was chosen in the selector and readsChosenFiles is false.
    void loadRequested(const QString &path);
    void changedCB();
    // After every attempt to load a 2-D file, loaded or not (readError says why not).
    void loadFinished();
};

#endif
