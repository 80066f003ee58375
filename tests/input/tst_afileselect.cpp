/*
 * Tests AFileSelect, a selector with Select and Clear buttons, a name field and an unparented
 * QFileDialog. It checks the built form and the open and save modes, with the order in which
 * newDir and newFilePath or newFilePaths come out of the dialog's signals. Further cases cover the
 * suffix appended on save, highlighting while an open dialog is visible, setDir, Clear, dropped
 * URLs, and that the dialog is deleted with the selector. Recorder logs all three signals in one
 * list so their order is checked. Fixture files are created in a temporary directory, with paths
 * compared in canonical form.
 */
#include <QtTest>

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMimeData>
#include <QPointer>
#include <QTemporaryDir>

#include "afileselect.h"

// Everything the selector says, in the order it says it.
struct Recorder
{
    // The lambdas capture this, so the recorder must stay in place while the selector can emit;
    // each entry is a kind prefix followed by the path, with several paths joined by a bar.
    explicit Recorder(AFileSelect *sel)
    {
        QObject::connect(sel, &AFileSelect::newDir, [this](const QString &d) { log << "dir:" + d; });
        QObject::connect(sel, &AFileSelect::newFilePath, [this](const QString &p) { log << "file:" + p; });
        QObject::connect(sel, &AFileSelect::newFilePaths,
                         [this](const QStringList &ps) { log << "files:" + ps.join('|'); });
    }
    QStringList log;
};

class TestAFileSelect : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void formAndDialogAsBuilt();
    void modes_data();
    void modes();
    void choosingOneFileSaysDirectoryThenPath();
    void fileThatDoesNotExistHasNoDirectory();
    void saveSuffix_data();
    void saveSuffix();
    void severalFilesShowNamesEachFollowedByBlank();
    void highlightingInOpenDialogReportsEachPath();
    void highlightingIsIgnoredWhenHiddenOrSaving();
    void setDirEmitsNothingAndSkipsSameDirectory();
    void clearEmptiesFieldAndEmitsEmptyPath();
    void selectButtonShowsDialog();
    void drop_data();
    void drop();
    void dropNeverReportsAMove();
    void dialogIsDeletedWithSelector();

private:
    // Creates an empty file in the temporary directory and aborts the whole run if it cannot.
    QString touch(const QString &name);
    // What the drag source learns: the accepted action, or IgnoreAction.
    Qt::DropAction sendDrop(AFileSelect &sel, QMimeData *data, Qt::DropActions actions = Qt::CopyAction);

    QTemporaryDir tmp;
    // Canonical, so it compares equal to directories the selector derives through canonical paths
    // even if the temporary path runs through a symlink.
    QString tmpDir; // canonical
};

void TestAFileSelect::initTestCase()
{
    QVERIFY(tmp.isValid());
    tmpDir = QFileInfo(tmp.path()).canonicalFilePath();
}

QString TestAFileSelect::touch(const QString &name)
{
    const QString path = tmpDir + "/" + name;
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot create fixture");
    return path;
}

Qt::DropAction TestAFileSelect::sendDrop(AFileSelect &sel, QMimeData *data, Qt::DropActions actions)
{
    // The drag enters first: Qt delivers the drop only to the widget that accepted it.
    const QPoint pos = sel.rect().center();
    QDragEnterEvent enter(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sel, &enter);
    if (!enter.isAccepted())
        return Qt::IgnoreAction;
    QDropEvent ev(pos, actions, data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&sel, &ev);
    // A drop that is not accepted reports IgnoreAction, whatever action it carries.
    return ev.isAccepted() ? ev.dropAction() : Qt::IgnoreAction;
}

void TestAFileSelect::formAndDialogAsBuilt()
{
    AFileSelect sel;
    QCOMPARE(sel.objectName(), QString("AFileSelect"));
    QCOMPARE(sel.SelectB->text(), QString("Sel."));
    QCOMPARE(sel.ClearB->text(), QString("Clear"));
    QCOMPARE(sel.label_4->text(), QString("File"));
    // Narrow, yet never narrower than their text.
    for (QPushButton *b : {sel.SelectB, sel.ClearB})
        QCOMPARE(b->maximumWidth(),
                 std::max(50, b->fontMetrics().horizontalAdvance(b->text()) + 2 * b->fontMetrics().averageCharWidth()));
    QCOMPARE(sel.FileName->sizePolicy().horizontalStretch(), 5);
    QVERIFY(sel.FileName->text().isEmpty());
    QVERIFY(sel.acceptDrops());
    QCOMPARE(sel.mode, 0);
    QVERIFY(!sel.multi);
    QCOMPARE(sel.suffix, QString("dat"));
    QVERIFY(sel.dialog);
    // Without a parent the dialog is not deleted by Qt's child ownership, so
    // dialogIsDeletedWithSelector checks that the selector deletes it.
    QVERIFY(!sel.dialog->parent());
    QCOMPARE(sel.dialog->nameFilters(), (QStringList{"Data Files (*.dat)", "All (* *.*)"}));
}

