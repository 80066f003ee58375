/*
 * Checks the Japanese catalogue and its glossary against the program and the running windows.
 * Helpers parse the catalogue's XML with QXmlStreamReader into (context, source) sets or Message
 * records, and parse the glossary's text lines into terms and kept texts. The untranslated and
 * glossaryFaults helpers turn these into fault lists in words, which the slots print on failure.
 * The translator is loaded once in initTestCase, and each slot that needs Japanese installs it and
 * removes it again. checksFindTheirFaults writes small catalogues and a glossary to a temporary
 * directory to show that both checks report each planted fault.
 */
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
    // When the file cannot be opened, the set is empty and *unfinished is left as the caller set
    // it.
    if (!file.open(QIODevice::ReadOnly))
        return entries;
    QXmlStreamReader xml(&file);
    QString context, source;
    // Each entry takes its context from the last <name> element read, which is the enclosing
    // context's name.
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
            // An entry is recorded at its <translation> element, since a message's source comes
            // before it. Duplicate pairs collapse in the set, but each unfinished duplicate is
            // still counted.
            if (xml.attributes().value("type") == QLatin1String("unfinished"))
                ++open;
            entries.insert({context, source});
        }
    }
    if (unfinished)
        *unfinished = open;
    return entries;
}

struct Message
{
    QString context, source, translation;
    bool finished = false;
};

// Unlike readCatalogue, keeps every message in file order, duplicates included, with its
// translation text and state.
QVector<Message> readMessages(const QString &path)
{
    QVector<Message> messages;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message m;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QLatin1String("source")) {
            // A new source starts a fresh Message, so no translation carries over from the
            // previous one.
            m = Message{context, xml.readElementText(), QString(), false};
        } else if (xml.name() == QLatin1String("translation")) {
            // Any type other than "unfinished", including no type at all, counts as finished.
            m.finished = xml.attributes().value("type") != QLatin1String("unfinished");
            // A plural's forms are read as one text.
            m.translation = xml.readElementText(QXmlStreamReader::IncludeChildElements).trimmed();
            messages.append(m);
        }
    }
    return messages;
}

// The glossary beside the catalogue: each term's one form and the forms it must not take,
// and the texts shown as they are.
struct Glossary
{
    // idea is the English text, form the one translation allowed, avoided the forms ruled out.
    // idea is not trimmed.
    struct Term
    {
        QString idea, form;
        QStringList avoided;
    };
    QVector<Term> terms;
    // Trimmed source texts that may stay as they are. untranslated compares them with the trimmed
    // source.
    QSet<QString> kept;
};

Glossary readGlossary(const QString &path)
{
    Glossary g;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return g;
    const QStringList lines = QString::fromUtf8(file.readAll()).split('\n');
    for (const QString &line : lines) {
        if (line.startsWith("keep: ")) {
            g.kept.insert(line.mid(6).trimmed());
        } else if (line.startsWith("term: ")) {
            const QString rest = line.mid(6);
            // Traced on "Ref 1 = 標準1 ; not: 参照1, 参照試料1": equals is 5 and nots is 11. That gives
            // idea "Ref 1", form mid(8, 3) = "標準1", and avoided "参照1" and "参照試料1". Lines of any
            // other shape, such as "#" comments, are ignored.
            const int equals = rest.lastIndexOf(" = ");
            const int nots = rest.indexOf(" ; not: ");
            // Skips the line when " = " is missing, when " ; not: " is missing (nots is -1), or
            // when " ; not: " comes before " = ".
            if (equals < 0 || nots < equals)
                continue;
            Glossary::Term t{rest.left(equals), rest.mid(equals + 3, nots - equals - 3).trimmed(), {}};
            for (const QString &form : rest.mid(nots + 8).split(','))
                t.avoided << form.trimmed();
            g.terms.append(t);
        }
    }
    return g;
}

// Tested one UTF-16 unit at a time. Sources such as "8350" or "41" have no letters and need no
// translation.
bool hasLetters(const QString &text)
{
    for (const QChar c : text)
        if (c.isLetter())
            return true;
    return false;
}

