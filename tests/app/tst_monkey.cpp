// A seeded monkey over the whole program, offscreen: thousands of random clicks, key
// presses, typed garbage, wheel turns, drags, pop-outs and file choices (good files and the
// fuzz corpus) over the main window and every plot window, with spectra and 2-D data
// loaded. It must end without a crash, a sanitizer report or a hang, and leave the
// program usable. ZENDREL_MONKEY_SEED and ZENDREL_MONKEY_STEPS replay or lengthen a run.
#include <QtTest>

#include <QAbstractButton>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTextEdit>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <unistd.h>

#include "aepoint.h"
#include "afileselect.h"
#include "axafsdata.h"
#include "axafsfileselect.h"
#include "body.h"
#include "dispabase.h"
#include "displays.h"
#include "fourps.h"
#include "popbase.h"
#include "samplefiles.h"

namespace {

constexpr quint32 kDefaultSeed = 20240611;
constexpr int kDefaultSteps = 3000;
// A step that takes longer than this is a hang: clicks and small maps take milliseconds,
// also under the sanitizers.
constexpr int kStallSeconds = 120;

using SampleFiles::edgeSpectrum;

// Aborts the process when the GUI thread makes no progress for kStallSeconds. It runs on
// a thread of its own, so it also catches a loop that never returns to the event loop.
class Watchdog
{
public:
    Watchdog() : m_thread([this] { watch(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    // Marks progress; what is the description of the step that starts.
    void tick(const char *what)
    {
        ++m_progress;
        std::lock_guard<std::mutex> lock(m_mutex);
        std::snprintf(m_last, sizeof m_last, "%s", what);
    }
    // A fuller description of the step under way.
    void note(const char *what)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::snprintf(m_last, sizeof m_last, "%s", what);
    }

private:
    void watch()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        long seen = -1;
        while (!m_done) {
            seen = m_progress;
            if (m_wake.wait_for(lock, std::chrono::seconds(kStallSeconds), [this] { return m_done; }))
                return;
            if (m_progress == seen) {
                std::fprintf(stderr, "monkey: no progress for %d s in step %ld: %s\n", kStallSeconds, seen, m_last);
                std::fflush(stderr);
                printStacks();
                std::abort();
            }
        }
    }

    // Where every thread waits, when a debugger is at hand: a hang seen once on a busy
    // machine is then found from its report alone.
    static void printStacks()
    {
        char command[128];
        std::snprintf(command, sizeof command,
                      "gdb -p %d -batch -nx -ex 'thread apply all bt 30' </dev/null 1>&2 2>/dev/null", int(getpid()));
        if (std::system(command) != 0)
            std::fprintf(stderr, "monkey: no stacks (gdb not at hand)\n");
        std::fflush(stderr);
    }

    std::atomic<long> m_progress{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    char m_last[512] = "start";
    std::thread m_thread;
};

// Every window the user can reach, with the plot windows the panel has shown. Where the
// panel has no plot window of its own, a stand-in display set takes its place, so that
// its panels, pop-outs and mouse handling are exercised all the same.
QList<QWidget *> visibleWindows()
{
    QList<QWidget *> windows;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && !qobject_cast<QFileDialog *>(w) && !qobject_cast<QMessageBox *>(w))
            windows.append(w);
    }
    return windows;
}

template <typename T> QList<T *> everywhere()
{
    QList<T *> found;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *self = qobject_cast<T *>(w))
            found.append(self);
        found += w->findChildren<T *>();
    }
    return found;
}

