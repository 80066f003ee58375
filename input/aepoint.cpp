#include "aepoint.h"

#include <QLocale>

#include "busycursor.h"
#include "numberfield.h"
#include "textline.h"

AEPoint::AEPoint(QWidget *parent) : QFrame(parent)
{
    A2DData::clear();
    setupUi(this);
    loaded = false;
    VPointCB->setChecked(false);
    useVic = false;
    useVicForTarget = false;
    // Wide enough for the longest values the columns show, in the font of the language in use.
    NumberField::fit(Energy, QStringLiteral("8404.55"));
    for (QLineEdit *mut : {Mut1, Mut2, MutT, MutBlank})
        NumberField::fit(mut, QStringLiteral("-0.958355"));

    connect(FileSelect, &AFileSelect::newDir, this, &AEPoint::newDir);
    connect(FileSelect, &AFileSelect::newFilePath, this, &AEPoint::chooseFile);
    connect(Energy, &QLineEdit::editingFinished, this, &AEPoint::inNewEnergy);
    connect(UseCB, &QCheckBox::clicked, this, &AEPoint::changedCB);
    connect(TRatCB, &QCheckBox::clicked, this, &AEPoint::changedCB);
    connect(VPointCB, &QCheckBox::clicked, this, &AEPoint::changedCB);
}

AEPoint::~AEPoint()
{
    // A focused Energy field finishes its editing when Qt deletes the row's children,
    // after this row is gone: it must not reach inNewEnergy then.
    disconnect(Energy, nullptr, this, nullptr);
}

void AEPoint::chooseFile(const QString &path)
{
    if (readsChosenFiles)
        loadData(path);
    else
        emit loadRequested(path);
}

void AEPoint::loadData(const QString &path)
{
    const BusyCursor busy; // a full-field image is tens of MB of text
    loaded = false;
    // The reader empties the data at every attempt, so a cleared selector or a file that
    // cannot be opened never leaves old pixels for the map. An "ENERGY" comment moves the
    // row to its energy at once, while the rest of the file is still being read.
    readFile(path, [this](const QString &energy) {
        Energy->setText(energy);
        inNewEnergy();
    });
    loaded = nx > 0 && ny > 0 && !pixels.isEmpty();
    heldFile = FileSelect->FileName->text();
    emit loadFinished();
}

void AEPoint::adoptData(ImageRead &read)
{
    // The selector shows the file without reading it again.
    disconnect(FileSelect, &AFileSelect::newFilePath, this, &AEPoint::chooseFile);
    FileSelect->newFile(read.path);
    connect(FileSelect, &AFileSelect::newFilePath, this, &AEPoint::chooseFile);
    heldFile = FileSelect->FileName->text();
    static_cast<A2DData &>(*this) = std::move(read.data);
    for (const QString &energy : qAsConst(read.energies)) {
        Energy->setText(energy);
        inNewEnergy();
    }
    loaded = nx > 0 && ny > 0 && !pixels.isEmpty();
    emit loadFinished();
}

void AEPoint::setStackRow(const StackRow &row, const QString &source)
{
    A2DData::clear();
    if (row.data)
        static_cast<A2DData &>(*this) = *row.data;
    loaded = hasImage();
    FileSelect->FileName->setText(source);
    heldFile = source;
    Energy->setText(QString::number(row.energy, 'g', QLocale::FloatingPointShortest));
    inNewEnergy();
    emit loadFinished();
}

void AEPoint::inNewEnergy()
{
    emit newEnergy(TextLine::number(Energy->text()));
}
