/*
 * Checks the text made from a tag record: five labelled lines, each ended by a carriage return.
 * One test cuts a padded block into a record first, the other starts from an empty record.
 */
#include "tag/info_text.h"
#include "tag/tag_block.h"

#include "fixture_tag.h"

#include <QTest>

class TestInfoText : public QObject {
    Q_OBJECT
private slots:
    void composesFiveLines();
    void emptyRecordHasLabelsOnly();
};

void TestInfoText::composesFiveLines()
{
    // The ampersand and angle brackets must come through unescaped.
    const fixtures::Tag tag{"Titel", "Wer", "Album & Co <b>", "1970", "Kommentar", '\0'};
    talvino::TagBlock block;
    const QByteArray bytes = tag.block();
    std::copy(bytes.begin(), bytes.end(), block.begin());

    const std::string text = talvino::composeInfoText(talvino::cutFields(block));

    const QByteArray expected = "Titel: " + fixtures::field("Titel", 30, '\0')
                                + "\rInterpret: " + fixtures::field("Wer", 30, '\0')
                                + "\rAlbum: " + fixtures::field("Album & Co <b>", 30, '\0')
                                + "\rJahr: 1970\rKommentar: " + fixtures::field("Kommentar", 30, '\0') + "\r";
    // Labels take 42 bytes, carriage returns 5 and fields 4 * 30 + 4 = 124: padding NULs count
    // too.
    QCOMPARE(int(text.size()), 171);
    QCOMPARE(QByteArray::fromStdString(text), expected);
}

void TestInfoText::emptyRecordHasLabelsOnly()
{
    // Fields of a fresh record are empty, not padded.
    const std::string text = talvino::composeInfoText(talvino::TIdentDaten{});
    QCOMPARE(QByteArray::fromStdString(text), QByteArray("Titel: \rInterpret: \rAlbum: \rJahr: \rKommentar: \r"));
}

QTEST_APPLESS_MAIN(TestInfoText)
#include "tst_info_text.moc"
