#include "ui/drive_combo_box.h"
#include "ui/volumes.h"

#include <QApplication>
#include <QTest>

using talvino::TVolume;

class TestVolumes : public QObject {
    Q_OBJECT
private slots:
    void volumeOfFolder_data();
    void volumeOfFolder();
    void rootComesFirst();
};

void TestVolumes::volumeOfFolder_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("volume");
    QTest::newRow("root") << QByteArray("/") << 0;
    QTest::newRow("under root") << QByteArray("/home/musik") << 0;
    QTest::newRow("mount path itself") << QByteArray("/media/usb") << 1;
    QTest::newRow("below a mount") << QByteArray("/media/usb/Musik") << 1;
    QTest::newRow("longest mount wins") << QByteArray("/media/usb/inner/a") << 2;
    QTest::newRow("a name that only starts alike") << QByteArray("/media/usb2/a") << 0;
}

void TestVolumes::volumeOfFolder()
{
    QFETCH(QByteArray, folder);
    QFETCH(int, volume);
    const std::vector<TVolume> volumes{{"/", "/ []"}, {"/media/usb", "/media/usb"}, {"/media/usb/inner", "/media/usb/inner []"}};
    QCOMPARE(talvino::VolumeIndexOf(volumes, folder.toStdString()), volume);
}

void TestVolumes::rootComesFirst()
{
    const std::vector<TVolume> volumes = talvino::MountedVolumes();
    QVERIFY(!volumes.empty());
    QCOMPARE(QByteArray::fromStdString(volumes.front().rootPath), QByteArray("/"));
    QVERIFY2(volumes.front().text.startsWith("/ ["), qPrintable(volumes.front().text));
    for (std::size_t i = 2; i < volumes.size(); ++i)
        QVERIFY(volumes[i - 1].rootPath < volumes[i].rootPath);

    talvino::TDriveComboBox box;
    QCOMPARE(box.count(), int(volumes.size()));
    QVERIFY(!box.isEditable());
    box.ShowFolder("/");
    QCOMPARE(box.currentIndex(), 0);
    QCOMPARE(QByteArray::fromStdString(box.TargetFolder(0)), QByteArray("/"));
}

QTEST_MAIN(TestVolumes)
#include "tst_volumes.moc"
