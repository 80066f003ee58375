// The stack dialog offers what zendrel-batch's "stack" section can name: one 3-D dataset or
// one 2-D dataset per energy in an order the user sets, the energies from a dataset or a
// list, and the pixels' x and y positions; a recognised layout comes preselected.
#include <QtTest>

#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>

#include "aepoint.h"
#include "afileselect.h"
#include "fourps.h"
#include "hdf5files.h"
#include "imagestack.h"
#include "stackdialog.h"

using Hdf5Files::addDataset;

namespace {

QStringList itemTexts(const QListWidget *list)
{
    QStringList texts;
    for (int i = 0; i < list->count(); ++i)
        texts.append(list->item(i)->text());
    return texts;
}

void tick(QListWidget *list, const QStringList &texts)
{
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem *item = list->item(i);
        if (texts.contains(item->text()))
            item->setCheckState(Qt::Checked);
    }
}

void choose(QComboBox *box, const QString &dataset)
{
    const int index = box->findData(dataset);
    QVERIFY2(index >= 0, qPrintable(dataset));
    box->setCurrentIndex(index);
}

// The absorbance of pixel (0, 0) of each chosen frame, read as the window reads it.
QVector<double> firstPixels(const StackDialog &dialog)
{
    QVector<StackRow> rows;
    QString error;
    if (!ImageStacks::readFrames(dialog.stack(), dialog.chosenFrames(), rows, &error))
        return {};
    QVector<double> values;
    for (const StackRow &row : rows)
        values.append(row.data->absorbance(0, 0));
    return values;
}

} // namespace

class TestStackDialog : public QObject
{
    Q_OBJECT
private slots:
    void oneImagePerEnergy();
    void recognisedLayoutComesPreselected();

private:
    QTemporaryDir dir;
};

