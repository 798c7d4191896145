#include "common/io_error.h"
#include "listfile/rows/make_list.h"

#include "fixtures.h"

#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <string>
#include <vector>

class TestListReaders : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void everyRunEnds_data();
    void everyRunEnds();

private:
    QTemporaryDir dir_;
    std::string folder_;
    std::vector<std::string> names_; // every file
    std::vector<std::string> tagged_; // those with a tag
    std::vector<std::size_t> shortFiles_; // the rows in names_ of the others
    QByteArray expected_;
};

namespace {

constexpr int FileCount = 1000;
// The runs stop at whichever comes first.
constexpr int MaxRuns = 300;
constexpr auto Budget = std::chrono::seconds(4);

} // namespace

void TestListReaders::initTestCase()
{
    QVERIFY(dir_.isValid());
    folder_ = fixtures::pathBytes(dir_.path()).toStdString();
    expected_ = fixtures::headerLine;
    for (int i = 0; i < FileCount; ++i) {
        const QByteArray name = QByteArray::number(i).rightJustified(4, '0') + ".mp3";
        const fixtures::Tag tag{"Lied " + QByteArray::number(i),   "Gruppe", "",
                                QByteArray::number(1950 + i % 50), "",       ' '};
        const QString path = dir_.filePath(QString::fromLatin1(name));
        names_.push_back(name.toStdString());
        // Every 97th file is too short for a tag, for the runs that go on
        // past unreadable files.
        if (i % 97 == 13) {
            QVERIFY(fixtures::writeFile(path, QByteArray(20, 'k')));
            shortFiles_.push_back(std::size_t(i));
            continue;
        }
        QVERIFY(fixtures::writeMp3(path, tag));
        tagged_.push_back(names_.back());
        expected_ += tag.line() + "\r\n";
    }
}

void TestListReaders::everyRunEnds_data()
{
    QTest::addColumn<bool>("goOn");
    QTest::newRow("the files with a tag") << false;
    QTest::newRow("unreadable files gone past") << true;
}

// The rows go from the reading threads to the one that takes them in list
// order; a wakeup lost on the way leaves that thread waiting for good (the
// test's time-out then ends it). Each run has its own timing, so a thousand
// files are read many times over, with many readers and with few; every
// other run lets the readers run only a few rows ahead of the row taken
// next, so that they wait for room and are woken all the time.
void TestListReaders::everyRunEnds()
{
    QFETCH(bool, goOn);
    const auto start = std::chrono::steady_clock::now();
    int runs = 0;
    for (; runs < MaxRuns && std::chrono::steady_clock::now() - start < Budget; ++runs) {
        const std::size_t readers = runs % 3 == 2 ? 3 : 32;
        talvino::ListRequest request;
        request.readers = readers;
        request.aheadRows = runs % 2 == 0 ? 4 : 0;
        if (!goOn) {
            const talvino::MadeList made = talvino::makeList(talvino::ListSource(folder_, tagged_), request);
            QCOMPARE(QByteArray::fromStdString(made.bytes), expected_);
            continue;
        }
        std::size_t done = 0;
        bool inOrder = true;
        std::vector<std::size_t> skipped;
        request.unreadable = talvino::UnreadableFile::leaveOut;
        request.progress = [&](std::size_t row) {
            inOrder = inOrder && row == done;
            ++done;
        };
        request.leftOut = [&](std::size_t row, const std::string &, const talvino::EInOutError &) {
            skipped.push_back(row);
        };
        const talvino::MadeList made = talvino::makeList(talvino::ListSource(folder_, names_), request);
        QVERIFY(inOrder);
        QCOMPARE(done, names_.size());
        QCOMPARE(skipped, shortFiles_);
        QCOMPARE(made.rows, names_.size() - shortFiles_.size());
        QCOMPARE(QByteArray::fromStdString(made.bytes), expected_);
    }
    qInfo("%d runs", runs);
}

QTEST_GUILESS_MAIN(TestListReaders)
#include "tst_list_readers.moc"