// Answers message boxes (the overwrite warning) at random, closes any file dialog the
// keyboard may have opened and an open menu, whenever the event loop runs,
// nested loops included.
class DialogGuard : public QObject
{
public:
    explicit DialogGuard(QRandomGenerator &rng) : m_rng(rng)
    {
        connect(&m_timer, &QTimer::timeout, this, &DialogGuard::dismiss);
        m_timer.start(5);
    }
    void dismiss()
    {
        QWidget *modal = QApplication::activeModalWidget();
        if (auto *box = qobject_cast<QMessageBox *>(modal)) {
            QAbstractButton *b = box->button(m_rng.bounded(2) ? QMessageBox::Ok : QMessageBox::Cancel);
            (b ? b : box->buttons().value(0))->click();
        } else if (auto *dialog = qobject_cast<QDialog *>(modal)) {
            // Any other dialog that waits for the user (a choice to make) is cancelled.
            dialog->reject();
        }
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (auto *dialog = qobject_cast<QFileDialog *>(w); dialog && dialog->isVisible())
                dialog->reject();
        }
        // A menu opened by exec() (the menu bar's extension button, shown when the window is
        // narrow) waits for a choice the offscreen platform never makes: closed, as Escape does.
        // It stays open for one look, so that a step can choose from it.
        QWidget *popup = QApplication::activePopupWidget();
        if (popup && popup == m_seenPopup)
            popup->close();
        m_seenPopup = popup;
    }

private:
    QRandomGenerator &m_rng;
    QTimer m_timer;
    QPointer<QWidget> m_seenPopup;
};

} // namespace

// Takes the URLs the window would open in the desktop's viewer, and does nothing with them.
class UrlSink : public QObject
{
    Q_OBJECT

public:
    ~UrlSink() override { QDesktopServices::unsetUrlHandler("file"); }

public slots:
    void open(const QUrl &) {}
};

class Monkey
{
public:
    Monkey(quint32 seed, const QString &safeSavePath, const QStringList &files)
        : rng(seed), m_savePath(safeSavePath), m_files(files)
    {
    }

    void run(int steps, Watchdog &watchdog, DialogGuard &guard);

    QRandomGenerator rng;

private:
    QWidget *randomWidget(bool forDrag);
    QPoint randomPoint(const QWidget *w)
    {
        return QPoint(int(rng.bounded(qMax(1, w->width()))), int(rng.bounded(qMax(1, w->height()))));
    }
    Qt::KeyboardModifiers randomModifiers();
    QString garbage();

    // Adds the target of the step to what the watchdog reports.
    void describe(const QWidget *w, const QString &how);
    void click(QWidget *w);
    void doubleClick(QWidget *w);
    void pressKeys(QWidget *w);
    void typeGarbage();
    void wheel(QWidget *w);
    void drag(QWidget *w);
    void popOrDock();
    void resizeWindow();
    void paintWindow();
    void chooseFile();
    void keepSavePathSafe();

    QString m_savePath;
    QStringList m_files;
    Watchdog *m_watchdog = nullptr;
    char m_what[512] = "";
};

void Monkey::run(int steps, Watchdog &watchdog, DialogGuard &guard)
{
    struct Action
    {
        int weight;
        const char *name;
        std::function<void()> act;
    };
    const QVector<Action> actions = {
        {30, "click",
         [this] {
             if (QWidget *w = randomWidget(false))
                 click(w);
         }},
        {4, "double-click",
         [this] {
             if (QWidget *w = randomWidget(false))
                 doubleClick(w);
         }},
        {14, "keys",
         [this] {
             if (QWidget *w = randomWidget(false))
                 pressKeys(w);
         }},
        {14, "typing", [this] { typeGarbage(); }},
        {12, "wheel",
         [this] {
             if (QWidget *w = randomWidget(true))
                 wheel(w);
         }},
        {12, "drag",
         [this] {
             if (QWidget *w = randomWidget(true))
                 drag(w);
         }},
        {6, "pop out or dock", [this] { popOrDock(); }},
        {2, "resize", [this] { resizeWindow(); }},
        {4, "paint", [this] { paintWindow(); }},
        {2, "choose a file", [this] { chooseFile(); }},
    };
    m_watchdog = &watchdog;
    int total = 0;
    for (const Action &a : actions)
        total += a.weight;
    QVector<int> done(actions.size());

    for (int step = 0; step < steps; ++step) {
        keepSavePathSafe();
        guard.dismiss();
        int pick = int(rng.bounded(total));
        int chosenIndex = 0;
        while (pick >= actions[chosenIndex].weight)
            pick -= actions[chosenIndex++].weight;
        const Action *chosen = &actions[chosenIndex];
        ++done[chosenIndex];
        std::snprintf(m_what, sizeof m_what, "%d: %s", step, chosen->name);
        watchdog.tick(m_what);
        chosen->act();
        QCoreApplication::processEvents();
    }
    guard.dismiss();

    QStringList summary;
    for (int i = 0; i < actions.size(); ++i)
        summary << QString("%1 %2").arg(done[i]).arg(actions[i].name);
    qInfo("monkey did: %s; %d plot panels", qPrintable(summary.join(", ")), everywhere<DispABase>().size());
}

