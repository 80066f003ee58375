// Image stacks: up to eight frames of an HDF5 or TIFF stack fill the rows.
#include "fourps.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QPushButton>

#include <memory>

#include "aepoint.h"
#include "afileselect.h"
#include "hdf5stack.h"
#include "stackdialog.h"

// Puts the button in the layout row just below the energy rows (row ePoints.size() + 1), spanning
// four columns from column 5, so it follows however many rows were built; with 8 rows it sits in
// grid row 9.
void FourPs::buildStackButton()
{
    stackButton = new QPushButton(tr("Image stack..."), FourPsFiles);
    stackButton->setToolTip(tr("Fill the rows from an HDF5 or TIFF image stack"));
    CLayout->addWidget(stackButton, ePoints.size() + 1, 5, 1, 4);
    connect(stackButton, &QPushButton::clicked, this, &FourPs::chooseImageStack);
}

void FourPs::chooseImageStack()
{
    // Opens in the folder of the file named in multi2DSelect, or at the dialog's default when that
    // name is empty; several files may be picked, and only the TIFF branch below takes more than
    // one.
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, tr("Image stack"),
        multi2DSelect->FileName->text().isEmpty() ? QString() : QFileInfo(multi2DSelect->FileName->text()).path(),
        tr("Image stacks (*.h5 *.hdf5 *.hdf *.nxs *.tif *.tiff);;All files (*)"));
    if (paths.isEmpty())
        return;
    StackDialog dialog(this);
    // Only a single file that Hdf5Stack::isHdf5 accepts is read as HDF5; several files, even HDF5
    // ones, all go to the TIFF branch as sample images.
    if (paths.size() == 1 && Hdf5Stack::isHdf5(paths.first())) {
        QString error;
        // A file the dialog cannot take shows its error and opens no dialog.
        if (!dialog.setHdf5File(paths.first(), &error)) {
            showMessage(error);
            return;
        }
    } else {
        // TIFF: the files chosen are the sample images; the dialog asks for the rest.
        dialog.setTiffFiles(paths, {}, {});
    }
    // Only an accepted dialog loads, and loadStack only submits the read, so the rows change
    // later, in its end callback.
    if (dialog.exec() == QDialog::Accepted)
        loadStack(dialog.stack(), dialog.chosenFrames(), dialog.jobStack());
}

// True while a StackRead request is with the runner; loadStack uses it to refuse a second read.
bool FourPs::readingStack() const
{
    return runner->busy(WorkRunner::Kind::StackRead);
}

// Returns false and does nothing while a read runs; true only means the read was submitted, and
// its result comes later through stackLoaded.
bool FourPs::loadStack(const ImageStack &stack, const QVector<int> &frames, const BatchJob::Stack &described)
{
    if (readingStack())
        return false;
    // Shared by the work and the end callback through a shared_ptr, so it lives until both are
    // done; ok stays false unless readFrames reports success.
    struct Outcome
    {
        QVector<StackRow> rows;
        QString error;
        bool ok = false;
    };
    auto outcome = std::make_shared<Outcome>();
    // The HDF5 file's name, or for TIFF the first sample file; value(0) gives an empty string when
    // there is none.
    const QString name = stack.file.isEmpty() ? stack.sampleFiles.value(0) : stack.file;
    const QString reading = tr("Reading %1 frames of %2 ...").arg(frames.size()).arg(name);
    showMessage(reading);
    // Kept disabled until the end callback, which re-enables it on every kind of end.
    stackButton->setEnabled(false);
    WorkRunner::Request r;
    r.kind = WorkRunner::Kind::StackRead;
    // A stack of full-field images is hundreds of MB: read away from the window.
    r.start = [stack, frames, outcome, reading](WorkProgress &progress) -> WorkRunner::Work {
        progress.report(1, 0, reading);
        return [stack, frames, outcome](WorkProgress &) {
            outcome->ok = ImageStacks::readFrames(stack, frames, outcome->rows, &outcome->error);
        };
    };
    r.end = [this, stack, described, outcome](WorkRunner::End how) {
        stackButton->setEnabled(true);
        // On any end but Done, the rows are left as they were and stackLoaded(false) is emitted.
        if (how != WorkRunner::End::Done) {
            showMessage(tr("Reading the image stack was cancelled: the rows keep the images they had."));
            emit stackLoaded(false);
            return;
        }
        if (!outcome->ok) {
            showMessage(outcome->error);
            emit stackLoaded(false);
            return;
        }
        QStringList energies;
        // stackSources is rebuilt with one name per row filled; only min(rows read, ePoints) rows
        // are set, so with 5 frames and 8 rows, rows 6 to 8 keep their images and stackSources
        // holds 5 names.
        stackSources.clear();
        for (int i = 0; i < outcome->rows.size() && i < ePoints.size(); ++i) {
            const StackRow &row = outcome->rows[i];
            // The row names where its image came from: the file, and the frame or its dataset.
            const QString source = stack.source == ImageStack::Source::TiffPairs ? stack.sampleFiles.value(row.frame)
                                   : stack.frameDatasets.isEmpty()
                                       ? QString("%1 [%2]").arg(stack.file).arg(row.frame)
                                       : QString("%1 [%2]").arg(stack.file, stack.frameDatasets.value(row.frame));
            ePoints[i]->setStackRow(row, source);
            stackSources.append(source);
            energies.append(ePoints[i]->Energy->text());
        }
        showMessage(tr("Rows 1 to %1 from %2: %3 eV.")
                        .arg(outcome->rows.size())
                        .arg(stack.file.isEmpty() ? stack.sampleFiles.value(0) : stack.file, energies.join(", ")));
        // Recorded only after a successful read; the LCF map of the stack held before is dropped,
        // then a new one is offered and the mu displays refitted.
        heldStack = described;
        model->clearLcfMap(); // of the stack held before
        offerLcfMap();
        displays->refit({Displays::DispMuts});
        emit stackLoaded(true);
    };
    runner->submit(std::move(r));
    return true;
}
