// The windows on a laptop's screen: laid out at 1280 x 720 and 1366 x 768, in both languages,
// no two visible controls overlap, none is squeezed below the room its text needs, and the
// panel needs no sideways scrolling; the windows open within the screen and keep their size.
#include <QtTest>

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScreen>
#include <QScrollBar>
#include <QSettings>
#include <QTranslator>
#include <QTreeView>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsfileselect.h"
#include "body.h"
#include "displays.h"
#include "filedialogsize.h"
#include "fourps.h"
#include "languagechoice.h"
#include "windowplacement.h"

namespace {

constexpr int kButtonPadding = 8; // px left and right of a button's text together

// A control is drawn by itself (a label, a button, a field, a text area): its own children
// (a combo box's list, a text area's scroll bars) belong to it.
bool isControl(const QWidget *w)
{
    return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) ||
           qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w) ||
           qobject_cast<const QAbstractScrollArea *>(w) || qobject_cast<const QAbstractSpinBox *>(w);
}

void collectControls(QWidget *parent, const QWidget *top, QList<QWidget *> &out)
{
    for (QWidget *child : parent->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child->isWindow() || !child->isVisibleTo(top))
            continue;
        if (isControl(child))
            out << child;
        else
            collectControls(child, top, out);
    }
}

QString nameOf(const QWidget *w)
{
    QString text;
    if (auto *label = qobject_cast<const QLabel *>(w))
        text = label->text();
    else if (auto *button = qobject_cast<const QAbstractButton *>(w))
        text = button->text();
    return QString("%1 %2 \"%3\"").arg(w->metaObject()->className(), w->objectName(), text.left(30));
}

// The pairs of visible controls under top that overlap, and the controls smaller than their
// minimum size (a label or button cut), in words.
QStringList layoutFaults(QWidget *top)
{
    QList<QWidget *> controls;
    collectControls(top, top, controls);
    QVector<QRect> rects;
    for (QWidget *w : qAsConst(controls))
        rects << QRect(w->mapTo(top, QPoint(0, 0)), w->size());
    QStringList faults;
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j)
            if (rects[i].intersects(rects[j]))
                faults << "overlap: " + nameOf(controls[i]) + " and " + nameOf(controls[j]);
        QSize need = controls[i]->minimumSizeHint();
        // A push button's hint asks for a width that styles give every button (80 px); what
        // must fit is its text with a little room either side.
        if (auto *button = qobject_cast<QPushButton *>(controls[i])) {
            const QString text = button->text().remove('&');
            need.setWidth(button->fontMetrics().horizontalAdvance(text) + kButtonPadding);
        }
        auto *label = qobject_cast<QLabel *>(controls[i]);
        const bool wraps = label && label->wordWrap();
        if (need.isValid() && (rects[i].width() < need.width() || (!wraps && rects[i].height() < need.height())))
            faults << QString("cut: %1 is %2 x %3, needs %4 x %5")
                          .arg(nameOf(controls[i]))
                          .arg(rects[i].width())
                          .arg(rects[i].height())
                          .arg(need.width())
                          .arg(need.height());
    }
    return faults;
}

} // namespace

class TestWindowFit : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void windowsFitALaptopScreen_data();
    void windowsFitALaptopScreen();
    void fittedIntoTheScreen_data();
    void fittedIntoTheScreen();
    void sizeIsRemembered();
    void tabFollowsTheForm();
    void fileDialogShowsItsColumns();

private:
    QTemporaryDir dir;
};

void TestWindowFit::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, QDir(dir.path()).filePath("settings"));
}

void TestWindowFit::init()
{
    QSettings("zendrel", "zendrel").remove("window");
}

void TestWindowFit::windowsFitALaptopScreen_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("japanese");
    for (const QSize size : {QSize(1280, 720), QSize(1366, 768)})
        for (const bool japanese : {false, true})
            QTest::addRow("%dx%d %s", size.width(), size.height(), japanese ? "ja" : "en") << size << japanese;
}

