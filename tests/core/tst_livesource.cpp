// The live measurement's pieces: sets gathered strictly from frames, the file-name rule,
// and a watched folder that never takes a file before it is complete.
#include <QtTest>

#include <QFile>
#include <QTemporaryDir>

#include "hdf5handle.h"
#include "liveseries.h"
#include "livesource.h"
#include "livewriter.h"
#include "syntheticdata.h"

namespace {

// Every value of the plane is 0.5 and only the width is varied by the callers, so a frame can be
// made to differ in size from the others in its set ("1:2:5" gives 5 x 3).
std::shared_ptr<const A2DData> image(int nx, int ny)
{
    auto data = std::make_shared<A2DData>();
    data->nx = nx;
    data->ny = ny;
    data->plane.fill(0.5, nx * ny);
    return data;
}

// "set:row" items apart by spaces (rows from 1), "set:row:w" for a frame w pixels wide
// (else 4), "!" for a restart of the writer. Each frame's origin is its place in the list.
// Returns the completed sets as "set(origins)" apart by spaces.
QString assemble(const QString &frames, int perSet, QStringList &statuses)
{
    // A new assembler for each call, so every data row starts with nothing held.
    LiveSetAssembler assembler(perSet);
    QVector<LiveSet> done;
    int place = 0;
    for (const QString &item : frames.split(' ', Qt::SkipEmptyParts)) {
        if (item == "!") {
            // The reason given here is the text the "writer restarts" row expects after the
            // dropped set's count.
            assembler.restart(statuses, "the writer started over");
            continue;
        }
        const QStringList parts = item.split(':');
        LiveFrame frame;
        frame.set = parts[0].toLongLong();
        // Rows are written from 1 in the item but stored from 0: "1:3" becomes row 2.
        frame.row = parts[1].toInt() - 1;
        // Only frames advance the place, since "!" continues before this line: in "1:1 1:2 1:3 2:1
        // ! 1:1" the last frame has origin 4.
        frame.origin = QString::number(place++);
        // The height is always 3, so a status about another size reads "w x 3 pixels".
        frame.image = image(parts.size() > 2 ? parts[2].toInt() : 4, 3);
        assembler.add(frame, done, statuses);
    }
    QStringList out;
    // Sets come in the order they were completed, and their origins in the order the set holds its
    // frames; "rows out of order" gives 1(1,2,0), the frames sorted by row.
    for (const LiveSet &set : done) {
        QStringList origins;
        for (const LiveFrame &f : set.frames)
            origins.append(f.origin);
        out.append(QString("%1(%2)").arg(set.set).arg(origins.join(',')));
    }
    // "held N" appears only when frames are still pending, so an expectation without it also
    // demands that nothing is left over.
    if (assembler.heldFrames() > 0)
        out.append(QString("held %1").arg(assembler.heldFrames()));
    return out.join(' ');
}

} // namespace

class TestLiveSource : public QObject
{
    Q_OBJECT

private slots:
    void setsAreNeverMixed_data();
    void setsAreNeverMixed();
    void namePattern_data();
    void namePattern();
    void badPatternIsRefused_data();
    void badPatternIsRefused();
    void folderTakesOnlyCompleteFiles();
    void hdf5FileCutShort();
    void hdf5EnergyInKeV();
};