// The entries of a catalogue whose text would show in English: no translation, or a copy
// of the English (a symbol in its place, "μt" for "mut", is a translation), where the source has words and the glossary
// does not keep it as it is.
QStringList untranslated(const QVector<Message> &messages, const Glossary &glossary)
{
    QStringList found;
    for (const Message &m : messages) {
        // Example: "8350" is skipped for having no letters, and "P/D" is skipped when the glossary
        // keeps it, even if unfinished.
        if (!hasLetters(m.source) || glossary.kept.contains(m.source.trimmed()))
            continue;
        // Flags an unfinished message, an empty translation, or one equal to the trimmed source,
        // such as "To" translated as "To".
        if (!m.finished || m.translation.isEmpty() || m.translation == m.source.trimmed())
            found << m.context + ": \"" + m.source + "\"";
    }
    return found;
}

// The glossary's faults in a catalogue: a term in a form the glossary rules out, or a
// term's form found nowhere (the glossary has gone stale).
QStringList glossaryFaults(const QVector<Message> &messages, const Glossary &glossary)
{
    QStringList found;
    for (const Glossary::Term &t : glossary.terms) {
        bool used = false;
        for (const Message &m : messages) {
            // The form is matched as a substring of any translation in the whole catalogue, not
            // only where the idea's source appears.
            used = used || m.translation.contains(t.form);
            for (const QString &avoided : t.avoided)
                if (!avoided.isEmpty() && m.translation.contains(avoided))
                    found
                        << QString("%1 as %2 (not %3) in %4: \"%5\"").arg(t.idea, avoided, t.form, m.context, m.source);
        }
        if (!used)
            found << QString("%1: %2 is used nowhere").arg(t.idea, t.form);
    }
    return found;
}

const QString kCatalogue = QString(ZENDREL_SOURCE_DIR) + "/translations/zendrel_ja_JP.ts";
const QString kGlossary = QString(ZENDREL_SOURCE_DIR) + "/translations/glossary_ja_JP.txt";

// Every glyph of the text exists in some installed font: Japanese shows as characters, not boxes.
bool rendersWithoutBoxes(const QString &text)
{
    // Lays the text out in the default application font, so font fallback applies. Glyph index 0
    // is the font's missing-glyph box, left only when no installed font has the character.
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
    void everyVisibleTextIsTranslated();
    void oneTermPerIdea();
    void checksFindTheirFaults_data();
    void checksFindTheirFaults();

private:
    // Loaded once. Slots install it only while they need Japanese, so englishWithoutCatalogue sees
    // the untranslated texts.
    QTranslator translator;
};

void TestTranslations::initTestCase()
{
    // Loads the compiled catalogue from the application's resources. QTranslator tries the ".qm"
    // suffix.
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
    // -no-obsolete leaves out texts no longer in the sources, and "-locations none" keeps source
    // references out of the scan. Only the directories listed are scanned.
    lupdate.start(ZENDREL_LUPDATE,
                  {"-no-obsolete", "-locations", "none", "core", "app", "input", "analysis", "plot", "-ts", scanned});
    // Waits up to two minutes, so a hung lupdate fails the test instead of blocking it.
    QVERIFY(lupdate.waitForFinished(120000));
    QCOMPARE(lupdate.exitCode(), 0);
    const QSet<Entry> program = readCatalogue(scanned);
    int unfinished = 0;
    const QSet<Entry> catalogue =
        readCatalogue(QString(ZENDREL_SOURCE_DIR) + "/translations/zendrel_ja_JP.ts", &unfinished);
    QVERIFY(!program.isEmpty());
    QStringList missing, stale;
    // The set differences run both ways: texts with no entry, and entries with no text.
    for (const Entry &e : program - catalogue)
        missing << e.first + ": \"" + e.second + "\"";
    for (const Entry &e : catalogue - program)
        stale << e.first + ": \"" + e.second + "\"";
    QVERIFY2(missing.isEmpty(), qPrintable("texts without an entry: " + missing.join(", ")));
    QVERIFY2(stale.isEmpty(), qPrintable("entries matching no text: " + stale.join(", ")));
    // The count of unfinished entries is pinned, so finishing or adding one changes it and fails
    // until the number is updated.
    QCOMPARE(unfinished, 21);
}

