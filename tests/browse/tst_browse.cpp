#include "browse/folder_path.h"
#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "tag/io_error.h"

#include "fixtures.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

std::vector<std::string> toNames(const QByteArrayList &list)
{
    std::vector<std::string> names;
    for (const QByteArray &name : list)
        names.push_back(name.toStdString());
    return names;
}

QByteArrayList toList(const std::vector<std::string> &names)
{
    QByteArrayList list;
    for (const std::string &name : names)
        list << QByteArray::fromStdString(name);
    return list;
}

QByteArrayList sorted(QByteArrayList list)
{
    std::sort(list.begin(), list.end());
    return list;
}

// Sets LC_ALL for one test and restores it afterwards.
class CollationLocale {
public:
    explicit CollationLocale(const QByteArray &value) : old_(qgetenv("LC_ALL")), had_(qEnvironmentVariableIsSet("LC_ALL"))
    {
        qputenv("LC_ALL", value);
    }
    ~CollationLocale()
    {
        if (had_)
            qputenv("LC_ALL", old_);
        else
            qunsetenv("LC_ALL");
    }

private:
    QByteArray old_;
    bool had_;
};

} // namespace

class TestBrowse : public QObject {
    Q_OBJECT
private slots:
    void listsOnlyVisibleRegularMp3Files();
    void listsSubfolders();
    void unreadableFolderGivesNoNames();
    void order_data();
    void order();
    void orderIsStableForCaseTwins();
    void joinPath_data();
    void joinPath();
    void changeDirectoryFailures_data();
    void changeDirectoryFailures();
};

void TestBrowse::listsOnlyVisibleRegularMp3Files()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray root = QFile::encodeName(dir.path()) + '/';
    const QByteArrayList files{"a.mp3", "LIED.MP3", "Mixed.Mp3", "latin\xE9.mp3", ".hidden.mp3", "song.mp3.txt", "mp3", "x.wav", "noext"};
    for (const QByteArray &name : files)
        QVERIFY2(fixtures::writeFile(root + name, "data"), name.constData());
    QVERIFY(QDir().mkdir(QFile::decodeName(root + "folder.mp3")));
    QCOMPARE(::symlink("a.mp3", (root + "link.mp3").constData()), 0);
    QCOMPARE(::symlink("missing", (root + "dangling.mp3").constData()), 0);
    QCOMPARE(::symlink("folder.mp3", (root + "dirlink.mp3").constData()), 0);
    QCOMPARE(::mkfifo((root + "pipe.mp3").constData(), 0644), 0);

    const QByteArrayList listed = sorted(toList(talvino::ListMp3Files(dir.path().toStdString())));
    QCOMPARE(listed, sorted({"a.mp3", "LIED.MP3", "Mixed.Mp3", "latin\xE9.mp3", "link.mp3"}));
}

void TestBrowse::listsSubfolders()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QDir d(dir.path());
    QVERIFY(d.mkdir("Musik") && d.mkdir(".versteckt") && d.mkdir("b"));
    QVERIFY(fixtures::writeFile(d.filePath("datei"), "x"));
    QCOMPARE(::symlink("Musik", QFile::encodeName(d.filePath("verweis")).constData()), 0);

    QVERIFY(fixtures::writeFile(d.filePath("lied.mp3"), "x"));
    const talvino::TFolderEntries entries = talvino::ReadFolder(dir.path().toStdString());
    QCOMPARE(sorted(toList(entries.subfolders)), sorted({"Musik", "b", "verweis"}));
    QCOMPARE(toList(entries.mp3Files), QByteArrayList{"lied.mp3"});
}

void TestBrowse::unreadableFolderGivesNoNames()
{
    QVERIFY(talvino::ListMp3Files("/no/such/folder").empty());
    QVERIFY(talvino::ReadFolder("").subfolders.empty());
}