void TestAFileSelect::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<int>("acceptMode");
    QTest::addColumn<int>("fileMode");
    QTest::addColumn<bool>("readOnly");
    QTest::addColumn<QString>("styleSheet");
    const QString yellow = "background-color: rgb(255, 255, 220);";
    const QString white = "background-color: rgb(255, 255, 255);";
    // Open mode makes the name field read-only and yellow; save mode makes it editable and white.
    QTest::newRow("open one") << 0 << false << int(QFileDialog::AcceptOpen) << int(QFileDialog::ExistingFile) << true
                              << yellow;
    QTest::newRow("open several") << 0 << true << int(QFileDialog::AcceptOpen) << int(QFileDialog::ExistingFiles)
                                  << true << yellow;
    QTest::newRow("save") << 1 << false << int(QFileDialog::AcceptSave) << int(QFileDialog::AnyFile) << false << white;
    // Any other value is only stored: the selector stays as the save mode left it.
    QTest::newRow("other") << 7 << false << int(QFileDialog::AcceptSave) << int(QFileDialog::AnyFile) << false << white;
}

void TestAFileSelect::modes()
{
    QFETCH(int, mode);
    QFETCH(bool, multi);
    QFETCH(int, acceptMode);
    QFETCH(int, fileMode);
    QFETCH(bool, readOnly);
    QFETCH(QString, styleSheet);
    // The second constructor argument is the starting mode; for the other row the selector starts
    // in save mode so that setMode(7) can be seen to change nothing.
    AFileSelect sel(nullptr, mode == 7 ? 1 : 0);
    sel.multi = multi;
    sel.setMode(mode);
    QCOMPARE(sel.mode, mode);
    QCOMPARE(int(sel.dialog->acceptMode()), acceptMode);
    QCOMPARE(int(sel.dialog->fileMode()), fileMode);
    QCOMPARE(sel.FileName->isReadOnly(), readOnly);
    QCOMPARE(sel.FileName->styleSheet(), styleSheet);
}

void TestAFileSelect::choosingOneFileSaysDirectoryThenPath()
{
    const QString path = touch("ref1.dat");
    AFileSelect sel;
    Recorder rec(&sel);
    // Emitting the dialog's signal directly stands for a choice made in it, without showing the
    // dialog.
    emit sel.dialog->fileSelected(path);
    // The directory comes before the path, so a listener already knows the folder when the file
    // arrives.
    QCOMPARE(rec.log, (QStringList{"dir:" + tmpDir, "file:" + path}));
    QCOMPARE(sel.FileName->text(), path);
    QCOMPARE(sel.dir, tmpDir);
    QCOMPARE(sel.fileName, QString("ref1.dat"));
}

void TestAFileSelect::fileThatDoesNotExistHasNoDirectory()
{
    AFileSelect sel;
    Recorder rec(&sel);
    const QString path = tmpDir + "/missing.dat";
    // For a path that does not exist the directory is empty, yet the bare name is still kept.
    sel.newFile(path);
    QCOMPARE(rec.log, (QStringList{"dir:", "file:" + path}));
    QVERIFY(sel.dir.isEmpty());
    QCOMPARE(sel.fileName, QString("missing.dat"));
}

void TestAFileSelect::saveSuffix_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<QString>("reported");
    // The suffix is appended only in save mode when the last suffix is not exactly the wanted one,
    // compared case-sensitively; an empty suffix never appends.
    QTest::newRow("no suffix") << 1 << "dat"
                               << "/r/out"
                               << "/r/out.dat";
    QTest::newRow("dat kept") << 1 << "dat"
                              << "/r/out.dat"
                              << "/r/out.dat";
    QTest::newRow("DAT is not dat") << 1 << "dat"
                                    << "/r/out.DAT"
                                    << "/r/out.DAT.dat";
    QTest::newRow("other suffix") << 1 << "dat"
                                  << "/r/out.txt"
                                  << "/r/out.txt.dat";
    QTest::newRow("last suffix counts") << 1 << "dat"
                                        << "/r/out.dat.txt"
                                        << "/r/out.dat.txt.dat";
    QTest::newRow("empty suffix") << 1 << ""
                                  << "/r/out"
                                  << "/r/out";
    QTest::newRow("open mode never appends") << 0 << "dat"
                                             << "/r/out"
                                             << "/r/out";
}

