/*
 * Checks how raw bytes become message box text: decoded as Windows-1252, with NULs dropped and
 * ampersands and markup left as they are.
 */
#include "ui/message_boxes.h"

#include <QTest>

class TestMessageBoxes : public QObject {
    Q_OBJECT
private slots:
    void boxText_data();
    void boxText();
};

void TestMessageBoxes::boxText_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("Windows-1252") << QByteArray("\x80 \xE4\xF6\xFC\xDF \x84x\x93") << QString::fromUtf8("€ äöüß „x“");
    // The length 9 is given because the text would otherwise end at the first NUL, as "Ti"; three
    // NULs go and six characters remain.
    QTest::newRow("NUL shows as nothing") << QByteArray("Ti\0tel\0\0\r", 9) << QStringLiteral("Titel\r");
    QTest::newRow("ampersand and markup stay") << QByteArray("A & B <b>x</b>") << QStringLiteral("A & B <b>x</b>");
}

void TestMessageBoxes::boxText()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    QCOMPARE(talvino::boxTextFromBytes(std::string_view(bytes.constData(), std::size_t(bytes.size()))), shown);
}

QTEST_MAIN(TestMessageBoxes)
#include "tst_message_boxes.moc"
