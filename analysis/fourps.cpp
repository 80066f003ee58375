#include "fourps.h"

#include <QButtonGroup>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QTextCursor>
#include <QTextDocument>
#include <QThread>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "histgram.h"
#include "markline.h"
#include "marklines.h"
#include "textline.h"
#include "workprogress.h"

namespace {
constexpr int kRowCount = AnalysisInputs::kRowCount;
} // namespace

FourPs::FourPs(QWidget *parent)
    : QFrame(parent), model(std::make_unique<AnalysisSession>()), mapPoints(model->mapPoints()), lastA(model->pointA()),
      runner(std::make_unique<WorkRunner>())
{
    setupUi(this);
    connect(model.get(), &AnalysisSession::posted, this, &FourPs::showMessages);
    connect(model.get(), &AnalysisSession::pointChanged, this, &FourPs::showPointResult);
    connect(model.get(), &AnalysisSession::fitChanged, this, &FourPs::showLcfResult);
    connect(model.get(), &AnalysisSession::comparisonsChanged, this, &FourPs::repaintPlots);
    connect(runner.get(), &WorkRunner::started, this, &FourPs::workStarted);
    connect(runner.get(), &WorkRunner::ended, this, &FourPs::workEnded);
    // The message area opens with room for a few lines; the splitter above it lets it grow.
    constexpr int kMessageLines = 4;
    Message->setMinimumHeight(Message->fontMetrics().lineSpacing() * kMessageLines + 2 * Message->frameWidth() +
                              int(Message->document()->documentMargin() * 2));
    MessageSplitter->setStretchFactor(1, 1);
    // The result fields are as wide as a typical result in the language shown, minus signs and
    // all, so that the window opens with room for the whole text.
    LCFRes->setSampleText(tr("a : (1-a) = %1 : %2,  Valence = %3").arg("-0.399951", "-0.600049", "-2.60005"));
    CalcRes->setSampleText(tr("4ps2: a = %1, Valence = %2, t/ts = %3").arg("-0.399966", "-2.60003", "-0.799969"));

    auto *trGroup = new QButtonGroup(this);
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(TRSbyS), static_cast<QAbstractButton *>(TRMean),
                               static_cast<QAbstractButton *>(TRLSquare), static_cast<QAbstractButton *>(TRLSquareNB),
                               static_cast<QAbstractButton *>(TRVic2)})
        trGroup->addButton(b);
    connect(trGroup, &QButtonGroup::idClicked, this, &FourPs::calcBoth);
    connect(TypeTMKisExact, &QRadioButton::toggled, this, &FourPs::calcBoth);

    xafsSelects = {RefFile1, RefFile2, TargetFile, BlankFile};

    DispFSelect->multi = true;
    DispFSelect->setMode(DispFSelect->mode);
    multi2DSelect = new AFileSelect(nullptr, 0);
    multi2DSelect->multi = true;
    multi2DSelect->setMode(multi2DSelect->mode);

    // Hidden until "Show Graphs"; the blank has no plot of its own.
    displays = new Displays;
    connect(ShowDAB, &QPushButton::clicked, displays, &Displays::show);
    connect(displays, &Displays::draw, this, &FourPs::draw);
    connect(displays->dispABase(Displays::DispLCFvs4PS), &DispABase::mDClicked, this, &FourPs::clearLCFvs4PS);
    connectMapPanel();
    RefFile1->setDisp(displays->dispABase(Displays::DispRef1));
    RefFile2->setDisp(displays->dispABase(Displays::DispRef2));
    TargetFile->setDisp(displays->dispABase(Displays::DispTarget));

    SaveFSelect->setMode(1);
    connect(WriteB, &QPushButton::clicked, this, &FourPs::calcAndWrite);

    for (int i = 1; i <= kRowCount; ++i) {
        auto *row = new AEPoint(nullptr);
        row->NumDisp->setText(QString("%1:  ").arg(i));
        connect(row, &AEPoint::newDir, this, &FourPs::receiveNewDir);
        connect(row, &AEPoint::loadFinished, this, &FourPs::receiveNewImage);
        connect(row, &AEPoint::newEnergy, this, &FourPs::receiveNewEnergy);
        connect(row, &AEPoint::changedCB, this, &FourPs::calcBoth);
        // A file chosen in the row's selector is read away from the window.
        row->readsChosenFiles = false;
        connect(row, &AEPoint::loadRequested, this, [this, i](const QString &path) { loadRow(i - 1, path); });
        recalcOnCommit(row->Energy);
        if (i <= 4)
            row->UseCB->setChecked(true);
        ePoints.append(row);
    }

    buildPointTable();
    buildStackButton();
    buildRegistrationButton();
    buildLcfMapControls();
    buildShiftFields();
    setRowDefaults();
    setEdge();

    for (QLineEdit *edit : {PreEEndDE, EdgeE, PostEStartDE}) {
        connect(edit, &QLineEdit::editingFinished, this, &FourPs::setEdge);
        // With "Use Vic" the rows hold mut less a Victoreen line, which the refit has moved.
        connect(edit, &QLineEdit::editingFinished, this, [this] { refill(-1, -1); });
        recalcOnCommit(edit);
    }
    for (QLineEdit *edit : {Valence1, Valence2, HgAFrom, HgATo, HgABoxes, HgTFrom, HgTTo, HgTBoxes})
        recalcOnCommit(edit);
    for (AXafsFileSelect *select : qAsConst(xafsSelects)) {
        connect(select, &AFileSelect::newDir, this, &FourPs::receiveNewDir);
        connect(select, &AFileSelect::newFilePath, this, &FourPs::receiveNewFile);
    }
    connect(DispFSelect, &AFileSelect::newDir, this, &FourPs::receiveNewDir);
    connect(DispFSelect, &AFileSelect::newFilePaths, this, &FourPs::receiveNewDispFiles);
    connect(multi2DSelect, &AFileSelect::newDir, this, &FourPs::receiveNewDir);
    connect(multi2DSelect, &AFileSelect::newFilePaths, this, &FourPs::receiveNewPaths);

    changedUseVic(UseVicCB->isChecked());
    changedUsingVicIs1(TheVicIs1->isChecked());
    changedUseVicForTarget(UseVicForTargetCB->isChecked());

    connect(CalcTargetB, &QPushButton::clicked, this, &FourPs::calcTarget);
    connect(CalcMapB, &QPushButton::clicked, this, &FourPs::calcMap);
    connect(UseVicCB, &QCheckBox::toggled, this, &FourPs::changedUseVic);
    connect(UseVicForTargetCB, &QCheckBox::toggled, this, &FourPs::changedUseVicForTarget);
    connect(TheVicIs1, &QRadioButton::toggled, this, &FourPs::changedUsingVicIs1);
    // Only "Normalized by 2 Vics" changes a plot, but every choice repaints.
    connect(NNone, &QRadioButton::toggled, displays, &Displays::update);
    connect(NBySubPre, &QRadioButton::toggled, displays, &Displays::update);
    connect(NByEJ, &QRadioButton::toggled, displays, &Displays::update);
    connect(NBy2Vics, &QRadioButton::toggled, displays, &Displays::update);
    connect(SelectedFs, QOverload<int>::of(&QComboBox::currentIndexChanged), displays, &Displays::update);
    connect(RemoveAFile, &QPushButton::clicked, this, &FourPs::removeAFile);
    connect(LCFB, &QPushButton::clicked, this, &FourPs::lcf);

    dispCalcConditions(DispCondsB->isChecked());
    connect(DispCondsB, &QCheckBox::toggled, this, &FourPs::dispCalcConditions);

    buildMarkers();

    receiveNewDir(QDir::currentPath());
    refill(-1, -1);
    orderTabs();
    built = true;
}

