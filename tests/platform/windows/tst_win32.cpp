// The path rules the Windows files share: which folder is a root, how a
// folder is named, the full path a name stands for, and the long form that
// every file call gets.

#include "platform/windows/win32.h"

#include <QTest>

// Table-driven: each _data function fills the rows that the test of the same name fetches one at a
// time. The expected texts are exact, so a changed separator or a dropped dot is a failure.
class TestWin32 : public QObject {
    Q_OBJECT
private slots:
    void roots_data();
    void roots();
    void fullPath_data();
    void fullPath();
    void longPath_data();
    void longPath();
};

void TestWin32::roots_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("root");
    QTest::addColumn<QString>("folder"); // as the program names the folder
    // A root keeps its final separator. Without it "C:\" would become "C:", which Windows reads as
    // the current folder on that drive.
    QTest::newRow("drive root") << "C:\\" << true << "C:\\";
    QTest::newRow("drive without separator") << "C:" << false << "C:";
    QTest::newRow("folder on a drive") << "C:\\Musik\\" << false << "C:\\Musik";
    // Server and share together form the root here, so the separator after the share stays, while
    // the one after a folder or a lone server is removed.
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
    // Both functions get the same untouched path, since cutting the separator first would turn the
    // root "C:\" into "C:", which is none.
    QCOMPARE(talvino::windows::isRootPath(path.toStdWString()), root);
    QCOMPARE(QString::fromStdWString(talvino::windows::withoutFinalSeparator(path.toStdWString())), folder);
}

void TestWin32::fullPath_data()
{
    // Absolute paths only, so the working directory plays no part.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("full");
    // fullPath drops final dots and blanks, whereas longPath keeps them. The two can therefore
    // name different files for the same input and are not interchangeable.
    QTest::newRow("trailing dot") << "C:\\Musik\\Lied.mp3."
                                  << "C:\\Musik\\Lied.mp3";
    QTest::newRow("trailing dots and blanks") << "C:\\Musik\\Lied.mp3 . "
                                              << "C:\\Musik\\Lied.mp3";
    // "." adds nothing and ".." takes away Alben, which leaves C:\Musik in front of the file name.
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
    // The return value tells success and the path comes back through result, so success is checked
    // before the text is compared.
    QVERIFY(talvino::windows::fullPath(path.toStdWString(), result));
    QCOMPARE(QString::fromStdWString(result), full);
}

