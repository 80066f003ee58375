/*
 * Checks that a BusyCursor guard shows the wait cursor as the application's override cursor for
 * exactly as long as it lives. It also checks that AEPoint::loadData shows that cursor during a
 * load and removes it afterwards. Each check starts and ends with no override, so a guard that
 * leaks on any path fails a later comparison.
 */
#include <QtTest>

#include <QApplication>

#include <stdexcept>

#include "aepoint.h"
#include "busycursor.h"

namespace {

// The shape of the application's override cursor, or -1 without one.
int overrideShape()
{
    const QCursor *c = QApplication::overrideCursor();
    return c ? int(c->shape()) : -1;
}

} // namespace

class TestBusyCursor : public QObject
{
    Q_OBJECT

private slots:
    void waitCursorForTheGuardsLife();
    void loadingARowShowsItAndRestores();
};

void TestBusyCursor::waitCursorForTheGuardsLife()
{
    QCOMPARE(overrideShape(), -1);
    {
        const BusyCursor outer;
        QCOMPARE(overrideShape(), int(Qt::WaitCursor));
        {
            const BusyCursor inner;
            QCOMPARE(overrideShape(), int(Qt::WaitCursor));
        }
        QCOMPARE(overrideShape(), int(Qt::WaitCursor));
    }
    // After the inner guard ends, the outer one still shows the wait cursor. Only when the outer
    // guard ends is the override gone, so nested guards must balance.
    QCOMPARE(overrideShape(), -1);

    // Leaving the scope by an exception must unwind the guard just as a normal exit does.
    try {
        const BusyCursor busy;
        throw std::runtime_error("interrupted");
    } catch (const std::runtime_error &) {
    }
    QCOMPARE(overrideShape(), -1);
}

void TestBusyCursor::loadingARowShowsItAndRestores()
{
    QTemporaryDir dir;
    const QString path = dir.filePath("row.dat");
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("# AXIS 0 x mm 0 1 2\n# AXIS 1 y mm 0 1 1\n# ENERGY = 8390\n1 2 3 4\n5 6 7 8\n");
    f.close();

    AEPoint row;
    // -2 is neither a cursor shape nor the -1 for no override, so if newEnergy is never emitted
    // the comparison below fails.
    int during = -2;
    connect(&row, &AEPoint::newEnergy, this, [&] { during = overrideShape(); });
    row.loadData(path);
    QVERIFY(row.loaded);
    QCOMPARE(during, int(Qt::WaitCursor));
    QCOMPARE(overrideShape(), -1);

    // A file that does not exist must still leave no override cursor behind.
    row.loadData(dir.filePath("missing.dat"));
    QCOMPARE(overrideShape(), -1);
}

QTEST_MAIN(TestBusyCursor)
#include "tst_busycursor.moc"
