// The Windows-1252 table against the system's own conversion: ICU's
// windows-1252 on Linux, MultiByteToWideChar with code page 1252 on Windows.

#include "common/windows1252.h"

#include <QTest>

#ifdef _WIN32
#include <windows.h>
#else
#include <QStringDecoder>
#endif

namespace {

// The system's text for bytes, or an empty string where it has no
// Windows-1252 conversion.
QString systemDecode(const QByteArray &bytes)
{
#ifdef _WIN32
    // With no buffer the call only returns the number of UTF-16 units needed. The explicit byte
    // count lets NUL bytes convert like others and adds no terminator.
    const int size = MultiByteToWideChar(1252, 0, bytes.constData(), int(bytes.size()), nullptr, 0);
    QString text(size, QChar());
    MultiByteToWideChar(1252, 0, bytes.constData(), int(bytes.size()), reinterpret_cast<wchar_t *>(text.data()), size);
    return text;
#else
    QStringDecoder windows1252("windows-1252");
    // Without a converter the result is empty, which makes everyByteAsTheSystem skip instead of
    // fail.
    return windows1252.isValid() ? windows1252.decode(bytes) : QString();
#endif
}

QString tableDecode(const QByteArray &bytes)
{
    // The view carries its length, so a NUL byte does not end the input.
    return QString::fromStdU16String(
            talvino::windows1252ToUtf16(std::string_view(bytes.constData(), std::size_t(bytes.size()))));
}

} // namespace

class TestWindows1252 : public QObject {
    Q_OBJECT
private slots:
    void everyByteAsTheSystem();
    void knownBytes_data();
    void knownBytes();
};

void TestWindows1252::everyByteAsTheSystem()
{
    QByteArray all(256, '\0');
    for (int byte = 0; byte < 256; ++byte)
        all[byte] = char(byte);
    const QString system = systemDecode(all);
    if (system.isEmpty())
        QSKIP("needs the system's Windows-1252 conversion (Qt with ICU on Linux)");
    // One UTF-16 unit per byte is what lets the loop below use the byte value as index into the
    // system's text.
    QCOMPARE(system.size(), 256);
    for (int byte = 0; byte < 256; ++byte) {
        // The cast picks the overload for a single byte; the comparison after the loop runs the
        // same 256 bytes through the string overload.
        const char16_t own = talvino::windows1252ToUtf16(static_cast<unsigned char>(byte));
        QVERIFY2(own == system[byte].unicode(), qPrintable(QStringLiteral("byte %1: table U+%2, system U+%3")
                                                                   .arg(byte, 2, 16, QChar(u'0'))
                                                                   .arg(int(own), 4, 16, QChar(u'0'))
                                                                   .arg(system[byte].unicode(), 4, 16, QChar(u'0'))));
    }
    QCOMPARE(tableDecode(all), system);
}

void TestWindows1252::knownBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("euro, quotes, umlauts")
            << QByteArray("\x80 \x84x\x93 \xE4\xF6\xFC\xDF") << QString::fromUtf8("€ „x“ äöüß");
    // Each of these bytes is expected to keep its number as code point, so 0x81 gives U+0081.
    QTest::newRow("undefined bytes as C1 controls")
            << QByteArray("\x81\x8D\x8F\x90\x9D") << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
    // The explicit length 3 is needed on both sides, as otherwise the text would end after the
    // "a".
    QTest::newRow("NUL and CR stay") << QByteArray("a\0\r", 3) << QString::fromUtf16(u"a\0\r", 3);
    // 0xFF keeps its number as U+00FF, while 0x9F must be looked up and gives U+0178.
    QTest::newRow("last byte") << QByteArray("\xFF\x9F") << QString::fromUtf8("ÿŸ");
}

void TestWindows1252::knownBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(tableDecode(bytes), text);
}

QTEST_APPLESS_MAIN(TestWindows1252)
#include "tst_windows1252.moc"
