/*
 * Builds a dialog that turns an HDF5 file or a set of TIFF files into an opened ImageStack and a
 * set of ticked frames. setHdf5File and setTiffFiles fill the widgets while the filling flag holds
 * back reopen, then call it once; each later change of a box, tick, order, unit or energy list
 * also ends in reopen. reopen opens the described stack through Hdf5Stack or TiffStack, keeps any
 * failure text in why and relists the frames, after which updateOk sets the status and the OK
 * button. jobStack turns the same widget state into a job's stack section.
 */
#include "stackdialog.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "tiffstack.h"

namespace {

// Example: {40, 2048, 2048} gives "40 × 2048 × 2048"; a dataset without sizes shows "-".
QString shapeText(const QVector<qint64> &shape)
{
    QStringList sizes;
    for (qint64 n : shape)
        sizes.append(QString::number(n));
    return sizes.isEmpty() ? QStringLiteral("-") : sizes.join(QStringLiteral(" × "));
}

// An unknown or empty path falls back to index 0, the "(none)" item.
void select(QComboBox *box, const QString &dataset)
{
    const int index = box->findData(dataset);
    box->setCurrentIndex(index < 0 ? 0 : index);
}

// Judged by the type text's prefix alone; any other type keeps a 2-D dataset out of the per-energy
// list.
bool isNumeric(const Hdf5Stack::Node &node)
{
    return node.type.startsWith(QLatin1String("int")) || node.type.startsWith(QLatin1String("uint")) ||
           node.type.startsWith(QLatin1String("float"));
}

} // namespace

StackDialog::StackDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(tr("Image stack"));
    auto *layout = new QVBoxLayout(this);

    tree = new QTreeWidget(this);
    tree->setHeaderLabels({tr("Name"), tr("Shape"), tr("Type")});
    tree->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
    layout->addWidget(tree);

    auto *form = new QFormLayout;
    dataBox = new QComboBox(this);
    flatBox = new QComboBox(this);
    darkBox = new QComboBox(this);
    energyBox = new QComboBox(this);
    unitBox = new QComboBox(this);
    // The order matters: unit() maps index 1 to eV, 2 to keV and any other to the file's own unit.
    unitBox->addItems({tr("As the file says"), tr("eV"), tr("keV")});
    xBox = new QComboBox(this);
    yBox = new QComboBox(this);
    frameDatasetList = new QListWidget(this);
    // Moving rows emits rowsMoved, connected below, so a new order of the images reopens the
    // stack.
    frameDatasetList->setDragDropMode(QAbstractItemView::InternalMove);
    frameDatasetList->setToolTip(tr("Tick one 2-D dataset per energy and drag them into the order of the energies"));
    form->addRow(tr("Image stack"), dataBox);
    form->addRow(tr("Or one image per energy"), frameDatasetList);
    form->addRow(tr("Flat field"), flatBox);
    form->addRow(tr("Dark image"), darkBox);
    form->addRow(tr("Energies"), energyBox);
    form->addRow(tr("Energy unit"), unitBox);
    form->addRow(tr("Pixel x positions"), xBox);
    form->addRow(tr("Pixel y positions"), yBox);
    layout->addLayout(form);

    auto *tiffRow = new QHBoxLayout;
    samplesButton = new QPushButton(tr("Sample images..."), this);
    flatsButton = new QPushButton(tr("Flat fields..."), this);
    darksButton = new QPushButton(tr("Dark images..."), this);
    energyFileButton = new QPushButton(tr("Energy list..."), this);
    for (QPushButton *b : {samplesButton, flatsButton, darksButton, energyFileButton})
        tiffRow->addWidget(b);
    layout->addLayout(tiffRow);

    layout->addWidget(new QLabel(tr("Frames for the rows (at most %1):").arg(ImageStacks::kMaxRows), this));
    frameList = new QListWidget(this);
    layout->addWidget(frameList);
    status = new QLabel(this);
    status->setWordWrap(true);
    layout->addWidget(status);
    buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    for (QComboBox *box : {dataBox, flatBox, darkBox, energyBox, xBox, yBox})
        connect(box, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &StackDialog::choiceChanged);
    connect(frameDatasetList, &QListWidget::itemChanged, this, &StackDialog::choiceChanged);
    connect(frameDatasetList->model(), &QAbstractItemModel::rowsMoved, this, &StackDialog::choiceChanged);
    // A unit change reopens directly instead of through choiceChanged, so it leaves the recognised
    // state as it is.
    connect(unitBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this] {
        if (!filling)
            reopen();
    });
    // Ticking frames only rechecks the OK button; the stack is not reopened.
    connect(frameList, &QListWidget::itemChanged, this, &StackDialog::updateOk);
    // A cancelled sample dialog keeps the current files, whereas the flat and dark buttons pass
    // the empty list of a cancelled dialog on and so clear their files.
    connect(samplesButton, &QPushButton::clicked, this, [this] {
        const QStringList chosen = chooseTiffs(tr("Sample images"));
        if (!chosen.isEmpty())
            setTiffFiles(chosen, flats, darks);
    });
    connect(flatsButton, &QPushButton::clicked, this,
            [this] { setTiffFiles(samples, chooseTiffs(tr("Flat fields")), darks); });
    connect(darksButton, &QPushButton::clicked, this,
            [this] { setTiffFiles(samples, flats, chooseTiffs(tr("Dark images"))); });
    connect(energyFileButton, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(this, tr("Energy list"), QFileInfo(file).path());
        if (!path.isEmpty())
            setEnergyFile(path);
    });
    // Nothing is opened yet and no frame is ticked, so OK starts disabled.
    updateOk();
}

