/*
 * Checks how error messages are worded for display: the closing dot, the cause set on lines below
 * the message, and the shortening of long paths. Qt Test runs each _data slot before the test slot
 * of the same name and calls that test once per row, so the column names and types must match the
 * QFETCH lines. Texts are kept as QByteArray, so comparisons are byte by byte.
 */
#include "common/error_text.h"

#include <QTest>

class TestErrorText : public QObject {
    Q_OBJECT
private slots:
    void finalDot_data();
    void finalDot();
    void causeOnTheLinesBelow_data();
    void causeOnTheLinesBelow();
    void longPathShownByItsEnds();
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
    // The rows expect a dot only when the last byte is greater than '.' (0x2E): '/' is 0x2F and
    // gets one, '-' is 0x2D and does not.
    QTest::newRow("slash is above dot") << QByteArray("a/") << QByteArray("a/.");
    QTest::newRow("hyphen is below dot") << QByteArray("a-") << QByteArray("a-");
    QTest::newRow("empty stays empty") << QByteArray() << QByteArray();
    QTest::newRow("umlaut byte counts as above") << QByteArray("erschöpft ö") << QByteArray("erschöpft ö.");
    // 0xE9 is negative where char is signed, so this row fails if bytes are compared without going
    // through unsigned char.
    QTest::newRow("high Windows-1252 byte") << QByteArray("x\xE9") << QByteArray("x\xE9.");
}

void TestErrorText::finalDot()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, expected);
    const std::string text = talvino::errorBoxText(message.toStdString());
    QCOMPARE(QByteArray::fromStdString(text), expected);
}

void TestErrorText::causeOnTheLinesBelow_data()
{
    QTest::addColumn<QByteArray>("message");
    QTest::addColumn<QByteArray>("cause");
    QTest::addColumn<QByteArray>("expected");
    // An empty cause must add no line break either.
    QTest::newRow("no cause: the message alone")
            << QByteArray("Stream-Write-Fehler") << QByteArray() << QByteArray("Stream-Write-Fehler.");
    QTest::newRow("each line its own dot") << QByteArray("Stream-Write-Fehler") << QByteArray("Zugriff verweigert")
                                           << QByteArray("Stream-Write-Fehler.\nZugriff verweigert.");
    // A line break inside the cause also ends a line, so "Systemfehler 5" gets its own dot.
    QTest::newRow("two lines of cause")
            << QByteArray("Stream-Write-Fehler") << QByteArray("Systemfehler 5\nDie neue Liste liegt jetzt in C:\\x")
            << QByteArray("Stream-Write-Fehler.\nSystemfehler 5.\nDie neue Liste liegt jetzt in C:\\x.");
    QTest::newRow("a bracket keeps its line without a dot")
            << QByteArray("I/O-Fehler 32") << QByteArray("(gesperrt)") << QByteArray("I/O-Fehler 32.\n(gesperrt)");
}

void TestErrorText::causeOnTheLinesBelow()
{
    QFETCH(QByteArray, message);
    QFETCH(QByteArray, cause);
    QFETCH(QByteArray, expected);
    QCOMPARE(QByteArray::fromStdString(talvino::failureText(message.toStdString(), cause.toStdString())), expected);
}

void TestErrorText::longPathShownByItsEnds()
{
    // As long as a message may show it: whole.
    const std::string whole = "/" + std::string(talvino::LongPathShown - 1, 'a');
    QCOMPARE(talvino::pathInMessage(whole), whole);
    // Far longer, of two-byte letters: shortened, cut only between letters.
    std::string deep;
    // Each pass adds 10 bytes in UTF-8, so the path ends up at 30010 bytes with the file name.
    while (deep.size() < 30000)
        deep += "/\u00e4\u00f6rdner";
    deep += "/liste.csv";
    const QByteArray shown = QByteArray::fromStdString(talvino::pathInMessage(deep));
    QVERIFY2(shown.size() < 500, shown.constData());
    QVERIFY(shown.endsWith("/liste.csv"));
    QVERIFY(shown.startsWith("/\u00e4\u00f6rdner"));
    QCOMPARE(shown.count("\u2026"), 1);
    // Decoding replaces a broken UTF-8 sequence with U+FFFD, so a split letter would not come back
    // as the same bytes.
    QVERIFY2(QString::fromUtf8(shown).toUtf8() == shown, "no letter is cut in two");
}

QTEST_APPLESS_MAIN(TestErrorText)
#include "tst_error_text.moc"