void TestAFileSelect::saveSuffix()
{
    QFETCH(int, mode);
    QFETCH(QString, suffix);
    QFETCH(QString, chosen);
    QFETCH(QString, reported);
    AFileSelect sel(nullptr, mode);
    sel.suffix = suffix;
    QSignalSpy paths(&sel, &AFileSelect::newFilePath);
    emit sel.dialog->fileSelected(chosen);
    QCOMPARE(paths.count(), 1);
    QCOMPARE(paths.at(0).at(0).toString(), reported);
    QCOMPARE(sel.FileName->text(), reported);
    // The bare name as chosen, without what was appended.
    QCOMPARE(sel.fileName, QFileInfo(chosen).fileName());
}

void TestAFileSelect::severalFilesShowNamesEachFollowedByBlank()
{
    const QString a = touch("e1.dat");
    const QString b = touch("e2.dat");
    AFileSelect sel;
    sel.multi = true;
    // Re-applying the current mode is needed for multi to reach the dialog's file mode.
    sel.setMode(sel.mode);
    // A multiple selection must leave this name untouched.
    sel.fileName = "before.dat";
    Recorder rec(&sel);
    emit sel.dialog->filesSelected(QStringList{a, b});
    // Each bare name is followed by a blank, including the last.
    QCOMPARE(sel.FileName->text(), QString("e1.dat e2.dat "));
    QCOMPARE(rec.log, (QStringList{"dir:" + tmpDir, "files:" + a + "|" + b}));
    QCOMPARE(sel.dir, tmpDir);
    QCOMPARE(sel.fileName, QString("before.dat"));
}

void TestAFileSelect::highlightingInOpenDialogReportsEachPath()
{
    const QString a = touch("h1.dat");
    const QString b = touch("h2.dat");
    QDir(tmpDir).mkdir("sub");
    AFileSelect sel;
    // Highlighting counts only while the dialog is visible, so the dialog is shown first.
    sel.setDir(tmpDir);
    sel.dialog->show();
    QVERIFY(sel.dialog->isVisible());
    Recorder rec(&sel);
    emit sel.dialog->currentChanged(a);
    emit sel.dialog->currentChanged(b);
    // A highlighted directory goes out as a file path like any other.
    emit sel.dialog->currentChanged(tmpDir + "/sub");
    sel.dialog->hide();
    // Every highlight emits a directory and then its path.
    QCOMPARE(rec.log, (QStringList{"dir:" + tmpDir, "file:" + a, "dir:" + tmpDir, "file:" + b, "dir:" + tmpDir,
                                   "file:" + tmpDir + "/sub"}));
    QCOMPARE(sel.FileName->text(), tmpDir + "/sub");
}

void TestAFileSelect::highlightingIsIgnoredWhenHiddenOrSaving()
{
    const QString a = touch("h3.dat");
    AFileSelect sel;
    Recorder rec(&sel);
    // A hidden dialog's highlight is ignored.
    emit sel.dialog->currentChanged(a);
    QVERIFY(rec.log.isEmpty());

    // In a save dialog a merely highlighted file must not become the save target.
    AFileSelect save(nullptr, 1);
    Recorder saveRec(&save);
    save.setDir(tmpDir);
    save.dialog->show();
    emit save.dialog->currentChanged(a);
    save.dialog->hide();
    QVERIFY(saveRec.log.isEmpty());
    QVERIFY(save.FileName->text().isEmpty());
}

void TestAFileSelect::setDirEmitsNothingAndSkipsSameDirectory()
{
    QDir(tmpDir).mkdir("other");
    AFileSelect sel;
    Recorder rec(&sel);
    // The dialog's folder in canonical form, comparable with tmpDir.
    const auto shown = [&sel] { return QFileInfo(sel.dialog->directory().absolutePath()).canonicalFilePath(); };
    const QString before = shown();
    sel.setDir(tmpDir);
    QCOMPARE(sel.dir, tmpDir);
    // The hidden dialog does not list the folder until it opens.
    QCOMPARE(shown(), before);
    // Opening the dialog applies the directory that setDir stored.
    sel.SelectB->click();
    QCOMPARE(shown(), tmpDir);
    // The user browses elsewhere in the dialog; the same directory again leaves it there,
    // also when the dialog opens again.
    sel.dialog->setDirectory(tmpDir + "/other");
    sel.dialog->hide();
    // Setting the directory it already holds does not move the dialog away from the folder the
    // user browsed to.
    sel.setDir(tmpDir);
    sel.SelectB->click();
    QCOMPARE(shown(), tmpDir + "/other");
    // An open dialog follows at once.
    QDir(tmpDir).mkdir("third");
    sel.setDir(tmpDir + "/third");
    QCOMPARE(shown(), tmpDir + "/third");
    sel.dialog->hide();
    // setDir emits no signal in any of these cases.
    QVERIFY(rec.log.isEmpty());
}