bool StackDialog::setHdf5File(const QString &path, QString *error)
{
    QVector<Hdf5Stack::Node> nodes;
    QString failure;
    // On failure the dialog's state is left as it was; only the listing's message is passed on.
    if (!Hdf5Stack::listTree(path, nodes, &failure)) {
        if (error)
            *error = failure;
        return false;
    }
    hdf5 = true;
    file = path;
    // Clearing and adding items raises the boxes' and list's signals; filling keeps each of them
    // from reopening the stack.
    filling = true;
    tree->clear();
    frameDatasetList->clear();
    for (QComboBox *box : {dataBox, flatBox, darkBox, energyBox, xBox, yBox}) {
        box->clear();
        // Index 0 with its empty path means no dataset; other code tests currentIndex() == 0 for
        // it.
        box->addItem(tr("(none)"), QString());
    }
    QHash<QString, QTreeWidgetItem *> items;
    for (const Hdf5Stack::Node &node : qAsConst(nodes)) {
        // Items are found by their parent's path, so a group must come before its children; a node
        // without a listed parent goes to the top. For "/a/b" the parent is "/a", for "/a" the
        // empty section maps to "/".
        const QString parentPath = node.path.section('/', 0, -2);
        QTreeWidgetItem *parent = items.value(parentPath.isEmpty() ? QStringLiteral("/") : parentPath);
        const QString name = node.path == QLatin1String("/") ? QFileInfo(path).fileName() : node.path.section('/', -1);
        const QStringList columns = {name, node.isGroup ? QString() : shapeText(node.shape), node.type};
        auto *item = parent ? new QTreeWidgetItem(parent, columns) : new QTreeWidgetItem(tree, columns);
        items.insert(node.path, item);
        if (node.isGroup)
            continue;
        // Sorted by rank: 3-D can be the stack, numeric 2-D a per-energy image, 2-D or 3-D the
        // flat or dark, and 1-D the energies or pixel positions.
        if (node.shape.size() == 3)
            dataBox->addItem(node.path, node.path);
        if (node.shape.size() == 2 && isNumeric(node)) {
            auto *image = new QListWidgetItem(node.path, frameDatasetList);
            image->setData(Qt::UserRole, node.path);
            // Without drop on items, a drag puts the dataset between rows instead of onto one.
            image->setFlags((image->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsDropEnabled);
            image->setCheckState(Qt::Unchecked);
        }
        if (node.shape.size() == 2 || node.shape.size() == 3) {
            flatBox->addItem(node.path, node.path);
            darkBox->addItem(node.path, node.path);
        }
        if (node.shape.size() == 1) {
            for (QComboBox *box : {energyBox, xBox, yBox})
                box->addItem(node.path, node.path);
        }
    }
    tree->expandAll();
    // A TIFF session may have disabled these; the TIFF buttons are turned off, while the energy
    // list stays for stacks without an energy dataset.
    for (QWidget *w : std::initializer_list<QWidget *>{tree, dataBox, flatBox, darkBox, energyBox, xBox, yBox})
        w->setEnabled(true);
    for (QPushButton *b : {samplesButton, flatsButton, darksButton})
        b->setEnabled(false);
    energyFileButton->setEnabled(true);

    // A recognised layout comes preselected; the user may still choose otherwise.
    Hdf5Stack::Choice found;
    recognisedBoxes.clear();
    // recognisedBoxes keeps what the boxes show for the recognised layout, so choiceChanged can
    // tell when the user returns to it.
    if (Hdf5Stack::recognisedChoice(path, found)) {
        select(dataBox, found.data);
        select(flatBox, found.flat);
        select(darkBox, found.dark);
        select(energyBox, found.energyDataset);
        select(xBox, found.xDataset);
        select(yBox, found.yDataset);
        recognisedBoxes = currentChoice();
    }
    // currentChoice always holds the six boxes' entries, so this is true exactly when
    // recognisedChoice succeeded.
    recognised = !recognisedBoxes.isEmpty();
    frameDatasetList->setEnabled(dataBox->currentIndex() == 0);
    filling = false;
    reopen();
    return true;
}

void StackDialog::setTiffFiles(const QStringList &sampleFiles, const QStringList &flatFiles,
                               const QStringList &darkFiles)
{
    hdf5 = false;
    recognised = false;
    recognisedBoxes.clear();
    samples = sampleFiles;
    flats = flatFiles;
    darks = darkFiles;
    // file follows the first sample so the file dialogs open in its folder; with no samples it
    // keeps its previous value.
    if (!samples.isEmpty())
        file = samples.first();
    filling = true;
    tree->clear();
    frameDatasetList->clear();
    for (QComboBox *box : {dataBox, flatBox, darkBox, energyBox, xBox, yBox}) {
        box->clear();
        box->setEnabled(false);
    }
    tree->setEnabled(false);
    frameDatasetList->setEnabled(false);
    for (QPushButton *b : {samplesButton, flatsButton, darksButton, energyFileButton})
        b->setEnabled(true);
    filling = false;
    reopen();
}

bool StackDialog::setEnergyFile(const QString &path, QString *error)
{
    energyFile = path;
    energyFileButton->setToolTip(path);
    reopen();
    // The result is that of the whole reopened choice, so a readable list may still report another
    // failure, e.g. no sample images yet.
    if (error)
        *error = why;
    return why.isEmpty();
}

QVector<int> StackDialog::chosenFrames() const
{
    QVector<int> frames;
    for (int i = 0; i < frameList->count(); ++i)
        if (frameList->item(i)->checkState() == Qt::Checked)
            frames.append(i);
    return frames;
}

BatchJob::Stack StackDialog::jobStack() const
{
    BatchJob::Stack s;
    s.given = true;
    if (hdf5) {
        s.file = file;
        // Mirrors reopen: the same datasets, and the ticked images only when no 3-D stack is
        // chosen.
        if (!recognised) {
            s.data = dataBox->currentData().toString();
            if (s.data.isEmpty())
                s.frameDatasets = tickedFrameDatasets();
            s.flat = flatBox->currentData().toString();
            s.dark = darkBox->currentData().toString();
            s.energyDataset = energyBox->currentData().toString();
            s.xDataset = xBox->currentData().toString();
            s.yDataset = yBox->currentData().toString();
            // The list goes in only without an energy dataset, where reopen also reads it.
            if (s.energyDataset.isEmpty())
                s.energyFile = energyFile;
        }
    } else if (samples.size() == 1 && flats.isEmpty()) {
        s.file = samples.first();
        s.energyFile = energyFile;
    } else {
        s.samples = samples;
        s.flats = flats;
        s.darks = darks;
        s.energyFile = energyFile;
    }
    s.unit = unit();
    s.frames = chosenFrames();
    return s;
}

QStringList StackDialog::tickedFrameDatasets() const
{
    QStringList datasets;
    for (int i = 0; i < frameDatasetList->count(); ++i) {
        const QListWidgetItem *item = frameDatasetList->item(i);
        if (item->checkState() == Qt::Checked)
            datasets.append(item->data(Qt::UserRole).toString());
    }
    return datasets;
}

// The six boxes' paths in fixed order, plus the ticked images in list order while no 3-D stack is
// chosen, so ticking or reordering an image also changes the comparison with recognisedBoxes.
QStringList StackDialog::currentChoice() const
{
    QStringList choice;
    for (const QComboBox *box : {dataBox, flatBox, darkBox, energyBox, xBox, yBox})
        choice.append(box->currentData().toString());
    if (dataBox->currentIndex() == 0)
        choice += tickedFrameDatasets();
    return choice;
}

void StackDialog::choiceChanged()
{
    if (filling)
        return;
    // The list of images per energy counts only while no 3-D stack is chosen.
    frameDatasetList->setEnabled(hdf5 && dataBox->currentIndex() == 0);
    // Back at the recognised datasets, the file's layout gives the pixel size too.
    recognised = !recognisedBoxes.isEmpty() && currentChoice() == recognisedBoxes;
    reopen();
}

EnergyUnit StackDialog::unit() const
{
    switch (unitBox->currentIndex()) {
    case 1: return EnergyUnit::ElectronVolt;
    case 2: return EnergyUnit::KiloElectronVolt;
    default: return EnergyUnit::FromFile;
    }
}

void StackDialog::reopen()
{
    // Reset first so a failed open never leaves an earlier stack's frames listed.
    opened = ImageStack();
    why.clear();
    bool ok = false;
    if (hdf5) {
        if (file.isEmpty()) {
            why = tr("Choose a file.");
        } else if (recognised) {
            // The boxes are not read here: the file's own layout is opened in the chosen unit.
            ok = Hdf5Stack::recognise(file, unit(), opened, &why);
        } else {
            Hdf5Stack::Choice choice;
            choice.data = dataBox->currentData().toString();
            if (choice.data.isEmpty())
                choice.frameDatasets = tickedFrameDatasets();
            choice.flat = flatBox->currentData().toString();
            choice.dark = darkBox->currentData().toString();
            choice.energyDataset = energyBox->currentData().toString();
            choice.unit = unit();
            choice.xDataset = xBox->currentData().toString();
            choice.yDataset = yBox->currentData().toString();
            // Without an energy dataset, the energies come from the list when there is one.
            if (choice.data.isEmpty() && choice.frameDatasets.isEmpty())
                why = tr("Choose the dataset of the image stack, or tick one image per energy.");
            else if (!choice.energyDataset.isEmpty() || energyFile.isEmpty() ||
                     ImageStacks::readEnergyList(energyFile, unit(), choice.energyValues, &why))
                ok = Hdf5Stack::open(file, choice, opened, &why);
        }
    } else {
        // TIFF always needs the energy list; its reading failure becomes why.
        QVector<double> energies;
        if (samples.isEmpty())
            why = tr("Choose the sample images.");
        else if (energyFile.isEmpty())
            why = tr("Choose the list of energies.");
        else if (ImageStacks::readEnergyList(energyFile, unit(), energies, &why))
            ok = samples.size() == 1 && flats.isEmpty()
                     ? TiffStack::openPages(samples.first(), energies, opened, &why)
                     : TiffStack::openPairs(samples, flats, darks, energies, opened, &why);
    }
    // Reset again since a failed open may have filled opened in part; a failure without a message
    // still gets one, so why is empty only for a stack.
    if (!ok) {
        opened = ImageStack();
        if (why.isEmpty())
            why = tr("Not an image stack.");
    }
    listFrames();
}

void StackDialog::listFrames()
{
    // Blocks itemChanged while rebuilding, so updateOk runs once at the end instead of once per
    // item.
    const QSignalBlocker blocker(frameList);
    frameList->clear();
    const QVector<int> spread = ImageStacks::spreadFrames(opened.frames);
    for (int i = 0; i < opened.frames; ++i) {
        // A frame without an energy shows 0 eV instead of reading past the list.
        const double e = i < opened.energies.size() ? opened.energies[i] : 0;
        QString text = tr("Frame %1: %2 eV").arg(i).arg(QString::number(e, 'g', QLocale::FloatingPointShortest));
        // Names each frame's dataset when the stack was made of per-energy images.
        if (i < opened.frameDatasets.size())
            text += QStringLiteral(" (%1)").arg(opened.frameDatasets[i]);
        auto *item = new QListWidgetItem(text, frameList);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(spread.contains(i) ? Qt::Checked : Qt::Unchecked);
    }
    updateOk();
}

void StackDialog::updateOk()
{
    const int chosen = chosenFrames().size();
    QString text = why;
    if (why.isEmpty()) {
        text = tr("%1 frames of %2 × %3 pixels.").arg(opened.frames).arg(opened.nx).arg(opened.ny);
        if (recognised)
            text += ' ' + tr("The file's layout was recognised.");
        // The count hint is added only to a valid stack's summary; OK below needs the same range.
        if (chosen == 0 || chosen > ImageStacks::kMaxRows)
            text += ' ' + tr("Tick from 1 to %1 frames.").arg(ImageStacks::kMaxRows);
    }
    status->setText(text);
    buttons->button(QDialogButtonBox::Ok)->setEnabled(why.isEmpty() && chosen > 0 && chosen <= ImageStacks::kMaxRows);
}

QStringList StackDialog::chooseTiffs(const QString &title)
{
    // An empty list when the dialog is cancelled.
    return QFileDialog::getOpenFileNames(this, title, QFileInfo(file).path(), tr("TIFF images (*.tif *.tiff)"));
}
