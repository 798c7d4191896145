// The window's Windows paths: which drive a folder is on, the drive box's
// rows, and the folder part of a name in the save dialog. These need Qt
// Core only, so they are built from their sources and tested also where Qt
// has no Widgets.

#include "common/path.h"
#include "ui/shown_path.h"
#include "ui/volumes.h"
#include "ui/volumes_windows.h"

#include <QTest>

using talvino::Volume;

// drivesInLetterOrder asks the running system for its drives; the other tests feed fixed input to
// one function each and compare with literals.
class TestPathsWindows : public QObject {
    Q_OBJECT
private slots:
    void volumeOfFolder_data();
    void volumeOfFolder();
    void driveRows_data();
    void driveRows();
    void drivesInLetterOrder();
    void folderPart_data();
    void folderPart();
};

void TestPathsWindows::volumeOfFolder_data()
{
    QTest::addColumn<QByteArray>("folder");
    // The expected number is an index into the list built in volumeOfFolder (A:, C:, K:, Z:), so
    // C: is 1 and Z: is 3; -1 means no listed drive holds the folder. A change to that list must
    // be carried over to these rows.
    QTest::addColumn<int>("volume");
    QTest::newRow("drive root") << QByteArray("C:\\") << 1;
    QTest::newRow("on a drive") << QByteArray("C:\\Musik") << 1;
    QTest::newRow("letter in the other case") << QByteArray("c:\\Musik") << 1;
    // "Z:" is shorter than the root path "Z:\", so a plain prefix comparison would miss it.
    QTest::newRow("drive without separator") << QByteArray("Z:") << 3;
    QTest::newRow("drive not listed") << QByteArray("D:\\Musik") << -1;
    QTest::newRow("network share") << QByteArray("\\\\server\\share\\Musik") << -1;
    // The Kelvin sign, which Unicode lower-cases to "k".
    QTest::newRow("a letter that only looks alike") << QByteArray("\xE2\x84\xAA:\\Musik") << -1;
}

void TestPathsWindows::volumeOfFolder()
{
    QFETCH(QByteArray, folder);
    QFETCH(int, volume);
    // K: is listed for the sake of the Kelvin sign row: with Unicode lower-casing that folder
    // would match index 2 instead of giving -1.
    const std::vector<Volume> volumes{{"A:\\", "a:"}, {"C:\\", "c: [System]"}, {"K:\\", "k: []"}, {"Z:\\", "z: []"}};
    QCOMPARE(talvino::volumeIndexOf(volumes, folder.toStdString()), volume);
}

void TestPathsWindows::driveRows_data()
{
    QTest::addColumn<QChar>("letter");
    // The rows cast the DRIVE_ constants to uint because a streamed value must have exactly the
    // type of its column.
    QTest::addColumn<uint>("type");
    QTest::addColumn<QString>("label");
    QTest::addColumn<QString>("share");
    QTest::addColumn<QString>("row");
    // A removable drive shows its bare letter, whereas a fixed drive without a label keeps empty
    // brackets, as in the row for D: below.
    QTest::newRow("removable") << QChar(u'A') << uint(DRIVE_REMOVABLE) << ""
                               << ""
                               << "a:";
    QTest::newRow("fixed") << QChar(u'C') << uint(DRIVE_FIXED) << "System"
                           << ""
                           << "c: [System]";
    QTest::newRow("fixed without label") << QChar(u'D') << uint(DRIVE_FIXED) << ""
                                         << ""
                                         << "d: []";
    QTest::newRow("CD with a disc") << QChar(u'E') << uint(DRIVE_CDROM) << "Musik-CD"
                                    << ""
                                    << "e: [Musik-CD]";
    // The volume's label cannot be read from a drive that is not ready.
    QTest::newRow("CD without a disc") << QChar(u'E') << uint(DRIVE_CDROM) << ""
                                       << ""
                                       << "e: []";
    QTest::newRow("RAM disk") << QChar(u'R') << uint(DRIVE_RAMDISK) << "RAM"
                              << ""
                              << "r: [RAM]";
    QTest::newRow("network drive") << QChar(u'X') << uint(DRIVE_REMOTE) << ""
                                   << "\\\\server\\Musik f\u00FCr alle"
                                   << "x: \\\\server\\Musik f\u00FCr alle";
    // With no share to show, the row ends at the colon and gets no empty brackets.
    QTest::newRow("network drive, share unknown") << QChar(u'Y') << uint(DRIVE_REMOTE) << ""
                                                  << ""
                                                  << "y:";
    // For this type and the next the text is wholly empty, without even the letter.
    QTest::newRow("unknown type") << QChar(u'U') << uint(DRIVE_UNKNOWN) << ""
                                  << ""
                                  << "";
    QTest::newRow("no root folder") << QChar(u'V') << uint(DRIVE_NO_ROOT_DIR) << ""
                                    << ""
                                    << "";
}

