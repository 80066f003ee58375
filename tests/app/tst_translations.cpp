#include <QtTest>

#include <QFontDatabase>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextLayout>
#include <QTranslator>
#include <QXmlStreamReader>

#include "aepoint.h"
#include "axafsfileselect.h"
#include "body.h"
#include "fourps.h"
#include "samplefiles.h"

namespace {

using Entry = QPair<QString, QString>; // context, source

// The (context, source) pairs of a translation source file, and how many carry no translation.
QSet<Entry> readCatalogue(const QString &path, int *unfinished = nullptr)
{
    QSet<Entry> entries;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString context, source;
    int open = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name"))
            context = xml.readElementText();
        else if (xml.name() == QLatin1String("source"))
            source = xml.readElementText();
        else if (xml.name() == QLatin1String("translation")) {
            if (xml.attributes().value("type") == QLatin1String("unfinished"))
                ++open;
            entries.insert({context, source});
        }
    }
    if (unfinished)
        *unfinished = open;
    return entries;
}

// Every glyph of the text exists in some installed font: Japanese shows as characters, not boxes.
bool rendersWithoutBoxes(const QString &text)
{
    QTextLayout layout(text, QFont());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    for (const QGlyphRun &run : layout.glyphRuns())
        for (quint32 index : run.glyphIndexes())
            if (index == 0)
                return false;
    return true;
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void catalogueMatchesTheProgram();
    void japanesePanel();
    void placeholdersAfterTranslation();
    void englishWithoutCatalogue();
    void japaneseFontIsInstalled();

private:
    QTranslator translator;
};

void TestTranslations::initTestCase()
{
    QVERIFY(translator.load(":zendrel_ja_JP"));
}

void TestTranslations::catalogueMatchesTheProgram()
{
    // lupdate collects every translatable text of the forms and the code; the catalogue
    // must hold exactly those, so no text goes untranslated and no entry is left behind.
    QTemporaryDir dir;
    const QString scanned = dir.filePath("scan.ts");
    QProcess lupdate;
    lupdate.setWorkingDirectory(ZENDREL_SOURCE_DIR);
    lupdate.start(ZENDREL_LUPDATE,
                  {"-no-obsolete", "-locations", "none", "core", "app", "input", "analysis", "plot", "-ts", scanned});
    QVERIFY(lupdate.waitForFinished(120000));
    QCOMPARE(lupdate.exitCode(), 0);
    const QSet<Entry> program = readCatalogue(scanned);
    int unfinished = 0;
    const QSet<Entry> catalogue =
        readCatalogue(QString(ZENDREL_SOURCE_DIR) + "/translations/zendrel_ja_JP.ts", &unfinished);
    QVERIFY(!program.isEmpty());
    QStringList missing, stale;
    for (const Entry &e : program - catalogue)
        missing << e.first + ": \"" + e.second + "\"";
    for (const Entry &e : catalogue - program)
        stale << e.first + ": \"" + e.second + "\"";
    QVERIFY2(missing.isEmpty(), qPrintable("texts without an entry: " + missing.join(", ")));
    QVERIFY2(stale.isEmpty(), qPrintable("entries matching no text: " + stale.join(", ")));
    QCOMPARE(unfinished, 21);
}

void TestTranslations::japanesePanel()
{
    QCoreApplication::installTranslator(&translator);
    Body body;
    FourPs &panel = *body.panel;
    QCOMPARE(body.windowTitle(), QString("korvane"));
    QCOMPARE(panel.EdgeE->text(), QString("8350"));
    QCOMPARE(panel.HgABoxes->text(), QString("41"));
    QCOMPARE(panel.ShowDAB->text(), QString::fromUtf8("グラフ表示"));
    QCOMPARE(panel.ePoints[0]->FileSelect->SelectB->text(), QString::fromUtf8("選択"));

    QTemporaryDir dir;
    const QString ref = dir.filePath("ref.dat");
    QVERIFY(SampleFiles::writeSpectrum(ref, [](double e) { return e > 8350 ? 1.5 : 0.5; }));
    for (AXafsFileSelect *select : {panel.RefFile1, panel.RefFile2, panel.TargetFile})
        static_cast<AFileSelect *>(select)->newFile(ref);
    const QStringList rows[] = {{"8313", "0.2", "0.2", "8.613"},
                                {"8381", "0.5", "0.5", "8.981"},
                                {"8390", "1.0", "0.6", "9.19"},
                                {"8404.5", "0.8", "0.8", "9.3045"}};
    for (int i = 0; i < 4; ++i) {
        panel.ePoints[i]->Energy->setText(rows[i][0]);
        panel.ePoints[i]->Mut1->setText(rows[i][1]);
        panel.ePoints[i]->Mut2->setText(rows[i][2]);
        panel.ePoints[i]->MutT->setText(rows[i][3]);
        panel.ePoints[i]->MutBlank->clear();
    }
    panel.TRSbyS->setChecked(true);
    panel.TypeTMKisExact->setChecked(true);
    QTest::mouseClick(panel.CalcTargetB, Qt::LeftButton);
    QCOMPARE(panel.CalcRes->text(), QString::fromUtf8("標準1の比率=0.25, 価数=2.75, t/ts=1"));

    panel.ePoints[4]->UseCB->setChecked(true);
    QTest::mouseClick(panel.CalcTargetB, Qt::LeftButton);
    QVERIFY(panel.Message->toPlainText().endsWith(
        QString::fromUtf8("データセットが5個選ばれています。4個選択して下さい。\n")));
    QCoreApplication::removeTranslator(&translator);
}

void TestTranslations::placeholdersAfterTranslation()
{
    QCoreApplication::installTranslator(&translator);
    QCOMPARE(QCoreApplication::translate("FourPs", "Number of selected data sets %1 is not %2.").arg(3).arg(4),
             QString::fromUtf8("データセットが3個選ばれています。4個選択して下さい。"));
    QCoreApplication::removeTranslator(&translator);
}

void TestTranslations::englishWithoutCatalogue()
{
    Body body;
    QCOMPARE(body.windowTitle(), QString("korvane"));
    QCOMPARE(body.panel->ShowDAB->text(), QString("Show Graphs"));
    // A fresh window posts nothing; its first refusal is in English.
    QCOMPARE(body.panel->Message->toPlainText(), QString());
    QTest::mouseClick(body.panel->CalcTargetB, Qt::LeftButton);
    QCOMPARE(body.panel->Message->toPlainText().split('\n').first(), QString("Ref File1 is not valid."));
}

void TestTranslations::japaneseFontIsInstalled()
{
    QVERIFY(!QFontDatabase().families(QFontDatabase::Japanese).isEmpty());
    QVERIFY(rendersWithoutBoxes(QString::fromUtf8("標準1の比率 価数 未知試料")));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