void FourPs::orderTabs()
{
    // Tab follows the form top-down, left to right: the spectra, the processing and its
    // conditions, the point table row by row, then the 2-D data's row and the histograms.
    // The forms' controls were made in that order, the table's rows and the shift fields
    // later; a field only shown (a file name, a result, the messages) takes no Tab stop.
    QList<QWidget *> order;
    for (QWidget *part : {frame, FourPsFiles, FourPsAction})
        order << part->findChildren<QWidget *>();
    // The stack button sits left of the multiple 2-D selector it fills.
    order.removeOne(stackButton);
    order.insert(order.indexOf(multi2DSelect), stackButton);
    order.removeOne(registrationButton);
    order.insert(order.indexOf(stackButton), registrationButton);
    QWidget *previous = nullptr;
    for (QWidget *w : qAsConst(order)) {
        auto *edit = qobject_cast<QLineEdit *>(w);
        if (edit && edit->isReadOnly())
            edit->setFocusPolicy(Qt::ClickFocus);
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        if (previous)
            setTabOrder(previous, w);
        previous = w;
    }
    Message->setFocusPolicy(Qt::ClickFocus);

    // Enter in a field runs what its row's button runs, when the field's own commit has
    // not already recalculated.
    for (QLineEdit *edit : {alignFromEdit, alignToEdit})
        connect(edit, &QLineEdit::returnPressed, alignB, &QPushButton::click);
    for (QLineEdit *edit : {HgAFrom, HgATo, HgABoxes, HgTFrom, HgTTo, HgTBoxes})
        connect(edit, &QLineEdit::returnPressed, this, [this, edit] {
            if (!edit->isModified())
                CalcMapB->click();
        });
    for (AEPoint *row : qAsConst(ePoints))
        connect(row->Energy, &QLineEdit::returnPressed, this, [this, row] {
            if (!row->Energy->isModified())
                CalcTargetB->click();
        });
}