void TestTranslations::japanesePanel()
{
    // Installed before the window is built, so the texts set while it is constructed come out in
    // Japanese.
    QCoreApplication::installTranslator(&translator);
    Body body;
    FourPs &panel = *body.panel;
    // The window title and the numeric fields are the same in both languages.
    QCOMPARE(body.windowTitle(), QString("korvane"));
    QCOMPARE(panel.EdgeE->text(), QString("8350"));
    QCOMPARE(panel.HgABoxes->text(), QString("41"));
    QCOMPARE(panel.ShowDAB->text(), QString::fromUtf8("グラフ表示"));
    QCOMPARE(panel.ePoints[0]->FileSelect->SelectB->text(), QString::fromUtf8("選択"));

    QTemporaryDir dir;
    const QString ref = dir.filePath("ref.dat");
    // A step spectrum, 0.5 below 8350 eV and 1.5 above. The same file serves as both references
    // and the target.
    QVERIFY(SampleFiles::writeSpectrum(ref, [](double e) { return e > 8350 ? 1.5 : 0.5; }));
    for (AXafsFileSelect *select : {panel.RefFile1, panel.RefFile2, panel.TargetFile})
        static_cast<AFileSelect *>(select)->newFile(ref);
    // Each row gives energy, Mut1, Mut2 and MutT for one of the four points. The blank column is
    // cleared.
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

    // Checking a fifth point makes five selected, which yields the message with %1 = 5 and %2 = 4.
    panel.ePoints[4]->UseCB->setChecked(true);
    QTest::mouseClick(panel.CalcTargetB, Qt::LeftButton);
    QVERIFY(panel.Message->toPlainText().endsWith(
        QString::fromUtf8("データセットが5個選ばれています。4個選択して下さい。\n")));
    QCoreApplication::removeTranslator(&translator);
}

void TestTranslations::placeholdersAfterTranslation()
{
    QCoreApplication::installTranslator(&translator);
    // The placeholders are filled after translation, so they must survive in the Japanese text in
    // the right places.
    QCOMPARE(QCoreApplication::translate("FourPs", "Number of selected data sets %1 is not %2.").arg(3).arg(4),
             QString::fromUtf8("データセットが3個選ばれています。4個選択して下さい。"));
    QCoreApplication::removeTranslator(&translator);
}

void TestTranslations::englishWithoutCatalogue()
{
    Body body;
    QCOMPARE(body.windowTitle(), QString("korvane"));
    // No translator is installed here, so the source texts show.
    QCOMPARE(body.panel->ShowDAB->text(), QString("Show Graphs"));
    // A fresh window posts nothing; its first refusal is in English.
    QCOMPARE(body.panel->Message->toPlainText(), QString());
    QTest::mouseClick(body.panel->CalcTargetB, Qt::LeftButton);
    QCOMPARE(body.panel->Message->toPlainText().split('\n').first(),
             QString("Ref 1 has no spectrum: choose its file with \"Sel.\" in the Ref 1 row."));
}

void TestTranslations::japaneseFontIsInstalled()
{
    // At least one installed family must support the Japanese writing system, and typical panel
    // text must find glyphs.
    QVERIFY(!QFontDatabase().families(QFontDatabase::Japanese).isEmpty());
    QVERIFY(rendersWithoutBoxes(QString::fromUtf8("標準1の比率 価数 未知試料")));
}

void TestTranslations::everyVisibleTextIsTranslated()
{
    const QVector<Message> messages = readMessages(kCatalogue);
    // An empty or unreadable catalogue would let the check pass with nothing checked.
    QVERIFY(!messages.isEmpty());
    const Glossary glossary = readGlossary(kGlossary);
    // readGlossary returns an empty Glossary when the file cannot be opened, so an empty kept set
    // catches a missing glossary.
    QVERIFY(!glossary.kept.isEmpty());
    const QStringList missing = untranslated(messages, glossary);
    QVERIFY2(missing.isEmpty(), qPrintable("shown in English in Japanese: " + missing.join(", ")));
}