void TestLiveSource::setsAreNeverMixed_data()
{
    QTest::addColumn<QString>("frames");
    QTest::addColumn<QString>("sets");
    QTest::addColumn<QString>("status"); // a status line must contain it; empty: no status at all
    QTest::newRow("in order") << "1:1 1:2 1:3 2:1 2:2 2:3"
                              << "1(0,1,2) 2(3,4,5)"
                              << "";
    QTest::newRow("rows out of order") << "1:3 1:1 1:2"
                                       << "1(1,2,0)"
                                       << "";
    QTest::newRow("two sets interleaved") << "1:1 2:1 1:2 2:2 1:3 2:3"
                                          << "1(0,2,4) 2(1,3,5)"
                                          << "";
    QTest::newRow("set started again") << "1:1 1:2 1:1 1:2 1:3"
                                       << "1(2,3,4)"
                                       << "set 1 dropped, 2 of 3 frames: row 1 came again";
    QTest::newRow("frame of a set done") << "1:1 1:2 1:3 1:2"
                                         << "1(0,1,2)"
                                         << "the set is complete already";
    // Sets 2 and 3 get one frame each; when set 4 begins only set 2 is reported dropped, and the
    // frame of set 3 is still held at the end.
    QTest::newRow("writer stops mid-set") << "1:1 1:2 1:3 2:1 3:1 4:1 4:2 4:3"
                                          << "1(0,1,2) 4(5,6,7) held 1"
                                          << "set 2 dropped, 1 of 3 frames: incomplete when set 4 began";
    // Once sets 2 and 3 have appeared a frame of set 1 is refused as late, and the two earlier
    // frames stay held.
    QTest::newRow("late frame") << "2:1 3:1 1:1"
                                << "held 2"
                                << "late";
    QTest::newRow("frame of another size") << "1:1 1:2:5 1:1 1:2 1:3"
                                           << "1(2,3,4)"
                                           << "is 5 x 3 pixels";
    QTest::newRow("row beyond the set") << "1:4 1:1 1:2 1:3"
                                        << "1(1,2,3)"
                                        << "outside the 3 rows";
    QTest::newRow("writer restarts") << "1:1 1:2 1:3 2:1 ! 1:1 1:2 1:3"
                                     << "1(0,1,2) 1(4,5,6)"
                                     << "set 2 dropped, 1 of 3 frames: the writer started over";
}

void TestLiveSource::setsAreNeverMixed()
{
    QFETCH(QString, frames);
    QFETCH(QString, sets);
    QFETCH(QString, status);
    QStringList statuses;
    // Every row assembles sets of 3 frames.
    QCOMPARE(assemble(frames, 3, statuses), sets);
    // An empty status column requires no status lines at all, not merely lines without some text.
    if (status.isEmpty())
        QCOMPARE(statuses, QStringList());
    else
        QVERIFY2(statuses.join('\n').contains(status), qPrintable(statuses.join('\n')));
}

void TestLiveSource::namePattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("matches");
    QTest::addColumn<int>("set");
    QTest::addColumn<int>("row"); // from 0; -1: no row
    QTest::addColumn<QString>("error");
    // The row is counted from 1 in the name and from 0 in the result: "3" gives 2.
    QTest::newRow("set and row") << "scan_{set}_{row}.tif"
                                 << "scan_12_3.tif" << true << 12 << 2 << "";
    QTest::newRow("dots are literal") << "scan_{set}_{row}.tif"
                                      << "scan_12_3xtif" << false << 0 << 0 << "";
    QTest::newRow("whole name") << "scan_{set}_{row}.tif"
                                << "scan_12_3.tif.part" << false << 0 << 0 << "";
    // The wildcard takes any text, spaces included; row 6 gives 5.
    QTest::newRow("wildcard") << "s{set}_*_{row}.dat"
                              << "s4_x y_6.dat" << true << 4 << 5 << "";
    // The name matches, but row 0 gives no row (-1) and a reason, since rows start at 1.
    QTest::newRow("row 0") << "s{set}_{row}.dat"
                           << "s4_0.dat" << true << 4 << -1 << "not a row number";
    // 8390.5 eV is 0.5 eV from the third energy passed at the match, so row 2 is found; 8395 eV is
    // more than 1 eV from all four.
    QTest::newRow("energy") << "s{set}_{energy}eV.dat"
                            << "s4_8390.5eV.dat" << true << 4 << 2 << "";
    QTest::newRow("energy of no row") << "s{set}_{energy}eV.dat"
                                      << "s4_8395eV.dat" << true << 4 << -1
                                      << "no row has an energy within 1 eV of 8395 eV";
}