void TestBrowse::order_data()
{
    QTest::addColumn<QByteArray>("locale");
    QTest::addColumn<QByteArrayList>("expected");
    QTest::newRow("numbers by value") << QByteArray("C.UTF-8")
                                      << QByteArrayList{"Track 1.mp3", "track 2.mp3", "Track 9.mp3", "Track 10.mp3", "track 100.mp3"};
    QTest::newRow("case-insensitive, German umlauts") << QByteArray("C")
                                                      << QByteArrayList{"_x.mp3", "a.mp3", "Äpfel.mp3", "B.mp3", "über.mp3", "Zebra.mp3"};
    QTest::newRow("POSIX means German too") << QByteArray("POSIX") << QByteArrayList{"Abend.mp3", "Ärger.mp3", "Zorn.mp3"};
    QTest::newRow("Swedish puts Ä after Z") << QByteArray("sv_SE.UTF-8") << QByteArrayList{"Abend.mp3", "Zorn.mp3", "Ärger.mp3"};
    QTest::newRow("a name that is not UTF-8 still sorts")
        << QByteArray("C") << QByteArrayList{"a.mp3", "b\xE9.mp3", "c.mp3"};
}

void TestBrowse::order()
{
    QFETCH(QByteArray, locale);
    QFETCH(QByteArrayList, expected);
    const CollationLocale setLocale(locale);
    const talvino::TNameOrder order;

    QByteArrayList shuffled = expected;
    std::reverse(shuffled.begin(), shuffled.end());
    std::rotate(shuffled.begin(), shuffled.begin() + 1, shuffled.end());
    std::vector<std::string> names = toNames(shuffled);
    order.Sort(names);
    QCOMPARE(toList(names), expected);
}

void TestBrowse::orderIsStableForCaseTwins()
{
    const CollationLocale setLocale("C");
    const talvino::TNameOrder order;
    // Enough names to take the parallel path as well.
    for (const int extra : {0, 40000}) {
        std::vector<std::string> names{"b.mp3", "a.mp3", "A.mp3", "B.mp3"};
        for (int i = 0; i < extra; ++i) {
            // Appended, not "z" + std::string: GCC 12 at -O3 warns falsely
            // (-Wrestrict) on inserting a literal in front.
            std::string name = "z";
            name.append(std::to_string(i)).append(".mp3");
            names.push_back(std::move(name));
        }
        std::reverse(names.begin(), names.end());
        order.Sort(names);
        names.resize(4);
        QCOMPARE(toList(names), QByteArrayList({"A.mp3", "a.mp3", "B.mp3", "b.mp3"}));
    }
}

void TestBrowse::joinPath_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("path");
    QTest::newRow("root") << QByteArray("/") << QByteArray("/lied.mp3");
    QTest::newRow("folder") << QByteArray("/home/musik") << QByteArray("/home/musik/lied.mp3");
}

void TestBrowse::joinPath()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, path);
    QCOMPARE(QByteArray::fromStdString(talvino::JoinPath(folder.toStdString(), "lied.mp3")), path);
}

void TestBrowse::changeDirectoryFailures_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("code");
    QTest::newRow("missing folder") << QByteArray("fehlt") << 2;
    QTest::newRow("missing parent") << QByteArray("fehlt/auch") << 3;
    QTest::newRow("a file") << QByteArray("datei") << 3;
}

void TestBrowse::changeDirectoryFailures()
{
    QFETCH(QByteArray, folder);
    QFETCH(int, code);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(fixtures::writeFile(dir.filePath("datei"), "x"));
    const std::string before = talvino::CurrentDirectory();
    int thrown = 0;
    try {
        talvino::ChangeDirectory(QFile::encodeName(dir.filePath(QString::fromUtf8(folder))).toStdString());
    } catch (const talvino::EInOutError &e) {
        thrown = e.code();
    }
    QCOMPARE(thrown, code);
    QCOMPARE(talvino::CurrentDirectory(), before);
}

QTEST_APPLESS_MAIN(TestBrowse)
#include "tst_browse.moc"