void TestPathsWindows::driveRows()
{
    QFETCH(QChar, letter);
    QFETCH(uint, type);
    QFETCH(QString, label);
    QFETCH(QString, share);
    QFETCH(QString, row);
    talvino::DriveFacts drive;
    drive.letter = wchar_t(letter.unicode());
    drive.type = type;
    drive.label = label.toStdWString();
    drive.share = share.toStdWString();
    QCOMPARE(talvino::driveRowText(drive), row);
}

void TestPathsWindows::drivesInLetterOrder()
{
    // Every Windows (and wine) has a fixed drive C:.
    const std::vector<Volume> volumes = talvino::mountedVolumes();
    QVERIFY(!volumes.empty());
    bool hasC = false;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const QByteArray root = QByteArray::fromStdString(volumes[i].rootPath);
        // Letter, colon and backslash; the check of the row's text below relies on the first two
        // being the drive.
        QCOMPARE(root.size(), 3);
        QVERIFY2(root.endsWith(":\\"), root.constData());
        QVERIFY2(volumes[i].text.startsWith(QString::fromLatin1(root.left(2)).toLower()), qPrintable(volumes[i].text));
        // The strict comparison also catches a drive listed twice; the first entry has no
        // predecessor to compare with.
        if (i > 0)
            QVERIFY(volumes[i - 1].rootPath < volumes[i].rootPath);
        if (root == "C:\\") {
            hasC = true;
            // The label differs from machine to machine, so only the brackets around it are
            // checked.
            QVERIFY2(volumes[i].text.startsWith(QStringLiteral("c: [")) && volumes[i].text.endsWith(u']'),
                     qPrintable(volumes[i].text));
            // Ties the two functions together: the index found must be the drive's position in the
            // very list that mountedVolumes returned.
            QCOMPARE(talvino::volumeIndexOf(volumes, "C:\\Windows"), int(i));
        }
    }
    // Without this, a list lacking C: would pass, as the checks inside the branch would never run.
    QVERIFY(hasC);
}

void TestPathsWindows::folderPart_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("folder");
    // The folder keeps its trailing separator, in whichever form it was written, so folder plus
    // file name gives the path back unchanged.
    QTest::newRow("in a folder") << QByteArray("C:\\Musik\\liste.csv") << QByteArray("C:\\Musik\\");
    QTest::newRow("in a drive root") << QByteArray("C:\\liste.csv") << QByteArray("C:\\");
    QTest::newRow("forward slashes") << QByteArray("C:/Musik/liste.csv") << QByteArray("C:/Musik/");
    QTest::newRow("on a share") << QByteArray("\\\\server\\share\\liste.csv") << QByteArray("\\\\server\\share\\");
    // Without a separator the folder is empty, not "." or the current directory.
    QTest::newRow("a name alone") << QByteArray("liste.csv") << QByteArray();
}

void TestPathsWindows::folderPart()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, folder);
    const std::string given = path.toStdString();
    QCOMPARE(QByteArray::fromStdString(std::string(talvino::folderPart(given))), folder);
}

QTEST_GUILESS_MAIN(TestPathsWindows)
#include "tst_paths_windows.moc"
