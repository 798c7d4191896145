// The drive box: the volumes it offers, in their order, and which of them
// holds a folder. On POSIX they are mounts, and the longest mount path that
// begins a folder holds it; on Windows they are drive letters, in either
// case.

#include "ui/drive_combo_box.h"
#include "ui/volumes.h"

#include <QStorageInfo>
#include <QTest>

using talvino::Volume;

class TestVolumes : public QObject {
    Q_OBJECT
private slots:
    void volumeOfFolder_data();
    void volumeOfFolder();
    void volumesInTheirOrder();
};

void TestVolumes::volumeOfFolder_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("volume");
#ifdef _WIN32
    QTest::newRow("drive root") << QByteArray("C:\\") << 0;
    QTest::newRow("on a drive") << QByteArray("C:\\Musik\\Alben") << 0;
    QTest::newRow("drive without its separator") << QByteArray("D:") << 1;
    QTest::newRow("another drive, letters in lower case") << QByteArray("d:\\musik") << 1;
    QTest::newRow("a drive not listed") << QByteArray("E:\\Musik") << -1;
#else
    QTest::newRow("root") << QByteArray("/") << 0;
    QTest::newRow("under root") << QByteArray("/home/musik") << 0;
    QTest::newRow("mount path itself") << QByteArray("/media/usb") << 1;
    QTest::newRow("below a mount") << QByteArray("/media/usb/Musik") << 1;
    QTest::newRow("longest mount wins") << QByteArray("/media/usb/inner/a") << 2;
    QTest::newRow("a name that only starts alike") << QByteArray("/media/usb2/a") << 0;
#endif
}

void TestVolumes::volumeOfFolder()
{
    QFETCH(QByteArray, folder);
    QFETCH(int, volume);
#ifdef _WIN32
    const std::vector<Volume> volumes{{"C:\\", "c: [System]"}, {"D:\\", "d: [Musik]"}};
#else
    const std::vector<Volume> volumes{
            {"/", "/ []"}, {"/media/usb", "/media/usb"}, {"/media/usb/inner", "/media/usb/inner []"}};
#endif
    QCOMPARE(talvino::volumeIndexOf(volumes, folder.toStdString()), volume);
}

void TestVolumes::volumesInTheirOrder()
{
    const std::vector<Volume> volumes = talvino::mountedVolumes();
    QVERIFY(!volumes.empty());
    const QByteArray first = QByteArray::fromStdString(volumes.front().rootPath);
#ifdef _WIN32
    // The drives in letter order, each row its letter in lower case, a colon,
    // then what the drive's kind shows.
    for (const Volume &volume : volumes) {
        const QByteArray root = QByteArray::fromStdString(volume.rootPath);
        QVERIFY2(root.size() == 3 && root.endsWith(":\\"), root.constData());
        QVERIFY2(volume.text.startsWith(QString::fromLatin1(root.left(2)).toLower()), qPrintable(volume.text));
    }
    for (std::size_t i = 1; i < volumes.size(); ++i)
        QVERIFY(volumes[i - 1].rootPath < volumes[i].rootPath);
#else
    // "/" first, named; the rest by path. In a chroot (a package build) "/"
    // is no mount the system knows, and has no name to show.
    QCOMPARE(first, QByteArray("/"));
    const QStorageInfo root = QStorageInfo::root();
    if (root.isValid() && root.rootPath() == QStringLiteral("/"))
        QVERIFY2(volumes.front().text.startsWith("/ [") && !volumes.front().text.endsWith("[]"),
                 qPrintable(volumes.front().text));
    else
        QCOMPARE(volumes.front().text, QStringLiteral("/ []"));
    for (std::size_t i = 2; i < volumes.size(); ++i)
        QVERIFY(volumes[i - 1].rootPath < volumes[i].rootPath);
#endif

    talvino::TDriveComboBox box;
    QCOMPARE(box.count(), int(volumes.size()));
    QVERIFY(!box.isEditable());
    box.showFolder(volumes.front().rootPath);
    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(QByteArray::fromStdString(box.targetFolder(0)), first);
}

QTEST_MAIN(TestVolumes)
#include "tst_volumes.moc"