QWidget *Monkey::randomWidget(bool forDrag)
{
    QList<QWidget *> candidates;
    for (QWidget *window : visibleWindows()) {
        const QList<QWidget *> all = QList<QWidget *>{window} + window->findChildren<QWidget *>();
        for (QWidget *w : all) {
            if (!w->isVisible() || !w->isEnabled())
                continue;
            // "Sel." opens a file dialog: choices go through chooseFile instead.
            if (w->objectName() == QLatin1String("SelectB"))
                continue;
            // A press on selected text in an edit starts a real drag and drop, which waits
            // for the platform: drags go to plots, buttons and frames only.
            if (forDrag && (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractScrollArea *>(w) ||
                            qobject_cast<QAbstractScrollArea *>(w->parentWidget())))
                continue;
            candidates.append(w);
            // The plots are where wheel turns and drags do something.
            if (forDrag && w->inherits("DispArea")) {
                for (int i = 0; i < 20; ++i)
                    candidates.append(w);
            }
        }
    }
    return candidates.isEmpty() ? nullptr : candidates.at(int(rng.bounded(candidates.size())));
}

void Monkey::describe(const QWidget *w, const QString &how)
{
    const QString text =
        QString(" on %1 \"%2\" in %3, %4")
            .arg(w->metaObject()->className(), w->objectName(), w->window()->metaObject()->className(), how);
    const size_t used = std::strlen(m_what);
    std::snprintf(m_what + used, sizeof m_what - used, "%s", text.toUtf8().constData());
    m_watchdog->note(m_what);
}

Qt::KeyboardModifiers Monkey::randomModifiers()
{
    static const Qt::KeyboardModifiers choices[] = {Qt::NoModifier,
                                                    Qt::NoModifier,
                                                    Qt::NoModifier,
                                                    Qt::ShiftModifier,
                                                    Qt::ControlModifier,
                                                    Qt::AltModifier,
                                                    Qt::ShiftModifier | Qt::ControlModifier};
    return choices[rng.bounded(int(std::size(choices)))];
}

QString Monkey::garbage()
{
    // Never a slash: a typed path must not leave the test's folder.
    static const QStringList words = {"",
                                      "0",
                                      "-0",
                                      "1",
                                      "-1",
                                      "2.5",
                                      "8390",
                                      "8404.5",
                                      "1e308",
                                      "-1e308",
                                      "1e400",
                                      "1e-400",
                                      "nan",
                                      "NaN",
                                      "inf",
                                      "-inf",
                                      "infinity",
                                      "2147483648",
                                      "-2147483649",
                                      "99999999999999999999",
                                      "0x10",
                                      "1,5",
                                      "1.5.5",
                                      "e",
                                      "-",
                                      ".",
                                      "abc",
                                      "\u0668\u0663\u0669\u0660",
                                      "\uff18\uff13\uff19\uff10",
                                      "\u3000",
                                      "\t",
                                      " 12 ",
                                      "\u00b5t",
                                      "\xe9",
                                      QString(300, QChar('9')),
                                      QString(2000, QChar('x'))};
    QString text = words.at(int(rng.bounded(words.size())));
    if (rng.bounded(4) == 0)
        text += words.at(int(rng.bounded(words.size())));
    return text;
}

void Monkey::click(QWidget *w)
{
    static const Qt::MouseButton buttons[] = {Qt::LeftButton, Qt::LeftButton, Qt::LeftButton, Qt::RightButton,
                                              Qt::MiddleButton};
    const Qt::MouseButton button = buttons[rng.bounded(int(std::size(buttons)))];
    const Qt::KeyboardModifiers modifiers = randomModifiers();
    const QPoint at = randomPoint(w);
    describe(
        w,
        QString("button %1 modifiers %2 at %3,%4").arg(int(button)).arg(int(modifiers), 0, 16).arg(at.x()).arg(at.y()));
    QTest::mouseClick(w, button, modifiers, at);
}

