/*
 * Checks by the last byte of a message whether errorBoxText appends a dot or leaves the text as it
 * is. The data method fills a table of messages and expected texts, and the test method runs once
 * for each row, comparing bytes rather than decoded characters.
 */
#include "common/error_text.h"

#include <QTest>

class TestErrorText : public QObject {
    Q_OBJECT
private slots:
    void finalDot_data();
    void finalDot();
};

void TestErrorText::finalDot_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("letter gets a dot") << QByteArray("Datei nicht gefunden") << QByteArray("Datei nicht gefunden.");
    QTest::newRow("digit gets a dot") << QByteArray("I/O-Fehler 131") << QByteArray("I/O-Fehler 131.");
    QTest::newRow("closing bracket stays")
            << QByteArray("Lesen nach Dateiende (EOF)") << QByteArray("Lesen nach Dateiende (EOF)");
    QTest::newRow("dot stays") << QByteArray("Fertig.") << QByteArray("Fertig.");
    // In ASCII the hyphen is 0x2D, the dot 0x2E and the slash 0x2F, so this row and the next pin
    // both sides of the boundary.
    QTest::newRow("slash is above dot") << QByteArray("a/") << QByteArray("a/.");
    QTest::newRow("hyphen is below dot") << QByteArray("a-") << QByteArray("a-");
    QTest::newRow("empty stays empty") << QByteArray() << QByteArray();
    // In UTF-8 the last byte of ö is 0xB6, negative in a signed char, so a signed comparison would
    // wrongly put it below the dot.
    QTest::newRow("umlaut byte counts as above") << QByteArray("erschöpft ö") << QByteArray("erschöpft ö.");
    QTest::newRow("high Windows-1252 byte") << QByteArray("x\xE9") << QByteArray("x\xE9.");
}

void TestErrorText::finalDot()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    const std::string text = talvino::errorBoxText(message.toStdString());
    QCOMPARE(QByteArray::fromStdString(text), expected);
}

QTEST_APPLESS_MAIN(TestErrorText)
#include "tst_error_text.moc"
