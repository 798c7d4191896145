// A name joined to its folder with the system's separator, one only.

#include "common/path.h"

#include <QTest>

// Joins the fixed name "lied.mp3" to the folder of each row and compares the result byte for byte.
// Folders that already end in a separator stand beside ones that do not, so a doubled separator
// and a missing one both fail.
class TestPath : public QObject {
    Q_OBJECT
private slots:
    void joinPath_data();
    void joinPath();
};

void TestPath::joinPath_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<QByteArray>("path");
#ifdef _WIN32
    // The root brings its own backslash, so the name follows it directly.
    QTest::newRow("drive root") << QByteArray("C:\\") << QByteArray("C:\\lied.mp3");
    QTest::newRow("folder") << QByteArray("C:\\Musik") << QByteArray("C:\\Musik\\lied.mp3");
    QTest::newRow("share root") << QByteArray("\\\\server\\share\\") << QByteArray("\\\\server\\share\\lied.mp3");
#else
    QTest::newRow("root") << QByteArray("/") << QByteArray("/lied.mp3");
    QTest::newRow("folder") << QByteArray("/home/musik") << QByteArray("/home/musik/lied.mp3");
#endif
}

void TestPath::joinPath()
{
    QFETCH(QByteArray, folder);
    QFETCH(QByteArray, path);
    QCOMPARE(QByteArray::fromStdString(talvino::joinPath(folder.toStdString(), "lied.mp3")), path);
}

QTEST_APPLESS_MAIN(TestPath)
#include "tst_path.moc"