void Monkey::doubleClick(QWidget *w)
{
    describe(w, QString());
    QTest::mouseDClick(w, Qt::LeftButton, randomModifiers(), randomPoint(w));
}

void Monkey::pressKeys(QWidget *w)
{
    static const Qt::Key keys[] = {Qt::Key_Tab,       Qt::Key_Backtab,  Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape,
                                   Qt::Key_Space,     Qt::Key_Up,       Qt::Key_Down,   Qt::Key_Left,  Qt::Key_Right,
                                   Qt::Key_PageUp,    Qt::Key_PageDown, Qt::Key_Home,   Qt::Key_End,   Qt::Key_Delete,
                                   Qt::Key_Backspace, Qt::Key_P,        Qt::Key_D,      Qt::Key_A,     Qt::Key_Z,
                                   Qt::Key_C,         Qt::Key_V,        Qt::Key_X,      Qt::Key_E,     Qt::Key_0,
                                   Qt::Key_9,         Qt::Key_Minus,    Qt::Key_Period, Qt::Key_F1,    Qt::Key_F4};
    describe(w, QString());
    w->setFocus(Qt::OtherFocusReason);
    const int count = 1 + int(rng.bounded(5));
    for (int i = 0; i < count; ++i) {
        QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
        QTest::keyClick(target, keys[rng.bounded(int(std::size(keys)))], randomModifiers());
    }
}

void Monkey::typeGarbage()
{
    QList<QLineEdit *> edits;
    for (QWidget *window : visibleWindows()) {
        for (QLineEdit *e : window->findChildren<QLineEdit *>()) {
            if (e->isVisible() && e->isEnabled())
                edits.append(e);
        }
    }
    if (edits.isEmpty())
        return;
    QLineEdit *edit = edits.at(int(rng.bounded(edits.size())));
    edit->setFocus(Qt::OtherFocusReason);
    if (rng.bounded(2))
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    // Key events carrying the text, as an input method sends them: QTest's own typing
    // knows only ASCII.
    for (const QChar c : garbage()) {
        const int key = c.unicode() < 128 && c.isPrint() ? c.toUpper().unicode() : int(Qt::Key_unknown);
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(c));
        QApplication::sendEvent(edit, &release);
    }
    // Return or Tab finishes the edit (editingFinished), or it stays open for a while.
    const quint32 end = rng.bounded(3);
    if (end == 0)
        QTest::keyClick(edit, Qt::Key_Return);
    else if (end == 1)
        QTest::keyClick(edit, Qt::Key_Tab);
}

void Monkey::wheel(QWidget *w)
{
    describe(w, QString());
    const QPointF pos = randomPoint(w);
    static const int deltas[] = {120, -120, 360, -360, 15, -15, 1200, -1200, 0};
    const QPoint angle = rng.bounded(4) == 0 ? QPoint(deltas[rng.bounded(int(std::size(deltas)))], 0)
                                             : QPoint(0, deltas[rng.bounded(int(std::size(deltas)))]);
    // The area zooms about the last mouse position: move there first.
    QMouseEvent move(QEvent::MouseMove, pos, w->mapToGlobal(pos.toPoint()), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
    QWheelEvent ev(pos, w->mapToGlobal(pos.toPoint()), QPoint(), angle, Qt::NoButton, randomModifiers(),
                   Qt::NoScrollPhase, false);
    QApplication::sendEvent(w, &ev);
}

void Monkey::drag(QWidget *w)
{
    describe(w, QString());
    const Qt::KeyboardModifiers mods = randomModifiers();
    QPointer<QWidget> target(w);
    QPoint at = randomPoint(w);
    QTest::mousePress(w, Qt::LeftButton, mods, at);
    const int moves = 1 + int(rng.bounded(8));
    for (int i = 0; i < moves && target; ++i) {
        // Moves may leave the widget, as a real drag does.
        at += QPoint(int(rng.bounded(121)) - 60, int(rng.bounded(121)) - 60);
        QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::LeftButton, mods);
        QApplication::sendEvent(w, &move);
    }
    if (target)
        QTest::mouseRelease(w, Qt::LeftButton, mods, at);
}

