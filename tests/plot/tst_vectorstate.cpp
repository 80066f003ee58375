#include <QtTest>

#include <QImage>

#include <atomic>

#include "parallelparts.h"
#include "vectorstate.h"

namespace {

// What leaves the upper vector state dirty: Qt's solid fill (256-bit stores, no
// `vzeroupper` after them). False where the fill does not do so here.
bool dirtyByQtFill()
{
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    return VectorState::upperDirty();
}

} // namespace

// The state itself cannot be seen in a result, only in the time every SSE and AVX
// instruction takes after it (on some processors): these tests read it with XGETBV(1)
// where the processor offers that, and skip elsewhere.
class TestVectorState : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void clearUpperCleansTheFillsState();
    void everyParallelPartStartsClean();
};

void TestVectorState::init()
{
    if (!VectorState::canTell())
        QSKIP("this processor does not report the vector state in use");
    if (!dirtyByQtFill())
        QSKIP("Qt's fill leaves the vector state clean here");
}

void TestVectorState::clearUpperCleansTheFillsState()
{
    QVERIFY(dirtyByQtFill());
    VectorState::clearUpper();
    QVERIFY(!VectorState::upperDirty());
}

void TestVectorState::everyParallelPartStartsClean()
{
    // The thread that starts the parts is dirty, and the threads it creates inherit that.
    std::atomic<int> dirtyParts{0}, parts{0};
    QVERIFY(dirtyByQtFill());
    ParallelParts::run(3, [&](int) {
        dirtyParts += VectorState::upperDirty() ? 1 : 0;
        ++parts;
    });
    QCOMPARE(parts.load(), 3);
    QCOMPARE(dirtyParts.load(), 0);
}

QTEST_MAIN(TestVectorState)
#include "tst_vectorstate.moc"