void TestLiveSource::namePattern()
{
    QFETCH(QString, pattern);
    QFETCH(QString, name);
    QFETCH(bool, matches);
    QFETCH(int, set);
    QFETCH(int, row);
    QFETCH(QString, error);
    LiveNamePattern rule;
    QString why;
    QVERIFY2(rule.parse(pattern, why), qPrintable(why));
    long long gotSet = 0;
    int gotRow = -1;
    double energy = 0;
    // Four row energies; the energy rows look their row up in this list.
    QCOMPARE(rule.match(name, {8313, 8381, 8390, 8404.5}, gotSet, gotRow, energy, why), matches);
    // Without a match only the return value is compared.
    if (!matches)
        return;
    QCOMPARE(gotSet, (long long)set);
    QCOMPARE(gotRow, row);
    // Where no error is expected the reason must stay empty.
    QVERIFY2(error.isEmpty() ? why.isEmpty() : why.contains(error), qPrintable(why));
}

void TestLiveSource::badPatternIsRefused_data()
{
    QTest::addColumn<QString>("pattern");
    // Each refused pattern breaks one rule: exactly one {set}, and exactly one of {row} and
    // {energy}.
    QTest::newRow("no set") << "scan_{row}.tif";
    QTest::newRow("set twice") << "{set}_{set}_{row}.tif";
    QTest::newRow("no row or energy") << "scan_{set}.tif";
    QTest::newRow("row and energy") << "{set}_{row}_{energy}.tif";
}

void TestLiveSource::badPatternIsRefused()
{
    QFETCH(QString, pattern);
    LiveNamePattern rule;
    QString why;
    QVERIFY(!rule.parse(pattern, why));
    // The reason quotes the refused pattern.
    QVERIFY(why.contains(pattern));
}

// A frame written in place in two steps, a hidden file and a link: only the complete frame is
// taken, once, and only after it stood still for a look.
void TestLiveSource::folderTakesOnlyCompleteFiles()
{
    QTemporaryDir dir;
    SyntheticData data;
    data.nx = 6;
    data.ny = 5;
    const QString whole = dir.filePath("whole.txt");
    // A complete 6 x 5 image file whose bytes are later written under a watched name in two steps;
    // its own name does not match the rule.
    QVERIFY(data.writeImage(whole, 2));
    QFile source(whole);
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray bytes = source.readAll();

    LiveNamePattern rule;
    QString why;
    QVERIFY(rule.parse("set{set}_row{row}.dat", why));
    LiveFolderSource folder(dir.path(), rule, {8313, 8381, 8390});
    const QString path = dir.filePath("set7_row3.dat");
    QFile frame(path);
    QVERIFY(frame.open(QIODevice::WriteOnly));
    // Two thirds of the bytes, flushed, so the watcher sees a file of the right name that is not
    // complete.
    QVERIFY(frame.write(bytes.left(bytes.size() * 2 / 3)) > 0);
    frame.flush();
    // A hidden temporary copy and a link of a matching name; neither is ever taken, as the single
    // frame at the end shows.
    QVERIFY(QFile::copy(whole, dir.filePath(".set7_row1.dat.new-1")));
    QVERIFY(QFile::link(whole, dir.filePath("set7_row2.dat")));

    // The first poll only notes the files.
    LivePoll first = folder.poll();
    QCOMPARE(first.frames.size(), 0); // seen once: not taken yet
    LivePoll second = folder.poll();
    QCOMPARE(second.frames.size(), 0); // stood still, but fewer records than announced
    QVERIFY2(second.statuses.join('\n').contains("set7_row3.dat: cannot be read"),
             qPrintable(second.statuses.join('\n')));
    // The partial file has not changed, so it is not read again and no status repeats.
    QCOMPARE(folder.poll().statuses, QStringList()); // not read again until it changes

    QVERIFY(frame.write(bytes.mid(bytes.size() * 2 / 3)) > 0);
    frame.close();
    // The file changed, so it must stand still for one more poll before it is taken.
    QCOMPARE(folder.poll().frames.size(), 0);
    const LivePoll complete = folder.poll();
    QCOMPARE(complete.frames.size(), 1);
    const LiveFrame &f = complete.frames.first();
    QCOMPARE(f.set, 7LL);
    // Row 3 in the name is row 2 from 0.
    QCOMPARE(f.row, 2);
    QCOMPARE(f.energy, 8390.0); // from the file's ENERGY comment
    QCOMPARE(f.image->nx, 6);
    QCOMPARE(f.image->ny, 5);
    QCOMPARE(folder.poll().frames.size(), 0); // taken once
}

