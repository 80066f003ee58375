/*
 * Checks that FlaggedField::show marks a QLineEdit holding a flagged result by prefixing the
 * flags' names, tinting its base colour and listing reasons in the tooltip, then restores the
 * plain look when shown with no flags. The data rows run the same check in English and with the
 * Japanese translator installed, supplying each language's expected heading and reason text.
 */
#include <QtTest>

#include <QLineEdit>
#include <QTranslator>

#include "flaggedfield.h"
#include "trustflags.h"

// A flagged result is shown as such in both languages: tinted, headed by the flags' names,
// its reasons in the tooltip; the next result without flags is plain again.
class TestFlaggedField : public QObject
{
    Q_OBJECT

private slots:
    void flaggedThenPlain_data();
    void flaggedThenPlain();
};

void TestFlaggedField::flaggedThenPlain_data()
{
    QTest::addColumn<bool>("japanese");
    QTest::addColumn<QString>("head");
    QTest::addColumn<QString>("reason");
    QTest::newRow("English") << false << "[flagged: a_outside;valence_outside] "
                             << "lies outside [0, 1]";
    QTest::newRow("Japanese") << true << QString::fromUtf8("[フラグ: a_outside;valence_outside] ")
                              << QString::fromUtf8("は [0, 1] から");
}

void TestFlaggedField::flaggedThenPlain()
{
    QFETCH(bool, japanese);
    QFETCH(QString, head);
    QFETCH(QString, reason);
    QTranslator translator;
    if (japanese) {
        // Installed before FlaggedField::show runs so the heading and reasons come out in
        // Japanese.
        QVERIFY(translator.load(":zendrel_ja_JP"));
        QCoreApplication::installTranslator(&translator);
    }
    QWidget parent;
    QLineEdit field(&parent);
    // The untinted colour is kept to prove the tint appears and later goes away.
    const QColor plain = field.palette().color(QPalette::Base);
    TrustFlags flags;
    // These inputs raise both a_outside and valence_outside, in the order the expected heading
    // lists them.
    flags.checkFraction(2.14711, 0.00844397, 0.852893, 2, 3);
    field.setText("a = 2.14711, Valence = 0.852893, t/ts = 1");
    FlaggedField::show(&field, flags);
    QCOMPARE(field.text(), head + "a = 2.14711, Valence = 0.852893, t/ts = 1");
    QVERIFY(field.palette().color(QPalette::Base) != plain);
    QVERIFY2(field.toolTip().contains(reason), qPrintable(field.toolTip()));
    QVERIFY(field.toolTip().contains("valence_outside: "));

    field.setText("a = 0.4, Valence = 2.6, t/ts = 0.8");
    // An empty flag set must drop the tint left by the previous call and leave the new,
    // heading-free text unchanged.
    FlaggedField::show(&field, {});
    QCOMPARE(field.text(), QString("a = 0.4, Valence = 2.6, t/ts = 0.8"));
    QCOMPARE(field.palette().color(QPalette::Base), plain);
    QCoreApplication::removeTranslator(&translator);
}

QTEST_MAIN(TestFlaggedField)
#include "tst_flaggedfield.moc"
