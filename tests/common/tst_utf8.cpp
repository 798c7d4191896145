// The UTF-8 reading of names that may not be UTF-8: well-formed sequences
// decoded, every other byte one U+FFFD.

#include "common/utf8.h"

#include <QTest>

namespace {

// The text starts out filled, so a conversion that appends to it, or leaves it alone for empty
// input, fails the comparison. The view gets its size explicitly, so a NUL among the bytes does
// not end it.
QString decoded(const QByteArray &bytes, std::u16string text = u"old text")
{
    talvino::utf8ToUtf16(std::string_view(bytes.constData(), std::size_t(bytes.size())), text);
    return QString::fromStdU16String(text);
}

QString replacements(int count)
{
    return QString(count, QChar(u'\uFFFD'));
}

} // namespace

// Checks the conversion from two sides: a table of chosen sequences, mostly malformed ones and the
// limits next to them, then a pass over every scalar value. Both go through decoded(); the pass
// also steps through the bytes with utf8SequenceAt, which tells where a wrong length arises.
class TestUtf8 : public QObject {
    Q_OBJECT
private slots:
    void toUtf16_data();
    void toUtf16();
    void everyCodePoint();
};

void TestUtf8::toUtf16_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QByteArray() << QString();
    // The length 3 is given on both sides because the literals would otherwise end at the NUL.
    QTest::newRow("ASCII with NUL") << QByteArray("a\0z", 3) << QString::fromUtf16(u"a\0z", 3);
    QTest::newRow("two, three and four bytes")
            << QByteArray("\xC3\xA4\xE2\x82\xAC\xF0\x9F\x98\x80") << QString::fromUtf16(u"\u00E4\u20AC\U0001F600");
    QTest::newRow("smallest of each length")
            << QByteArray("\xC2\x80\xE0\xA0\x80\xF0\x90\x80\x80") << QString::fromUtf16(u"\u0080\u0800\U00010000");
    QTest::newRow("largest code point U+10FFFF") << QByteArray("\xF4\x8F\xBF\xBF") << QString::fromUtf16(u"\U0010FFFF");
    // After F4 the second byte may be at most 8F, so 90 already makes the lead byte invalid, and
    // the three bytes after it stand alone: four in all.
    QTest::newRow("one past it, U+110000") << QByteArray("\xF4\x90\x80\x80") << replacements(4);
    QTest::newRow("F5 to FF start nothing") << QByteArray("\xF5\x80\x80\x80\xFE\xFF") << replacements(6);
    // C0 AF would carry 0x2F and C1 BF 0x7F, which both fit in one byte.
    QTest::newRow("overlong two bytes") << QByteArray("\xC0\xAF\xC1\xBF") << replacements(4);
    QTest::newRow("overlong three bytes") << QByteArray("\xE0\x80\xAF\xE0\x9F\xBF") << replacements(6);
    QTest::newRow("overlong four bytes") << QByteArray("\xF0\x8F\xBF\xBF") << replacements(4);
    // These would be U+D800 and U+DFFF, the first and last surrogate.
    QTest::newRow("surrogates") << QByteArray("\xED\xA0\x80\xED\xBF\xBF") << replacements(6);
    QTest::newRow("around the surrogates")
            << QByteArray("\xED\x9F\xBF\xEE\x80\x80") << QString::fromUtf16(u"\uD7FF\uE000");
    // The literal is split because "b" is a hex digit and would be read as part of the escape
    // \xBF.
    QTest::newRow("lone continuation bytes") << QByteArray("a\x80\xBF"
                                                           "b")
                                             << QString::fromUtf16(u"a\uFFFD\uFFFDb");
    // A cut sequence is not one U+FFFD: each of its bytes is one.
    QTest::newRow("cut at the end") << QByteArray("x\xF0\x9F\x98") << QString::fromUtf16(u"x\uFFFD\uFFFD\uFFFD");
    QTest::newRow("cut by a letter") << QByteArray("\xE2\x82"
                                                   "x\xC3")
                                     << QString::fromUtf16(u"\uFFFD\uFFFDx\uFFFD");
    // C3 cannot continue E2, so E2 alone is replaced and reading resumes at C3, which forms U+00E4
    // with A4. Skipping C3 as well would lose that letter.
    QTest::newRow("cut by another lead byte") << QByteArray("\xE2\xC3\xA4") << QString::fromUtf16(u"\uFFFD\u00E4");
    // Latin-1 names, as the name order reads them: the letters after a bad
    // byte stay what they are ("\xC4rger" is U+FFFD and "rger").
    QTest::newRow("Latin-1 word") << QByteArray("\xC4rger") << QString::fromUtf16(u"\uFFFDrger");
    QTest::newRow("Latin-1 letters side by side")
            << QByteArray("\xE9t\xE9\xE9\xE0") << QString::fromUtf16(u"\uFFFDt\uFFFD\uFFFD\uFFFD");
}

void TestUtf8::toUtf16()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QCOMPARE(decoded(bytes), text);
}

void TestUtf8::everyCodePoint()
{
    // Every scalar value, written as UTF-8 by Qt, reads back whole, each
    // with its own length.
    QString all;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        // Surrogates have no UTF-8 form, so both loops must leave out the same range to stay in
        // step.
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        // Not QString::fromUcs4, which takes U+FEFF for a byte order mark.
        if (QChar::requiresSurrogates(code)) {
            all += QChar(QChar::highSurrogate(code));
            all += QChar(QChar::lowSurrogate(code));
        } else {
            all += QChar(char16_t(code));
        }
    }
    const QByteArray bytes = all.toUtf8();
    QCOMPARE(decoded(bytes), all);

    const std::string_view view(bytes.constData(), std::size_t(bytes.size()));
    std::size_t i = 0;
    for (char32_t code = 0; code <= 0x10FFFF; ++code) {
        if (code >= 0xD800 && code <= 0xDFFF)
            continue;
        const talvino::Utf8Sequence sequence = talvino::utf8SequenceAt(view, i);
        // For example U+20AC lies between 0x800 and 0x10000 and takes three bytes.
        const std::size_t length = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (sequence.code != code || sequence.length != length)
            QFAIL(qPrintable(QStringLiteral("U+%1 read as U+%2, %3 bytes")
                                     .arg(uint(code), 4, 16, QChar(u'0'))
                                     .arg(uint(sequence.code), 4, 16, QChar(u'0'))
                                     .arg(sequence.length)));
        i += length;
    }
    // The lengths must use up the bytes exactly, with nothing left over.
    QCOMPARE(i, view.size());
}

QTEST_APPLESS_MAIN(TestUtf8)
#include "tst_utf8.moc"