void Monkey::popOrDock()
{
    // "P/D" of a random plot panel, or closing a popped-out window or a whole display set.
    const QList<DispABase *> panels = everywhere<DispABase>();
    const quint32 choice = rng.bounded(6);
    if (choice < 4 && !panels.isEmpty()) {
        DispABase *panel = panels.at(int(rng.bounded(panels.size())));
        QTest::mouseClick(panel->PopDockB, Qt::LeftButton);
    } else if (choice < 5) {
        QList<QWidget *> pops;
        for (QWidget *w : visibleWindows()) {
            if (qobject_cast<PopBase *>(w))
                pops.append(w);
        }
        if (!pops.isEmpty())
            pops.at(int(rng.bounded(pops.size())))->close();
    } else {
        for (QWidget *w : visibleWindows()) {
            if (qobject_cast<Displays *>(w) && rng.bounded(2))
                w->close();
        }
    }
}

void Monkey::resizeWindow()
{
    const QList<QWidget *> windows = visibleWindows();
    if (windows.isEmpty())
        return;
    QWidget *w = windows.at(int(rng.bounded(windows.size())));
    static const QSize sizes[] = {{1, 1}, {40, 30}, {300, 200}, {1024, 768}, {1900, 1100}, {4000, 60}};
    w->resize(sizes[rng.bounded(int(std::size(sizes)))]);
}

void Monkey::paintWindow()
{
    const QList<QWidget *> windows = visibleWindows();
    if (!windows.isEmpty())
        windows.at(int(rng.bounded(windows.size())))->grab();
}

void Monkey::chooseFile()
{
    QList<AFileSelect *> selectors = everywhere<AFileSelect>();
    if (selectors.isEmpty() || m_files.isEmpty())
        return;
    AFileSelect *selector = selectors.at(int(rng.bounded(selectors.size())));
    if (selector->mode != 0)
        return; // the save selector keeps its safe path
    const QString file = m_files.at(int(rng.bounded(m_files.size())));
    // The same ways a choice arrives from the selector's dialog.
    if (selector->multi)
        emit selector->dialog->filesSelected({file});
    else
        emit selector->dialog->fileSelected(file);
}

void Monkey::keepSavePathSafe()
{
    for (AFileSelect *selector : everywhere<AFileSelect>()) {
        if (selector->mode == 1 && !selector->FileName->text().startsWith(m_savePath))
            selector->FileName->setText(m_savePath + "/map.dat");
    }
}

class TestMonkey : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void monkeyLeavesProgramUsable();
    void closingWithPoppedOutPanelsFreesEverything();

private:
    QString path(const QString &name) const { return dir.filePath(name); }
    void loadEverything(FourPs *panel);
    // The plot windows the panel shows on "Show Graphs", or a stand-in display set.
    void showPlots(FourPs *panel, QScopedPointer<Displays> &standIn);
    // Puts a panel into one known state and runs the point method and the map.
    void knownState(FourPs *panel);

    QTemporaryDir dir;
    QStringList files;
};

void TestMonkey::initTestCase()
{
    QVERIFY(dir.isValid());
    // Whatever a typed path names stays in this folder.
    QVERIFY(QDir::setCurrent(dir.path()));
    QVERIFY(SampleFiles::writeEdgeSpectra(path("ref1.dat"), path("ref2.dat"), path("target.dat")));
    QVERIFY(SampleFiles::writeSpectrum(path("blank.dat"), [](double e) { return 0.01 + 1e-6 * e; }));
    for (int i = 0; i < 5; ++i) {
        QVERIFY(SampleFiles::writeImage(
            path(QString("img%1.dat").arg(i)), 12, 8,
            [i](int ix, int iy) { return 0.2 * (i + 1) + 0.01 * ix - 0.003 * iy; }, 8313 + 20 * i));
    }
    QDir out(dir.path());
    QVERIFY(out.mkdir("out"));
    files = QDir(dir.path()).entryList({"*.dat"}, QDir::Files);
    for (QString &f : files)
        f = path(f);
    // Every awkward file of the fuzz corpus is a file a user may choose too.
    QDirIterator it(QStringLiteral(ZENDREL_SOURCE_DIR "/fuzz/corpus"), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString f = it.next();
        if (!f.endsWith(".gitattributes"))
            files.append(f);
    }
}