void TestWindowFit::windowsFitALaptopScreen()
{
    QFETCH(QSize, size);
    QFETCH(bool, japanese);
    // A desktop's usual text size (10 pt, 14 px here); the test platform's own is larger.
    QApplication::setFont(QFont("DejaVu Sans", 10));
    QTranslator qtTexts, programTexts;
    if (japanese)
        LanguageChoice::installJapanese(qtTexts, programTexts);
    {
        Body body;
        // Everything the panel can show: the conditions and the message area.
        body.panel->DispCondsB->setChecked(true);
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        body.resize(size);
        QCoreApplication::processEvents();
        const QStringList faults = layoutFaults(body.panel);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
        QVERIFY(!body.panelScroll->horizontalScrollBar()->isVisible());
        // Scrolled to the end, the last controls come into view.
        body.panelScroll->ensureWidgetVisible(body.panel->Message);
        QVERIFY(body.panel->Message->visibleRegion().boundingRect().height() > 0);

        Displays &plots = *body.panel->displays;
        plots.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plots));
        plots.resize(size);
        QCoreApplication::processEvents();
        const QStringList plotFaults = layoutFaults(plots.DispContent);
        QVERIFY2(plotFaults.isEmpty(), qPrintable(plotFaults.join('\n')));
        QVERIFY(!plots.DispScroll->horizontalScrollBar()->isVisible());
        // Too narrow for the map beside the plots: it goes below them. On a wide screen it
        // comes back.
        QVERIFY(!plots.mapBeside());
        plots.resize(2560, 1440);
        QCoreApplication::processEvents();
        QVERIFY(plots.mapBeside());
        QVERIFY(layoutFaults(plots.DispContent).isEmpty());
        plots.hide();
    }
    QCoreApplication::removeTranslator(&programTexts);
    QCoreApplication::removeTranslator(&qtTexts);
}

void TestWindowFit::fittedIntoTheScreen_data()
{
    QTest::addColumn<QRect>("wanted");
    QTest::addColumn<QRect>("screen"); // the screen's available geometry
    QTest::addColumn<QRect>("fitted");
    const QRect laptop(0, 0, 1366, 740); // 1366 x 768 less a panel
    QTest::newRow("fits where it is") << QRect(100, 50, 800, 600) << laptop << QRect(100, 50, 800, 600);
    QTest::newRow("too tall: shrunk") << QRect(0, 0, 1257, 801) << laptop << QRect(0, 0, 1257, 740);
    QTest::newRow("too large: shrunk") << QRect(10, 10, 1567, 853) << laptop << QRect(0, 0, 1366, 740);
    QTest::newRow("off the bottom right: moved in") << QRect(900, 500, 800, 600) << laptop << QRect(566, 140, 800, 600);
    QTest::newRow("off the top left: moved in") << QRect(-300, -20, 800, 600) << laptop << QRect(0, 0, 800, 600);
    QTest::newRow("second screen, panel on top")
        << QRect(0, 0, 2000, 2000) << QRect(1366, 24, 1280, 696) << QRect(1366, 24, 1280, 696);
}

void TestWindowFit::fittedIntoTheScreen()
{
    QFETCH(QRect, wanted);
    QFETCH(QRect, screen);
    QFETCH(QRect, fitted);
    QCOMPARE(WindowPlacement::fitted(wanted, screen), fitted);
}

void TestWindowFit::sizeIsRemembered()
{
    QSize kept;
    {
        Body body;
        body.show();
        QVERIFY(QTest::qWaitForWindowExposed(&body));
        // Opened no larger than the screen's free room.
        const QRect available = body.screen()->availableGeometry();
        QVERIFY(body.width() <= available.width());
        QVERIFY(body.height() <= available.height());
        kept = QSize(available.width() - 50, available.height() - 60);
        body.resize(kept);
        QCoreApplication::processEvents();
        body.close();
    }
    QCOMPARE(QSettings("zendrel", "zendrel").value("window/main").toSize(), kept);
    Body again;
    again.show();
    QVERIFY(QTest::qWaitForWindowExposed(&again));
    QCOMPARE(again.size(), kept);
    again.close();

    // A size too small to work in (a window closed before it was laid out) is neither kept
    // nor taken back.
    QSettings("zendrel", "zendrel").setValue("window/main", QSize(74, 74));
    Body tiny;
    tiny.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tiny));
    QVERIFY(tiny.width() >= 400 && tiny.height() >= 300);
}