void FourPs::recalcOnCommit(QLineEdit *edit)
{
    // Only an edit the user made: leaving a field untouched, or a text set by a marker or
    // a loaded file, recalculates nothing here.
    connect(edit, &QLineEdit::editingFinished, this, [this, edit] {
        if (!edit->isModified())
            return;
        edit->setModified(false);
        calcBoth();
    });
}

FourPs::~FourPs()
{
    // A read still running stops here; the window around the panel, being taken down,
    // hears nothing of it.
    blockSignals(true);
    // A write stops before its files are put in place, or completes; no result is shown.
    runner->close();
    // A focused edge field finishes its editing when Qt deletes the form, after this panel is
    // gone: it must not reach setEdge then.
    for (QLineEdit *edit : {EdgeE, PreEEndDE, PostEStartDE})
        disconnect(edit, nullptr, this, nullptr);
    // The marker sets are reached through the areas that show them; the areas do not own them.
    MarkLines *pointMarkers = displays->dispABase(Displays::DispMuts)->DispA->markers;
    MarkLines *edgeMarkers = displays->dispABase(Displays::DispRef1)->DispA->markers;
    for (AXafsFileSelect *select : qAsConst(xafsSelects))
        select->setDisp(nullptr);
    delete displays;
    displays = nullptr;
    delete pointMarkers;
    delete edgeMarkers;
    // The rows were created without a parent; their controls now belong to the point table.
    qDeleteAll(ePoints);
    qDeleteAll(dispXafs);
    delete LCFCurve;
    delete histA;
    delete histT;
}

void FourPs::buildMarkers()
{
    // The pre-edge end and post-edge start are typed as offsets from the edge, so their lines
    // are relative to the edge line and move with it.
    auto addEdgeLines = [this](MarkLines *set) {
        set->lines.append(new MarkLine(EdgeE, false, set));
        for (QLineEdit *offset : {PreEEndDE, PostEStartDE}) {
            auto *line = new MarkLine(offset, false, set);
            line->relative = true;
            line->base = 0;
            set->lines.append(line);
        }
    };

    auto *pointMarkers = new MarkLines;
    addEdgeLines(pointMarkers);
    for (AEPoint *row : qAsConst(ePoints))
        pointMarkers->lines.append(new MarkLine(row->Energy, false, pointMarkers));
    connect(pointMarkers, &MarkLines::moving, this, &FourPs::setEdge);
    connect(pointMarkers, &MarkLines::newPos, this, &FourPs::setEdge);
    connect(pointMarkers, &MarkLines::newPos, this, &FourPs::refillAfterMarkerDrag);
    connect(pointMarkers, &MarkLines::newPos, this, &FourPs::calcBoth);
    displays->dispABase(Displays::DispMuts)->DispA->markers = pointMarkers;

    auto *edgeMarkers = new MarkLines;
    addEdgeLines(edgeMarkers);
    connect(edgeMarkers, &MarkLines::moving, displays, &Displays::update);
    connect(edgeMarkers, &MarkLines::moving, this, &FourPs::setEdge);
    connect(edgeMarkers, &MarkLines::newPos, this, &FourPs::setEdge);
    connect(edgeMarkers, &MarkLines::newPos, this, &FourPs::refillAfterMarkerDrag);
    connect(edgeMarkers, &MarkLines::newPos, this, &FourPs::calcBoth);
    for (Displays::DispId id : {Displays::DispRef1, Displays::DispRef2, Displays::DispTarget})
        displays->dispABase(id)->DispA->markers = edgeMarkers;
}