void TestMonkey::loadEverything(FourPs *panel)
{
    static_cast<AFileSelect *>(panel->RefFile1)->newFile(path("ref1.dat"));
    static_cast<AFileSelect *>(panel->RefFile2)->newFile(path("ref2.dat"));
    static_cast<AFileSelect *>(panel->TargetFile)->newFile(path("target.dat"));
    static_cast<AFileSelect *>(panel->BlankFile)->newFile(path("blank.dat"));
    emit panel->DispFSelect->dialog->filesSelected({path("ref1.dat"), path("target.dat")});
    for (int i = 0; i < 4; ++i)
        panel->ePoints[i]->FileSelect->newFile(path(QString("img%1.dat").arg(i)));
    panel->waitForWork();
}

void TestMonkey::showPlots(FourPs *panel, QScopedPointer<Displays> &standIn)
{
    QTest::mouseClick(panel->ShowDAB, Qt::LeftButton);
    bool shown = false;
    for (QWidget *w : QApplication::topLevelWidgets())
        shown = shown || (qobject_cast<Displays *>(w) && w->isVisible());
    if (!shown) {
        standIn.reset(new Displays);
        standIn->show();
    }
}

void TestMonkey::knownState(FourPs *panel)
{
    // No registration: the monkey may have applied one from the registration dialog (with a
    // region too small to register, every map is then refused), as "No registration" ends it.
    panel->setRegistration(RegistrationChoice());
    panel->waitForWork();
    // The conditions, through the controls' own signals, as a user would set them.
    for (QLineEdit *shift : panel->shiftEdits)
        shift->setText("0");
    panel->imageShiftEdit->setText("0");
    panel->gainEdit->setText("1");
    panel->countingCB->setChecked(false);
    panel->lcfFitShiftCB->setChecked(false);
    panel->alignCriterion->setCurrentIndex(0);
    panel->Valence1->setText("2");
    panel->Valence2->setText("3");
    panel->EdgeE->setText("8350");
    panel->PreEEndDE->setText("-50");
    panel->PostEStartDE->setText("100");
    emit panel->EdgeE->editingFinished();
    panel->UseVicCB->setChecked(true);
    panel->UseVicForTargetCB->setChecked(false);
    panel->TheVicIs2->setChecked(true);
    panel->TRMean->setChecked(true);
    panel->TypeTMKisLS->setChecked(true);
    panel->HgAFrom->setText("1.5");
    panel->HgATo->setText("3.5");
    panel->HgABoxes->setText("41");
    panel->HgTFrom->setText("-0.2");
    panel->HgTTo->setText("1.2");
    panel->HgTBoxes->setText("41");
    const QStringList energies = {"8313", "8381", "8390", "8404.5", "8460", "8475", "8480", "8490"};
    for (int i = 0; i < panel->ePoints.size(); ++i) {
        AEPoint *row = panel->ePoints[i];
        row->UseCB->setChecked(i < 4);
        row->TRatCB->setChecked(i == 0 || i == 5);
        row->VPointCB->setChecked(i == 2);
        row->Energy->setText(energies[i]);
        row->FileSelect->newFile(i < 4 ? path(QString("img%1.dat").arg(i)) : QString());
    }
    // Choosing the spectra again fills every row's absorbances at the energies above.
    static_cast<AFileSelect *>(panel->RefFile1)->newFile(path("ref1.dat"));
    static_cast<AFileSelect *>(panel->RefFile2)->newFile(path("ref2.dat"));
    static_cast<AFileSelect *>(panel->TargetFile)->newFile(path("target.dat"));
    static_cast<AFileSelect *>(panel->BlankFile)->newFile(path("blank.dat"));
    panel->waitForWork();
    panel->Message->clear();
    QTest::mouseClick(panel->CalcTargetB, Qt::LeftButton);
    QTest::mouseClick(panel->CalcMapB, Qt::LeftButton);
    panel->waitForWork();
}

