// The drive box on POSIX: which mounts of the mount table it offers, and
// the name each disk shows. Windows offers its drive letters instead.

#include "ui/volumes.h"
#include "ui/volumes_posix.h"

#include <QSysInfo>
#include <QTest>

// Qt Test calls each _data slot first and then the slot of the same name once per row, so a new
// case needs only a new row.
class TestMountTable : public QObject {
    Q_OBJECT
private slots:
    void everyDiskHasAName_data();
    void everyDiskHasAName();
    void volumesToChoose_data();
    void volumesToChoose();
};

void TestMountTable::everyDiskHasAName_data()
{
    // A bare string literal streamed into a row becomes a QString; that is why the byte columns
    // need an explicit QByteArray while label and name do not.
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QString>("label");
    QTest::addColumn<qint64>("bytes");
    QTest::addColumn<QString>("name");
    QTest::newRow("root with a label") << QByteArray("/") << "System" << qint64(1) << "System";
    // The expected name is read at run time because it differs from machine to machine.
    QTest::newRow("root without: the host name")
            << QByteArray("/") << QString() << qint64(1) << QSysInfo::machineHostName();
    QTest::newRow("disk with a label") << QByteArray("/daten") << "Musik" << qint64(500107862016) << "Musik";
    // The size counts in powers of ten and has a decimal comma: 500107862016 / 10^9 rounds to
    // 500,1, whereas dividing by 2^30 would give about 465,8.
    QTest::newRow("disk without: its size")
            << QByteArray("/daten") << QString() << qint64(500107862016) << QString::fromUtf8("500,1 GB Datenträger");
}

void TestMountTable::everyDiskHasAName()
{
    QFETCH(QByteArray, path);
    QFETCH(QString, label);
    QFETCH(qint64, bytes);
    QFETCH(QString, name);
    // On a machine with an empty host name the root row would expect an empty name, so the test
    // fails here first.
    QVERIFY(!name.isEmpty());
    QCOMPARE(talvino::posix::volumeName(path.toStdString(), label, bytes), name);
}

void TestMountTable::volumesToChoose_data()
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("type");
    QTest::addColumn<QByteArray>("device");
    QTest::addColumn<bool>("chosen");
    QTest::newRow("root") << QByteArray("/") << QByteArray("ext4") << QByteArray("/dev/sda2") << true;
    // Root is offered even though its device is no /dev path.
    QTest::newRow("root in a container") << QByteArray("/") << QByteArray("overlay") << QByteArray("overlay") << true;
    QTest::newRow("home") << QByteArray("/home") << QByteArray("ext4") << QByteArray("/dev/sda3") << true;
    QTest::newRow("data disk") << QByteArray("/daten") << QByteArray("xfs") << QByteArray("/dev/sdb1") << true;
    QTest::newRow("usb stick") << QByteArray("/media/anna/STICK") << QByteArray("vfat") << QByteArray("/dev/sdc1")
                               << true;
    QTest::newRow("usb stick under /run/media")
            << QByteArray("/run/media/anna/STICK") << QByteArray("exfat") << QByteArray("/dev/sdc1") << true;
    QTest::newRow("cd") << QByteArray("/media/cdrom0") << QByteArray("iso9660") << QByteArray("/dev/sr0") << true;
    QTest::newRow("nfs share") << QByteArray("/srv/musik") << QByteArray("nfs4") << QByteArray("server:/musik") << true;
    // The fuse prefix cannot decide alone: this mount is offered, while the gvfs row below, also
    // fuse and also in a home folder, is not.
    QTest::newRow("sshfs in home") << QByteArray("/home/anna/fern") << QByteArray("fuse.sshfs")
                                   << QByteArray("anna@server:") << true;
    // /run is refused, yet the stick under /run/media above is offered, so a rule on the leading
    // /run would be too broad.
    QTest::newRow("/run") << QByteArray("/run") << QByteArray("tmpfs") << QByteArray("tmpfs") << false;
    QTest::newRow("/run/lock") << QByteArray("/run/lock") << QByteArray("tmpfs") << QByteArray("tmpfs") << false;
    QTest::newRow("/run/user/1000") << QByteArray("/run/user/1000") << QByteArray("tmpfs") << QByteArray("tmpfs")
                                    << false;
    QTest::newRow("/boot") << QByteArray("/boot") << QByteArray("ext2") << QByteArray("/dev/sda1") << false;
    // Same type as the USB stick and also a /dev/sd partition, so it takes the path to tell the
    // two apart.
    QTest::newRow("/boot/efi") << QByteArray("/boot/efi") << QByteArray("vfat") << QByteArray("/dev/sda1") << false;
    QTest::newRow("/proc") << QByteArray("/proc") << QByteArray("proc") << QByteArray("proc") << false;
    QTest::newRow("/sys") << QByteArray("/sys") << QByteArray("sysfs") << QByteArray("sysfs") << false;
    QTest::newRow("/dev/shm") << QByteArray("/dev/shm") << QByteArray("tmpfs") << QByteArray("shm") << false;
    QTest::newRow("snap image") << QByteArray("/snap/core22/1380") << QByteArray("squashfs") << QByteArray("/dev/loop3")
                                << false;
    // Nothing in the path gives this image away; it has to be recognised by its type or its loop
    // device.
    QTest::newRow("squashfs elsewhere") << QByteArray("/opt/app") << QByteArray("squashfs") << QByteArray("/dev/loop4")
                                        << false;
    QTest::newRow("/tmp in memory") << QByteArray("/tmp") << QByteArray("tmpfs") << QByteArray("tmpfs") << false;
    // Type and device equal those of the root row, so the path must make the difference.
    QTest::newRow("bind-mounted file") << QByteArray("/etc/hosts") << QByteArray("ext4") << QByteArray("/dev/sda2")
                                       << false;
    QTest::newRow("gvfs") << QByteArray("/home/anna/.gvfs") << QByteArray("fuse.gvfsd-fuse") << QByteArray("gvfsd-fuse")
                          << false;
}

void TestMountTable::volumesToChoose()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, type);
    QFETCH(QByteArray, device);
    QFETCH(bool, chosen);
    QCOMPARE(talvino::posix::isVolumeToChoose(path.toStdString(), type.toStdString(), device.toStdString()), chosen);
}

QTEST_GUILESS_MAIN(TestMountTable)
#include "tst_mount_table.moc"