void FourPs::refillAfterMarkerDrag()
{
    // The set has not yet let go of the line whose drag just ended.
    auto *set = qobject_cast<MarkLines *>(sender());
    if (!set || set->selected < 0 || set->selected >= set->lines.size())
        return;
    const QLineEdit *edit = set->lines.at(set->selected)->edit;
    // An edge marker moves the Victoreen lines, which "Use Vic" takes off the rows' mut; an
    // energy marker moves its row.
    for (int i = 0; i < ePoints.size(); ++i) {
        if (ePoints[i]->Energy == edit) {
            refill(i, -1);
            return;
        }
    }
    refill(-1, -1);
}

void FourPs::repaintPlots()
{
    if (displays)
        displays->update();
}

void FourPs::buildPointTable()
{
    const QStringList headers = {tr("No."),        tr("Use"),        tr("T.Ratio."),   tr("V.Point"),
                                 tr("Energy[eV]"), tr("mut(Ref.1)"), tr("mut(Ref.2)"), tr("mut(Target)"),
                                 tr("mut(Blank)"), tr("2D Data")};
    for (int c = 0; c < headers.size(); ++c)
        CLayout->addWidget(new QLabel(headers[c], FourPsFiles), 0, c);
    for (int i = 1; i <= ePoints.size(); ++i) {
        AEPoint *row = ePoints[i - 1];
        CLayout->addWidget(new QLabel(QString("%1").arg(i, 2), FourPsFiles), i, 0);
        const QList<QWidget *> controls = {row->UseCB, row->TRatCB, row->VPointCB, row->Energy,    row->Mut1,
                                           row->Mut2,  row->MutT,   row->MutBlank, row->FileSelect};
        for (int c = 0; c < controls.size(); ++c)
            CLayout->addWidget(controls[c], i, c + 1);
    }
    CLayout->addWidget(multi2DSelect, ePoints.size() + 1, 9);

    histA = new Histgram;
    histT = new Histgram;
}

void FourPs::layoutHistograms()
{
    histA->layout(TextLine::number(HgAFrom->text()), TextLine::number(HgATo->text()), HgABoxes->text());
    histT->layout(TextLine::number(HgTFrom->text()), TextLine::number(HgTTo->text()), HgTBoxes->text());
}

void FourPs::setRowDefaults()
{
    ePoints[2]->VPointCB->setChecked(true);
    for (int i = 0; i < int(std::size(AnalysisInputs::kDefaultEnergies)); ++i)
        ePoints[i]->Energy->setText(QString::number(AnalysisInputs::kDefaultEnergies[i], 'g', 6));
}

void FourPs::showMessage(const QString &text)
{
    // Always at the end of the document, whatever the user clicked or selected in the area.
    QTextCursor end(Message->document());
    end.movePosition(QTextCursor::End);
    end.insertText(text.simplified() + "\n");
    Message->setTextCursor(end);
    Message->ensureCursorVisible();
}

void FourPs::setEdge()
{
    const double e0 = EdgeE->text().toDouble();
    const double pre = e0 + PreEEndDE->text().toDouble();
    const double post = e0 + PostEStartDE->text().toDouble();
    for (AXafsFileSelect *select : qAsConst(xafsSelects)) {
        select->preEEnd = pre;
        select->edgeE = e0;
        select->postEStart = post;
        select->xafs->preEEnd = pre;
        select->xafs->edgeE = e0;
        select->xafs->postEStart = post;
        select->xafs->fitVictoreens();
    }
    for (AXafsData *xafs : qAsConst(dispXafs)) {
        xafs->preEEnd = pre;
        xafs->edgeE = e0;
        xafs->postEStart = post;
        xafs->fitVictoreens();
    }
    repaintPlots();
}