void TestAFileSelect::clearEmptiesFieldAndEmitsEmptyPath()
{
    AFileSelect fresh;
    Recorder freshRec(&fresh);
    QTest::mouseClick(fresh.ClearB, Qt::LeftButton);
    // Clear emits an empty path even when nothing was chosen.
    QCOMPARE(freshRec.log, QStringList{"file:"});

    const QString path = touch("c.dat");
    AFileSelect sel;
    sel.newFile(path);
    Recorder rec(&sel);
    QTest::mouseClick(sel.ClearB, Qt::LeftButton);
    QCOMPARE(rec.log, QStringList{"file:"});
    QVERIFY(sel.FileName->text().isEmpty());
    // Clearing empties only the field; the stored directory and name stay.
    QCOMPARE(sel.dir, tmpDir);
    QCOMPARE(sel.fileName, QString("c.dat"));
}

void TestAFileSelect::selectButtonShowsDialog()
{
    AFileSelect sel;
    QVERIFY(!sel.dialog->isVisible());
    QTest::mouseClick(sel.SelectB, Qt::LeftButton);
    QVERIFY(sel.dialog->isVisible());
    sel.dialog->hide();
}

void TestAFileSelect::drop_data()
{
    QTest::addColumn<QList<QUrl>>("urls");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("multi");
    QTest::addColumn<QStringList>("log");

    // The paths do not exist, so each accepted drop reports an empty directory.
    QTest::newRow("local file") << QList<QUrl>{QUrl::fromLocalFile("/data/run 1/ref  a.dat")} << QString() << false
                                << QStringList{"dir:", "file:/data/run 1/ref  a.dat"};
    // Percent-encoding is decoded in the reported path.
    QTest::newRow("percent-encoded") << QList<QUrl>{QUrl("file:///data/a%20b%25c%E6%97%A5.dat")} << QString() << false
                                     << QStringList{"dir:", QString::fromUtf8("file:/data/a b%c日.dat")};
    // A URL with a host is reported with the host as a double-slash path.
    QTest::newRow("host-qualified") << QList<QUrl>{QUrl("file://server/share/x.dat")} << QString() << false
                                    << QStringList{"dir:", "file://server/share/x.dat"};
    QTest::newRow("first of several, also in multiple mode")
        << QList<QUrl>{QUrl::fromLocalFile("/d/one.dat"), QUrl::fromLocalFile("/d/two.dat")} << QString() << true
        << QStringList{"dir:", "file:/d/one.dat"};
    // A non-file scheme is refused, and so is a list whose first URL is not local, even when a
    // later one is.
    QTest::newRow("other scheme") << QList<QUrl>{QUrl("http://host/x.dat")} << QString() << false << QStringList();
    QTest::newRow("non-local first") << QList<QUrl>{QUrl("https://h/x"), QUrl::fromLocalFile("/d/a.dat")} << QString()
                                     << false << QStringList();
    // A file URL given only as text is not taken.
    QTest::newRow("plain text") << QList<QUrl>() << QString("file:///d/a.dat") << false << QStringList();
    QTest::newRow("nothing") << QList<QUrl>() << QString() << false << QStringList();
}

void TestAFileSelect::drop()
{
    QFETCH(QList<QUrl>, urls);
    QFETCH(QString, text);
    QFETCH(bool, multi);
    QFETCH(QStringList, log);
    AFileSelect sel;
    sel.multi = multi;
    sel.setMode(0);
    Recorder rec(&sel);
    QMimeData data;
    if (!urls.isEmpty())
        data.setUrls(urls);
    if (!text.isEmpty())
        data.setText(text);
    const Qt::DropAction action = sendDrop(sel, &data);
    QCOMPARE(rec.log, log);
    // Every accepted drop reports a copy.
    QCOMPARE(action, log.isEmpty() ? Qt::IgnoreAction : Qt::CopyAction);
    if (!log.isEmpty())
        QCOMPARE(sel.FileName->text(), log.last().mid(5));
}

void TestAFileSelect::dropNeverReportsAMove()
{
    const QString path = touch("moved.dat");
    AFileSelect sel;
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    // A move is offered besides a copy, but the selector accepts the drop as a copy.
    QCOMPARE(sendDrop(sel, &data, Qt::MoveAction | Qt::CopyAction), Qt::CopyAction);
    QCOMPARE(sel.FileName->text(), path);
    QCOMPARE(sel.dir, tmpDir);
}

void TestAFileSelect::dialogIsDeletedWithSelector()
{
    auto *sel = new AFileSelect;
    // QPointer becomes null when its QFileDialog is destroyed.
    QPointer<QFileDialog> dialog = sel->dialog;
    delete sel;
    QVERIFY(dialog.isNull());
}

QTEST_MAIN(TestAFileSelect)
#include "tst_afileselect.moc"
