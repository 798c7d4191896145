// The path rules the Windows files share: which folder is a root, how a
// folder is named, and the full path a name stands for.

#include "platform/windows/win32.h"

#include <QTest>

class TestWin32 : public QObject {
    Q_OBJECT
private slots:
    void roots_data();
    void roots();
    void fullPath_data();
    void fullPath();
};

void TestWin32::roots_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("folder"); // as the program names the folder
    QTest::newRow("drive root") << "C:\\" << true << "C:\\";
    QTest::newRow("drive without separator") << "C:" << false << "C:";
    QTest::newRow("folder on a drive") << "C:\\Musik\\" << false << "C:\\Musik";
    QTest::newRow("share root") << "\\\\server\\share\\" << true << "\\\\server\\share\\";
    QTest::newRow("share without separator") << "\\\\server\\share" << false << "\\\\server\\share";
    QTest::newRow("folder on a share") << "\\\\server\\share\\Musik\\" << false << "\\\\server\\share\\Musik";
    QTest::newRow("server alone") << "\\\\server\\" << false << "\\\\server";
}

void TestWin32::roots()
{
    QFETCH(QString, path);
    QFETCH(bool, root);
    QFETCH(QString, folder);
    QCOMPARE(talvino::windows::isRootPath(path.toStdWString()), root);
    QCOMPARE(QString::fromStdWString(talvino::windows::withoutFinalSeparator(path.toStdWString())), folder);
}

void TestWin32::fullPath_data()
{
    // Absolute paths only, so the working directory plays no part.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("full");
    QTest::newRow("trailing dot") << "C:\\Musik\\Lied.mp3."
                                  << "C:\\Musik\\Lied.mp3";
    QTest::newRow("trailing dots and blanks") << "C:\\Musik\\Lied.mp3 . "
                                              << "C:\\Musik\\Lied.mp3";
    QTest::newRow("dot folders") << "C:\\Musik\\.\\Alben\\..\\Lied.mp3"
                                 << "C:\\Musik\\Lied.mp3";
    QTest::newRow("forward slashes") << "C:/Musik/Lied.mp3"
                                     << "C:\\Musik\\Lied.mp3";
    QTest::newRow("on a share") << "\\\\server\\share\\Musik\\..\\Lied.mp3"
                                << "\\\\server\\share\\Lied.mp3";
}

void TestWin32::fullPath()
{
    QFETCH(QString, path);
    QFETCH(QString, full);
    std::wstring result;
    QVERIFY(talvino::windows::fullPath(path.toStdWString(), result));
    QCOMPARE(QString::fromStdWString(result), full);
}

QTEST_GUILESS_MAIN(TestWin32)
#include "tst_win32.moc"