// Tab goes down the form and along each row; fields only shown are left out; Enter in a
// row's energy runs the point method.
void TestWindowFit::tabFollowsTheForm()
{
    Body body;
    FourPs &panel = *body.panel;
    panel.DispCondsB->setChecked(true);
    body.show();
    QVERIFY(QTest::qWaitForWindowExposed(&body));
    QList<QWidget *> chain;
    QWidget *w = panel.RefFile1->SelectB;
    do {
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(&body) && w->isEnabled() && panel.isAncestorOf(w))
            chain << w;
        w = w->nextInFocusChain();
    } while (w != panel.RefFile1->SelectB);
    for (QWidget *stop : qAsConst(chain)) {
        auto *edit = qobject_cast<QLineEdit *>(stop);
        QVERIFY2(!edit || !edit->isReadOnly(), qPrintable(stop->objectName()));
    }
    QVERIFY(!chain.contains(panel.Message));
    const QList<QWidget *> expected = {panel.RefFile1->SelectB,
                                       panel.Valence1,
                                       panel.BlankFile->SelectB,
                                       panel.ShowDAB,
                                       panel.EdgeE,
                                       panel.LCFB,
                                       panel.CalcTargetB,
                                       panel.DispCondsB,
                                       panel.TRSbyS,
                                       panel.alignB,
                                       panel.ePoints[0]->UseCB,
                                       panel.ePoints[0]->Energy,
                                       panel.ePoints[0]->MutBlank,
                                       panel.ePoints[0]->FileSelect->SelectB,
                                       panel.ePoints[1]->UseCB,
                                       panel.ePoints[7]->FileSelect->ClearB,
                                       panel.stackButton,
                                       panel.multi2DSelect->SelectB,
                                       panel.CalcMapB,
                                       panel.WriteB,
                                       panel.HgAFrom,
                                       panel.HgTBoxes};
    int last = -1;
    for (QWidget *stop : expected) {
        const int at = chain.indexOf(stop);
        QVERIFY2(at > last, qPrintable(QString("%1 at %2, after %3").arg(stop->objectName()).arg(at).arg(last)));
        last = at;
    }

    panel.ePoints[0]->Energy->setFocus();
    panel.Message->clear();
    QTest::keyClick(panel.ePoints[0]->Energy, Qt::Key_Return);
    panel.waitForWork();
    QVERIFY(!panel.Message->toPlainText().isEmpty()); // the point method ran and said something
}

void TestWindowFit::fileDialogShowsItsColumns()
{
    QApplication::setFont(QFont("DejaVu Sans", 10));
    FileDialogSize sizer;
    qApp->installEventFilter(&sizer);
    QFileDialog dialog(nullptr, "Open", dir.path());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.size().expandedTo(FileDialogSize::wanted(&dialog)), dialog.size());
    // Every column of the detailed list lies within the list.
    auto *list = dialog.findChild<QTreeView *>("treeView");
    QVERIFY(list);
    QCoreApplication::processEvents();
    const QHeaderView *header = list->header();
    for (int c = 0; c < header->count(); ++c)
        if (!header->isSectionHidden(c))
            QVERIFY2(header->sectionViewportPosition(c) + header->sectionSize(c) <= list->viewport()->width(),
                     qPrintable(QString("column %1").arg(c)));
    qApp->removeEventFilter(&sizer);
}

QTEST_MAIN(TestWindowFit)
#include "tst_windowfit.moc"