// Images of 3 x 2 pixels, one per energy group, each holding its own number; beside them a
// 3-D stack, a text dataset of the images' shape and the 1-D energies and positions.
void TestStackDialog::oneImagePerEnergy()
{
    const QString path = Hdf5Files::make(dir.filePath("groups.h5"), [](hid_t f) {
        addDataset(f, "/scan/e8313", {2, 3}, H5T_STD_I32LE, 1);
        addDataset(f, "/scan/e8390", {2, 3}, H5T_IEEE_F32LE, 2);
        addDataset(f, "/scan/e8450", {2, 3}, H5T_STD_U16LE, 3);
        Hdf5Handle::Handle text(H5Tcopy(H5T_C_S1), H5Tclose);
        H5Tset_size(text.get(), 8);
        addDataset(f, "/notes", {2, 3}, text.get());
        addDataset(f, "/cube", {3, 2, 3}, H5T_IEEE_F64LE, 4);
        addDataset(f, "/energy", {3}, H5T_IEEE_F64LE, 0, "eV", {8313, 8390, 8450});
        addDataset(f, "/x", {3}, H5T_IEEE_F64LE, 0, "um", {10, 10.5, 11});
        addDataset(f, "/y", {2}, H5T_IEEE_F64LE, 0, "um", {0, 0.25});
    });
    StackDialog dialog;
    QString error;
    QVERIFY2(dialog.setHdf5File(path, &error), qPrintable(error));
    QPushButton *ok = dialog.buttons->button(QDialogButtonBox::Ok);
    // Numeric 2-D datasets only, in name order; nothing ticked yet.
    QCOMPARE(itemTexts(dialog.frameDatasetList), QStringList({"/scan/e8313", "/scan/e8390", "/scan/e8450"}));
    QVERIFY(dialog.frameDatasetList->isEnabled());
    QCOMPARE(dialog.xBox->findData("/x"), dialog.energyBox->findData("/x"));
    QVERIFY(!dialog.problem().isEmpty());
    QVERIFY(!ok->isEnabled());

    tick(dialog.frameDatasetList, {"/scan/e8313", "/scan/e8390", "/scan/e8450"});
    choose(dialog.energyBox, "/energy");
    QVERIFY2(dialog.problem().isEmpty(), qPrintable(dialog.problem()));
    QCOMPARE(dialog.stack().frameDatasets, QStringList({"/scan/e8313", "/scan/e8390", "/scan/e8450"}));
    QCOMPARE(dialog.stack().energies, QVector<double>({8313, 8390, 8450}));
    QCOMPARE(dialog.chosenFrames(), QVector<int>({0, 1, 2}));
    QVERIFY(dialog.frameList->item(1)->text().endsWith("(/scan/e8390)"));
    QCOMPARE(firstPixels(dialog), QVector<double>({1, 2, 3}));
    QVERIFY(ok->isEnabled());

    // Positions: the x and y datasets swapped do not fit the images and are refused.
    choose(dialog.xBox, "/y");
    QCOMPARE(dialog.problem(), QString("groups.h5: /y: holds 2 positions for 3 pixels"));
    QVERIFY(!ok->isEnabled());
    choose(dialog.xBox, "/x");
    choose(dialog.yBox, "/y");
    QVERIFY2(dialog.problem().isEmpty(), qPrintable(dialog.problem()));
    QCOMPARE(dialog.stack().xAxis.start, 10.0);
    QCOMPARE(dialog.stack().xAxis.step, 0.5);
    QCOMPARE(dialog.stack().yAxis.step, 0.25);
    QCOMPARE(dialog.stack().yAxis.unit, QString("um"));

    // Dragged into another order, the images pair with the energies in that order.
    QVERIFY(dialog.frameDatasetList->model()->moveRow(QModelIndex(), 2, QModelIndex(), 0));
    QCOMPARE(dialog.stack().frameDatasets, QStringList({"/scan/e8450", "/scan/e8313", "/scan/e8390"}));
    QCOMPARE(firstPixels(dialog), QVector<double>({3, 1, 2}));
    // Untick one: two images no longer match three energies.
    dialog.frameDatasetList->item(1)->setCheckState(Qt::Unchecked);
    QCOMPARE(dialog.problem(), QString("groups.h5: /energy: holds 3 energies for 2 images"));

    // Without an energy dataset the energies come from a list, here in keV.
    choose(dialog.energyBox, QString());
    QVERIFY(!dialog.problem().isEmpty());
    QFile list(dir.filePath("energies.txt"));
    QVERIFY(list.open(QIODevice::WriteOnly));
    list.write("8.45\n8.39\n");
    list.close();
    dialog.unitBox->setCurrentIndex(2);
    QVERIFY(dialog.energyFileButton->isEnabled());
    QVERIFY2(dialog.setEnergyFile(list.fileName(), &error), qPrintable(error));
    QCOMPARE(dialog.stack().frameDatasets, QStringList({"/scan/e8450", "/scan/e8390"}));
    QCOMPARE(dialog.stack().energies, QVector<double>({8450, 8390}));
    QCOMPARE(firstPixels(dialog), QVector<double>({3, 2}));
    // The window's rows fill from it, each naming its dataset.
    FourPs panel;
    QSignalSpy loaded(&panel, &FourPs::stackLoaded);
    QVERIFY(panel.loadStack(dialog.stack(), dialog.chosenFrames()));
    QVERIFY(loaded.wait(60000));
    QCOMPARE(loaded.first().first().toBool(), true);
    QCOMPARE(panel.ePoints[0]->Energy->text(), QString("8450"));
    QCOMPARE(panel.ePoints[1]->FileSelect->FileName->text(), path + " [/scan/e8390]");
    QCOMPARE(panel.ePoints[1]->absorbance(2, 1), 2.0);
    // The frames hold every pixel: the load posts its line and no warning of missing records.
    const QString posted = panel.Message->toPlainText();
    QVERIFY2(posted.contains("Rows 1 to 2 from") && !posted.contains("records"), qPrintable(posted));
    // One stack at a time; a read cancelled keeps the rows as the last one filled them.
    QVERIFY(panel.loadStack(dialog.stack(), {1}));
    QVERIFY(!panel.loadStack(dialog.stack(), dialog.chosenFrames()));
    panel.cancelWork();
    QVERIFY(loaded.wait(60000));
    QCOMPARE(loaded.last().first().toBool(), false);
    QVERIFY(!panel.readingStack());
    QCOMPARE(panel.ePoints[0]->Energy->text(), QString("8450"));
    QCOMPARE(panel.ePoints[1]->FileSelect->FileName->text(), path + " [/scan/e8390]");
    QVERIFY(panel.Message->toPlainText().endsWith(
        "Reading the image stack was cancelled: the rows keep the images they had.\n"));

    // A 3-D stack chosen takes the place of the images per energy.
    choose(dialog.dataBox, "/cube");
    QVERIFY(!dialog.frameDatasetList->isEnabled());
    choose(dialog.energyBox, "/energy");
    dialog.unitBox->setCurrentIndex(0);
    QVERIFY2(dialog.problem().isEmpty(), qPrintable(dialog.problem()));
    QCOMPARE(dialog.stack().data, QString("/cube"));
    QVERIFY(dialog.stack().frameDatasets.isEmpty());
    QCOMPARE(firstPixels(dialog), QVector<double>({4, 4, 4}));
}