void FourPs::dispCalcConditions(bool f)
{
    CConds->setVisible(f);
}

void FourPs::changedUseVic(bool f)
{
    for (AEPoint *row : qAsConst(ePoints))
        row->useVic = f;
    RefFile1->useVic = f;
    RefFile2->useVic = f;
    receiveNewRef1(QString());
    receiveNewRef2(QString());
    calcBoth();
}

void FourPs::changedUseVicForTarget(bool f)
{
    for (AEPoint *row : qAsConst(ePoints))
        row->useVicForTarget = f;
    TargetFile->useVic = f;
    receiveNewTarget(QString());
    calcBoth();
}

void FourPs::changedUsingVicIs1(bool f)
{
    for (AXafsFileSelect *select : qAsConst(xafsSelects))
        select->vicIs1 = f;
    receiveNewRef1(QString());
    receiveNewRef2(QString());
    receiveNewTarget(QString());
    receiveNewBlank(QString());
    calcBoth();
}

void FourPs::removeAFile()
{
    const int k = SelectedFs->currentIndex();
    if (dispXafs.isEmpty() || k < 0 || k >= dispXafs.size())
        return;
    SelectedFs->removeItem(k);
    delete dispXafs.takeAt(k);
}

void FourPs::receiveNewDir(const QString &dir)
{
    for (AEPoint *row : qAsConst(ePoints))
        row->FileSelect->setDir(dir);
    for (AXafsFileSelect *select : qAsConst(xafsSelects))
        select->setDir(dir);
    DispFSelect->setDir(dir);
    multi2DSelect->setDir(dir);
}

AnalysisInputs FourPs::inputs() const
{
    AnalysisInputs in;
    for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
        const AXafsFileSelect *select = xafsSelects[k];
        // The selector's spectrum is already fitted to the edge fields (setEdge). A copy
        // shares the points with it until a new file replaces them.
        in.spectra[k].path = select->xafs->path;
        in.spectra[k].data = std::make_shared<const AXafsData>(*select->xafs);
    }
    in.valence1 = Valence1->text().toDouble();
    in.valence2 = Valence2->text().toDouble();
    in.edgeEnergy = EdgeE->text().toDouble();
    in.preEdgeEnd = PreEEndDE->text().toDouble();
    in.postEdgeStart = PostEStartDE->text().toDouble();
    for (int i = 0; i < kRowCount; ++i) {
        const AEPoint *p = ePoints[i];
        RowInput &row = in.rows[i];
        row.hasEnergy = !p->Energy->text().trimmed().isEmpty();
        row.energy = p->Energy->text().toDouble();
        row.use = p->UseCB->isChecked();
        row.tRatio = p->TRatCB->isChecked();
        row.vPoint = p->VPointCB->isChecked();
        // A number the user typed into a field counts as it stands.
        const QLineEdit *const fields[] = {p->Mut1, p->Mut2, p->MutT, p->MutBlank};
        for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
            row.hasMut[k] = !fields[k]->text().isEmpty();
            row.mut[k] = fields[k]->text().toDouble();
        }
        row.imagePath = p->FileSelect->FileName->text();
        // Only a complete read counts: a failed one never lends its stale records.
        if (p->loaded)
            row.image = std::make_shared<const A2DData>(static_cast<const A2DData &>(*p));
    }
    in.vicReferences = UseVicCB->isChecked();
    in.vicTarget = UseVicForTargetCB->isChecked();
    in.vicLine1 = TheVicIs1->isChecked();
    in.tRatioType = TRSbyS->isChecked()        ? TRatioType::SumBySum
                    : TRMean->isChecked()      ? TRatioType::Mean
                    : TRLSquare->isChecked()   ? TRatioType::LeastSquares
                    : TRLSquareNB->isChecked() ? TRatioType::LeastSquaresNB
                                               : TRatioType::Victoreen;
    in.backgroundExact = TypeTMKisExact->isChecked();
    in.valenceHistogram = {TextLine::number(HgAFrom->text()), TextLine::number(HgATo->text()), HgABoxes->text()};
    in.thicknessHistogram = {TextLine::number(HgTFrom->text()), TextLine::number(HgTTo->text()), HgTBoxes->text()};
    readShiftFields(in);
    in.checkRowEnergies = true;
    return in;
}