void TestTranslations::oneTermPerIdea()
{
    const Glossary glossary = readGlossary(kGlossary);
    // At least ten terms, so a missing or truncated glossary fails instead of passing vacuously.
    QVERIFY(glossary.terms.size() >= 10);
    const QStringList faults = glossaryFaults(readMessages(kCatalogue), glossary);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join("\n")));
}

// A small catalogue with one fault each, checked against a small glossary: the checks above
// really fail on what they are for.
void TestTranslations::checksFindTheirFaults_data()
{
    QTest::addColumn<QByteArray>("messages"); // <message> entries of the context "FourPs"
    QTest::addColumn<QString>("untranslatedFault");
    QTest::addColumn<QString>("glossaryFault");
    // Free of faults: "Ref 1" uses the glossary's form, "P/D" is kept, and "8350" has no letters.
    const QByteArray good = "<message><source>Ref 1</source><translation>標準1</translation></message>"
                            "<message><source>P/D</source><translation type=\"unfinished\"></translation></message>"
                            "<message><source>8350</source><translation type=\"unfinished\"></translation></message>";
    QTest::newRow("all well") << good << QString() << QString();
    QTest::newRow("no translation")
        << good + "<message><source>From</source><translation type=\"unfinished\"></translation></message>"
        << "FourPs: \"From\"" << QString();
    QTest::newRow("English copied") << good + "<message><source>To</source><translation>To</translation></message>"
                                    << "FourPs: \"To\"" << QString();
    QTest::newRow("a term in two forms")
        << good + "<message><source>Ref.1</source><translation>参照1</translation></message>" << QString()
        << "Ref 1 as 参照1 (not 標準1) in FourPs: \"Ref.1\"";
    // Without the good messages, 標準1 appears nowhere. 基準1 is not among the avoided forms, so only
    // the used-nowhere fault is expected.
    QTest::newRow("a term used nowhere")
        << QByteArray("<message><source>Ref.1</source><translation>基準1</translation></message>") << QString()
        << "Ref 1: 標準1 is used nowhere";
}

void TestTranslations::checksFindTheirFaults()
{
    QFETCH(QByteArray, messages);
    QFETCH(QString, untranslatedFault);
    QFETCH(QString, glossaryFault);
    QTemporaryDir dir;
    QFile ts(dir.filePath("small.ts"));
    QVERIFY(ts.open(QIODevice::WriteOnly));
    // Wraps the row's messages in one context named FourPs, which is the context the expected
    // faults name.
    ts.write("<?xml version=\"1.0\" encoding=\"utf-8\"?><TS version=\"2.1\" language=\"ja_JP\"><context>"
             "<name>FourPs</name>" +
             messages + "</context></TS>");
    ts.close();
    QFile glossaryFile(dir.filePath("glossary.txt"));
    QVERIFY(glossaryFile.open(QIODevice::WriteOnly));
    // The "#" line shows that readGlossary ignores lines that are neither terms nor kept texts.
    glossaryFile.write("# a term and a kept text\nterm: Ref 1 = 標準1 ; not: 参照1, 参照試料1\nkeep: P/D\n");
    glossaryFile.close();
    const QVector<Message> read = readMessages(ts.fileName());
    QVERIFY(!read.isEmpty());
    const Glossary glossary = readGlossary(glossaryFile.fileName());
    const QStringList missing = untranslated(read, glossary);
    // Compared as whole lists, so an unexpected extra fault fails as surely as a missed one.
    QCOMPARE(missing, untranslatedFault.isEmpty() ? QStringList() : QStringList{untranslatedFault});
    const QStringList faults = glossaryFaults(read, glossary);
    QCOMPARE(faults, glossaryFault.isEmpty() ? QStringList() : QStringList{glossaryFault});
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"