// A finished live file read to its end, then cut to half its size under the open reader:
// a status and no frames, at once, and the same after the file is gone.
void TestLiveSource::hdf5FileCutShort()
{
    QTemporaryDir dir;
    SyntheticData data;
    data.nx = 8;
    data.ny = 6;
    data.textured = true;
    LiveWriter::Plan plan;
    plan.sets = 2;
    plan.framesPerSecond = 0; // no pause
    const QString path = dir.filePath("live.h5");
    QString error;
    QVERIFY2(LiveWriter::writeHdf5(data, path, plan, error), qPrintable(error));

    // Six frames per set, and the end dataset lets the source report the measurement as ended.
    LiveHdf5Source source(path, LiveHdf5Source::kDataset, LiveHdf5Source::kEnergyDataset, 6,
                          LiveHdf5Source::kEndDataset);
    QVector<LiveFrame> frames;
    LivePoll poll;
    // At most four polls, going on while fewer than the 2 x 6 frames have come or the source says
    // more are waiting.
    for (int look = 0; look < 4 && (frames.size() < 12 || poll.more); ++look) {
        poll = source.poll();
        frames += poll.frames;
    }
    QCOMPARE(frames.size(), 12);
    QVERIFY(poll.ended);
    // Frame 7 is the second frame of set 2 (6 + 1), and its plane has 8 x 6 = 48 values.
    QCOMPARE(frames[7].set, 2LL);
    QCOMPARE(frames[7].row, 1);
    QCOMPARE(frames[7].energy, data.energies[1]);
    QCOMPARE(frames[7].image->plane32.size(), 48);

    QFile file(path);
    // Cut to half while the source still has the file open.
    QVERIFY(file.resize(file.size() / 2));
    poll = source.poll();
    QCOMPARE(poll.frames.size(), 0);
    QVERIFY2(poll.statuses.join('\n').contains("was cut short"), qPrintable(poll.statuses.join('\n')));
    QVERIFY(file.remove());
    // Once the file is removed the status changes to say it is not there, still with no frames.
    poll = source.poll();
    QCOMPARE(poll.frames.size(), 0);
    QVERIFY2(poll.statuses.join('\n').contains("not there"), qPrintable(poll.statuses.join('\n')));
}

// The energy dataset's "units" attribute as writers write it (a UTF-8 string) is read: keV
// energies are taken as keV.
void TestLiveSource::hdf5EnergyInKeV()
{
    QTemporaryDir dir;
    SyntheticData data;
    data.nx = 4;
    data.ny = 3;
    data.textured = true;
    LiveWriter::Plan plan;
    plan.sets = 1;
    plan.framesPerSecond = 0;
    const QString path = dir.filePath("live.h5");
    QString error;
    QVERIFY2(LiveWriter::writeHdf5(data, path, plan, error), qPrintable(error));
    {
        using Hdf5Handle::Handle;
        // Handles close the file and dataset at the end of the block, before the source below
        // opens the file; a failed open passes -1, so the check on the dataset fails.
        Handle file(H5Fopen(QFile::encodeName(path).constData(), H5F_ACC_RDWR, H5P_DEFAULT), H5Fclose);
        Handle energy(file ? H5Dopen2(file.get(), LiveHdf5Source::kEnergyDataset, H5P_DEFAULT) : -1, H5Dclose);
        // The written "units" attribute is deleted first, then written again as a plain string of
        // "keV".
        QVERIFY(energy && H5Adelete(energy.get(), "units") >= 0);
        QVERIFY(Hdf5Handle::writeStringAttribute(energy.get(), "units", "keV"));
    }
    // No end dataset is given here; one poll is enough to see the first frame.
    LiveHdf5Source source(path, LiveHdf5Source::kDataset, LiveHdf5Source::kEnergyDataset, 6);
    const LivePoll poll = source.poll();
    QVERIFY(!poll.frames.isEmpty());
    // The keV energy is scaled by 1000 into eV.
    QCOMPARE(poll.frames[0].energy, data.energies[0] * 1000);
}

// The tests run without a GUI application.
QTEST_GUILESS_MAIN(TestLiveSource)
#include "tst_livesource.moc"
