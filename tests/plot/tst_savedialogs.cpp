#include <QtTest>

#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>

#include "savedialogs.h"

namespace {

// Answers the next file dialog: records the folder it opened in and the name it proposed,
// then chooses path (or cancels for an empty one).
struct Answer
{
    QString openedIn;
    QString proposed;
    void choose(const QString &path)
    {
        QTimer::singleShot(0, [this, path] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            openedIn = QDir(dialog->directory()).absolutePath();
            const auto *name = dialog->findChild<QLineEdit *>("fileNameEdit");
            proposed = name ? name->text() : QString();
            if (path.isEmpty()) {
                dialog->reject();
                return;
            }
            dialog->selectFile(path);
            QMetaObject::invokeMethod(dialog, "accept");
        });
    }
};

} // namespace

class TestSaveDialogs : public QObject
{
    Q_OBJECT

private slots:
    void eachKindRemembersItsFolder();
};

// A file saved elsewhere moves that kind's next dialog there, not another kind's; a cancelled
// dialog moves nothing. Each dialog proposes the name it is given.
void TestSaveDialogs::eachKindRemembersItsFolder()
{
    QTemporaryDir plots, maps;
    QVERIFY(plots.isValid() && maps.isValid());
    const QString start = QDir::currentPath();
    QCOMPARE(SaveDialogs::lastFolder(SaveDialogs::Plot), start);

    Answer first;
    first.choose(plots.filePath("Muts.png"));
    QCOMPARE(SaveDialogs::fileName(nullptr, SaveDialogs::Plot, "Save plot", "Muts.png", "PNG images (*.png)"),
             plots.filePath("Muts.png"));
    QCOMPARE(first.openedIn, QDir(start).absolutePath());
    QCOMPARE(first.proposed, QString("Muts.png"));
    QCOMPARE(SaveDialogs::lastFolder(SaveDialogs::Plot), QDir(plots.path()).absolutePath());
    QCOMPARE(SaveDialogs::lastFolder(SaveDialogs::MapPicture), start);

    Answer second;
    second.choose(QString());
    QCOMPARE(SaveDialogs::fileName(nullptr, SaveDialogs::Plot, "Save plot", "t_a.png", "PNG images (*.png)"),
             QString());
    QCOMPARE(second.openedIn, QDir(plots.path()).absolutePath());
    QCOMPARE(second.proposed, QString("t_a.png"));
    QCOMPARE(SaveDialogs::lastFolder(SaveDialogs::Plot), QDir(plots.path()).absolutePath());

    Answer third;
    third.choose(maps.filePath("t_ts_map.png"));
    SaveDialogs::fileName(nullptr, SaveDialogs::MapPicture, "Export", "t_ts_map.png", "PNG images (*.png)");
    QCOMPARE(SaveDialogs::lastFolder(SaveDialogs::MapPicture), QDir(maps.path()).absolutePath());
    QCOMPARE(SaveDialogs::lastFolder(SaveDialogs::Plot), QDir(plots.path()).absolutePath());
}

QTEST_MAIN(TestSaveDialogs)
#include "tst_savedialogs.moc"