void FourPs::refill(int row, int spectrum)
{
    AnalysisInputs in = inputs();
    for (int i = 0; i < kRowCount; ++i) {
        if (row >= 0 && i != row)
            continue;
        Analysis::sampleRow(in, i, spectrum);
        AEPoint *p = ePoints[i];
        QLineEdit *const fields[] = {p->Mut1, p->Mut2, p->MutT, p->MutBlank};
        for (int k = 0; k < AnalysisInputs::SpectrumCount; ++k) {
            if (spectrum >= 0 && k != spectrum)
                continue;
            if (in.rows[i].hasMut[k])
                fields[k]->setText(QString::number(in.rows[i].mut[k], 'g', 6));
            else
                fields[k]->clear();
        }
    }
    repaintPlots();
}

void FourPs::showMessages(const QStringList &lines)
{
    for (const QString &line : lines)
        showMessage(line);
}

void FourPs::receiveNewEnergy(double e)
{
    auto *row = qobject_cast<AEPoint *>(sender());
    if (!row || !ePoints.contains(row))
        return;
    // The row sends the energy it was given; the field holds the same number.
    Q_UNUSED(e)
    refill(int(ePoints.indexOf(row)), -1);
}

void FourPs::receiveNewFile(const QString &fname)
{
    const int index = xafsSelects.indexOf(static_cast<AXafsFileSelect *>(sender()));
    // A chosen file that exists but cannot be opened leaves the old spectrum in place;
    // say so, since the path field already shows the new name.
    bool unopenable = false;
    if (index >= 0 && QFileInfo(fname).isFile()) {
        QFile file(fname);
        unopenable = !file.open(QIODevice::ReadOnly | QIODevice::Text);
        if (unopenable)
            showMessage(tr("Can't open the file [%1]").arg(fname));
    }
    // The selector has read the file: why it could not, or what looks wrong in what it read.
    if (index >= 0 && !unopenable && !fname.isEmpty()) {
        const AXafsData *xafs = xafsSelects[index]->xafs;
        if (!xafs->readError.isEmpty())
            showMessage(xafs->readError);
        else if (!xafs->warning().isEmpty())
            showMessage(xafs->warning());
    }
    switch (index) {
    case 0: receiveNewRef1(fname); break;
    case 1: receiveNewRef2(fname); break;
    case 2: receiveNewTarget(fname); break;
    case 3: receiveNewBlank(fname); break;
    default: break;
    }
    calcBoth();
}

void FourPs::receiveNewRef1(const QString &)
{
    refill(-1, AnalysisInputs::Ref1);
}

void FourPs::receiveNewRef2(const QString &)
{
    refill(-1, AnalysisInputs::Ref2);
}

void FourPs::receiveNewTarget(const QString &)
{
    refill(-1, AnalysisInputs::Target);
}

void FourPs::receiveNewBlank(const QString &)
{
    refill(-1, AnalysisInputs::Blank);
}

void FourPs::receiveNewDispFiles(const QStringList &paths)
{
    for (const QString &path : paths) {
        auto *xafs = new AXafsData;
        if (xafs->readFile(path)) {
            SelectedFs->addItem(path);
            dispXafs.append(xafs);
            setEdge();
            repaintPlots();
        } else {
            delete xafs;
        }
    }
}

void FourPs::receiveNewImage()
{
    const int index = ePoints.indexOf(qobject_cast<AEPoint *>(sender()));
    if (index < 0)
        return;
    const AEPoint *row = ePoints[index];
    if (!row->readError.isEmpty())
        showMessage(row->readError);
    else if (!row->countWarning(index + 1).isEmpty())
        showMessage(row->countWarning(index + 1));
}