void TestMonkey::monkeyLeavesProgramUsable()
{
    const quint32 seed = qEnvironmentVariableIsSet("ZENDREL_MONKEY_SEED")
                             ? quint32(qEnvironmentVariableIntValue("ZENDREL_MONKEY_SEED"))
                             : kDefaultSeed;
    const int steps = qEnvironmentVariableIsSet("ZENDREL_MONKEY_STEPS")
                          ? qEnvironmentVariableIntValue("ZENDREL_MONKEY_STEPS")
                          : kDefaultSteps;
    qInfo("monkey seed %u, %d steps (ZENDREL_MONKEY_SEED, ZENDREL_MONKEY_STEPS)", seed, steps);

    QScopedPointer<Body> body(new Body);
    FourPs *panel = body->panel;
    loadEverything(panel);
    QVERIFY(panel->ePoints[3]->loaded);
    QVERIFY(panel->RefFile1->xafs->valid);
    panel->SaveFSelect->newFile(path("out/map.dat"));
    // The menus are the monkey's too, but Quit would end the run early (tst_startup tests it),
    // and Documentation (F1) must not start the desktop's viewer: its URL is dropped here.
    body->quitAction->setEnabled(false);
    UrlSink urlSink;
    QDesktopServices::setUrlHandler("file", &urlSink, "open");
    body->show();
    QVERIFY(QTest::qWaitForWindowExposed(body.data()));
    QScopedPointer<Displays> standIn;
    showPlots(panel, standIn);

    {
        Watchdog watchdog;
        Monkey monkey(seed, path("out"), files);
        DialogGuard guard(monkey.rng);
        monkey.run(steps, watchdog, guard);
    }

    // Still usable: the same inputs give the same results as on a panel just built.
    QScopedPointer<FourPs> fresh(new FourPs);
    knownState(fresh.data());
    knownState(panel);
    QVERIFY(!fresh->CalcRes->text().isEmpty());
    QCOMPARE(panel->CalcRes->text(), fresh->CalcRes->text());
    QCOMPARE(panel->lastA, fresh->lastA);
    QCOMPARE(panel->Message->toPlainText(), fresh->Message->toPlainText());
    QCOMPARE(panel->mapPoints.size(), 96);
    QCOMPARE(panel->mapPoints.size(), fresh->mapPoints.size());
    QVERIFY(std::memcmp(panel->mapPoints.constData(), fresh->mapPoints.constData(),
                        size_t(panel->mapPoints.size()) * sizeof(MapPoint)) == 0);
    // And every window still paints.
    for (QWidget *w : visibleWindows())
        QVERIFY(!w->grab().isNull());
}

void TestMonkey::closingWithPoppedOutPanelsFreesEverything()
{
    // Every window goes with the main window; in the sanitizer build LeakSanitizer checks
    // every other object when the test program ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int before = QApplication::allWidgets().size();
    {
        QScopedPointer<Body> body(new Body);
        loadEverything(body->panel);
        body->show();
        QScopedPointer<Displays> standIn;
        showPlots(body->panel, standIn);
        const QList<DispABase *> panels = everywhere<DispABase>();
        for (int i = 0; i < panels.size(); i += 2)
            QTest::mouseClick(panels[i]->PopDockB, Qt::LeftButton);
        for (QWidget *w : visibleWindows())
            w->grab();
        QCoreApplication::processEvents();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QStringList left;
    for (QWidget *w : QApplication::allWidgets())
        left << QString("%1 \"%2\"").arg(w->metaObject()->className(), w->objectName());
    QVERIFY2(QApplication::allWidgets().size() == before, qPrintable(left.join(", ")));
}

QTEST_MAIN(TestMonkey)
#include "tst_monkey.moc"