void TestWin32::longPath_data()
{
    // Relative paths are taken in C:\Windows, a folder every Windows has.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("form");
    QTest::newRow("on a drive") << "C:\\Musik\\Lied.mp3"
                                << "\\\\?\\C:\\Musik\\Lied.mp3";
    QTest::newRow("drive root") << "C:\\"
                                << "\\\\?\\C:\\";
    QTest::newRow("forward slashes") << "C:/Musik/Alben/Lied.mp3"
                                     << "\\\\?\\C:\\Musik\\Alben\\Lied.mp3";
    // The two ".." remove Alben and then Musik, so the file ends up directly under C:\.
    QTest::newRow("dot folders") << "C:\\Musik\\.\\Alben\\..\\..\\Lied.mp3"
                                 << "\\\\?\\C:\\Lied.mp3";
    // Names are kept whole: GetFullPathNameW would drop a name's trailing
    // dots and blanks, and so name another folder or none.
    QTest::newRow("trailing dots and blanks") << "C:\\Musik\\Liste.csv. ."
                                              << "\\\\?\\C:\\Musik\\Liste.csv. .";
    QTest::newRow("folders ending in dots and a blank") << "C:\\Musik\\Album.\\Best of...\\Live \\Lied.mp3"
                                                        << "\\\\?\\C:\\Musik\\Album.\\Best of...\\Live \\Lied.mp3";
    // Joined to C:\Windows, ".." removes "Album." again, while the dots of the last name stay.
    QTest::newRow("a folder ending in a dot, relative") << "Album.\\..\\Best of..."
                                                        << "\\\\?\\C:\\Windows\\Best of...";
    QTest::newRow("a final separator") << "C:\\Musik\\Album.\\"
                                       << "\\\\?\\C:\\Musik\\Album.\\";
    // A run of separators counts as one, whichever slash it is made of.
    QTest::newRow("doubled separators") << "C:\\Musik\\\\Alben//Lied.mp3"
                                        << "\\\\?\\C:\\Musik\\Alben\\Lied.mp3";
    // Going up from the root stays at the root, so the surplus ".." vanish.
    QTest::newRow("above the root") << "C:\\..\\..\\Musik"
                                    << "\\\\?\\C:\\Musik";
    // A drive without a separator after it is relative: the name is added to the working folder
    // C:\Windows, not to C:\.
    QTest::newRow("the working drive, relative") << "C:Musik"
                                                 << "\\\\?\\C:\\Windows\\Musik";
    QTest::newRow("relative") << "Musik\\Lied.mp3"
                              << "\\\\?\\C:\\Windows\\Musik\\Lied.mp3";
    QTest::newRow("relative, upwards") << "..\\Musik"
                                       << "\\\\?\\C:\\Musik";
    // A single leading separator takes only the drive from the working folder.
    QTest::newRow("from the drive's root") << "\\Musik\\Lied.mp3"
                                           << "\\\\?\\C:\\Musik\\Lied.mp3";
    // On a share the two leading separators give way to \\?\UNC\, and ".." is resolved within the
    // share.
    QTest::newRow("on a share") << "\\\\server\\share\\Musik\\..\\Lied.mp3"
                                << "\\\\?\\UNC\\server\\share\\Lied.mp3";
    QTest::newRow("on a share, a name ending in a dot") << "\\\\server\\share\\Album.\\Lied.mp3"
                                                        << "\\\\?\\UNC\\server\\share\\Album.\\Lied.mp3";
    QTest::newRow("on a share, forward slashes") << "//server/share/Lied.mp3"
                                                 << "\\\\?\\UNC\\server\\share\\Lied.mp3";
    // A path that already has the prefix passes unchanged, even with "..", because it is literal
    // by then.
    QTest::newRow("already long") << "\\\\?\\C:\\Musik\\..\\Lied.mp3"
                                  << "\\\\?\\C:\\Musik\\..\\Lied.mp3";
    QTest::newRow("already long, on a share") << "\\\\?\\UNC\\server\\share\\Lied.mp3"
                                              << "\\\\?\\UNC\\server\\share\\Lied.mp3";
    QTest::newRow("a device") << "\\\\.\\NUL"
                              << "\\\\.\\NUL";
    // A bare device name becomes a device path and not a file NUL in C:\Windows.
    QTest::newRow("a device's name") << "NUL"
                                     << "\\\\.\\NUL";
    // Empty stays empty instead of turning into the working folder.
    QTest::newRow("empty") << ""
                           << "";
    // Past the 260 characters a plain path may have.
    const QString deep = QStringLiteral("C:\\Musik") + QStringLiteral("\\Ein sehr langer Ordnername").repeated(12);
    // The folder part has 8 + 12 * 27 = 332 characters, so the limit is passed before the file
    // name is added.
    QTest::newRow("deep") << deep + QStringLiteral("\\.\\Lied.mp3")
                          << QStringLiteral("\\\\?\\") + deep + QStringLiteral("\\Lied.mp3");
}

void TestWin32::longPath()
{
    QFETCH(QString, path);
    QFETCH(QString, form);
    std::wstring previous;
    // The working folder belongs to the whole process, so it is saved here and put back after the
    // calls.
    QVERIFY(talvino::windows::systemText(GetCurrentDirectoryW, previous));
    QVERIFY(SetCurrentDirectoryW(L"C:\\Windows"));
    // The wide and the UTF-8 overload must give the same form for the same path.
    const std::wstring fromUtf16 = talvino::windows::longPath(path.toStdWString());
    const std::wstring fromUtf8 = talvino::windows::longPath(path.toStdString());
    // Put back before the comparisons, because a failing QCOMPARE returns at once and would leave
    // the later rows in C:\Windows.
    QVERIFY(SetCurrentDirectoryW(previous.c_str()));
    QCOMPARE(QString::fromStdWString(fromUtf16), form);
    QCOMPARE(QString::fromStdWString(fromUtf8), form);
}

QTEST_GUILESS_MAIN(TestWin32)
#include "tst_win32.moc"