// A NeXus NXdata group names its energy, y and x axes: the boxes show them, and the status
// says the layout was recognised until the user chooses otherwise.
void TestStackDialog::recognisedLayoutComesPreselected()
{
    const QString path = Hdf5Files::make(dir.filePath("nexus.h5"), [](hid_t f) {
        Hdf5Handle::Handle group(H5Gcreate2(f, "/entry", H5P_DEFAULT, H5P_DEFAULT, H5P_DEFAULT), H5Gclose);
        Hdf5Handle::writeStringAttribute(group.get(), "NX_class", "NXdata");
        Hdf5Handle::writeStringAttribute(group.get(), "signal", "absorbance");
        Hdf5Handle::writeStringAttribute(group.get(), "axes", "photon_energy:row:column");
        addDataset(f, "/entry/absorbance", {2, 2, 3}, H5T_IEEE_F32LE, 0.5);
        addDataset(f, "/entry/photon_energy", {2}, H5T_IEEE_F64LE, 0, "keV", {8.313, 8.39});
        addDataset(f, "/entry/row", {2}, H5T_IEEE_F64LE, 0, "mm", {0, 0.002});
        addDataset(f, "/entry/column", {3}, H5T_IEEE_F64LE, 0, "mm", {0, 0.001, 0.002});
        addDataset(f, "/entry/monitor", {2}, H5T_IEEE_F64LE, 1);
    });
    StackDialog dialog;
    QString error;
    QVERIFY2(dialog.setHdf5File(path, &error), qPrintable(error));
    QCOMPARE(dialog.dataBox->currentData().toString(), QString("/entry/absorbance"));
    QCOMPARE(dialog.energyBox->currentData().toString(), QString("/entry/photon_energy"));
    QCOMPARE(dialog.xBox->currentData().toString(), QString("/entry/column"));
    QCOMPARE(dialog.yBox->currentData().toString(), QString("/entry/row"));
    QVERIFY(!dialog.frameDatasetList->isEnabled());
    QVERIFY2(dialog.problem().isEmpty(), qPrintable(dialog.problem()));
    QCOMPARE(dialog.stack().energies, QVector<double>({8313, 8390}));
    QCOMPARE(dialog.stack().xAxis.step, 0.001);
    QVERIFY(dialog.status->text().contains("recognised"));

    choose(dialog.xBox, QString());
    QVERIFY2(dialog.problem().isEmpty(), qPrintable(dialog.problem()));
    QCOMPARE(dialog.stack().xAxis.step, 1.0);
    QVERIFY(!dialog.status->text().contains("recognised"));
}

QTEST_MAIN(TestStackDialog)
#include "tst_stackdialog.moc"
