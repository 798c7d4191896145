// The folder list's way down from a root on Windows: a drive (C:\) or a
// network share (\\server\share\) is one row, its root. A folder that
// cannot be entered gives Windows' error number and changes nothing.

#include "browse/folder_path.h"
#include "browse/folder_snapshot.h"
#include "browse/name_order.h"
#include "common/io_error.h"

#include "import_patch_windows.h"

#include <QDir>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

// Checks how a directory is split into rows from its root down, and what entering a folder reports
// and changes. Two tests are driven by tables: Qt Test runs the _data method first, then the body
// once for each row, which fetches its columns by name. The third makes real folders on disk and
// enters them one by one. Entering moves the current directory, which all tests share, so one test
// compares it before and after a failed attempt and the other puts it back by a guard.
class TestFolderPathWindows : public QObject {
    Q_OBJECT
private slots:
    void folderChain_data();
    void folderChain();
    void folderThatCannotBeEntered_data();
    void folderThatCannotBeEntered();
    void foldersEndingInDotsAndBlanks();
};

void TestFolderPathWindows::folderChain_data()
{
    // Each row of the folder list as "name=path".
    QTest::addColumn<QByteArray>("directory");
    QTest::addColumn<QByteArrayList>("rows");
    QTest::newRow("drive root") << QByteArray("C:\\") << QByteArrayList{"C:\\=C:\\"};
    // Only the root's path ends in a separator, so the next one is C:\Musik and the last is the
    // input itself.
    QTest::newRow("on a drive") << QByteArray("C:\\Musik\\Alben")
                                << QByteArrayList{"C:\\=C:\\", "Musik=C:\\Musik", "Alben=C:\\Musik\\Alben"};
    // To Windows a bare "D:" means the current directory on that drive; the list must show the
    // drive's root.
    QTest::newRow("drive without separator") << QByteArray("D:") << QByteArrayList{"D:\\=D:\\"};
    QTest::newRow("share root") << QByteArray("\\\\server\\share\\")
                                << QByteArrayList{"\\\\server\\share\\=\\\\server\\share\\"};
    QTest::newRow("share without separator")
            << QByteArray("\\\\server\\share") << QByteArrayList{"\\\\server\\share\\=\\\\server\\share\\"};
    // Server and share form the root together: four names give three rows, and the server alone is
    // never one.
    QTest::newRow("on a share") << QByteArray("\\\\server\\share\\Musik\\Alben")
                                << QByteArrayList{"\\\\server\\share\\=\\\\server\\share\\",
                                                  "Musik=\\\\server\\share\\Musik",
                                                  "Alben=\\\\server\\share\\Musik\\Alben"};
}

void TestFolderPathWindows::folderChain()
{
    QFETCH(QByteArray, directory);
    QFETCH(QByteArrayList, rows);
    QByteArrayList shown;
    for (const talvino::FolderStep &step : talvino::folderChain(directory.toStdString()))
        shown << QByteArray::fromStdString(step.name + "=" + step.path);
    QCOMPARE(shown, rows);
}

void TestFolderPathWindows::folderThatCannotBeEntered_data()
{
    QTest::addColumn<QByteArray>("folder");
    QTest::addColumn<int>("code");
    QTest::addColumn<QByteArray>("message");
    // Windows' 3 is "path not found" and has German words of its own; the 21 below is shown as a
    // bare number.
    QTest::newRow("missing folder") << QByteArray("C:\\fehlt\\Musik") << 3 << QByteArray("Ungültiger Dateiname");
    // Wine has no drive that is not ready: the system's answer is the test's.
    QTest::newRow("drive not ready") << QByteArray(fixtures::DriveWithoutDisc::Root) << 21
                                     << QByteArray("I/O-Fehler 21");
}

void TestFolderPathWindows::folderThatCannotBeEntered()
{
    QFETCH(QByteArray, folder);
    QFETCH(int, code);
    QFETCH(QByteArray, message);
    // Made before the call and alive until the function returns, so it covers the attempt and the
    // last comparison.
    const fixtures::DriveWithoutDisc emptyDrive;
    QVERIFY(emptyDrive.applied());
    const std::string before = talvino::currentDirectory();
    try {
        talvino::enterFolder(folder.toStdString(), talvino::NameOrder());
        // QFAIL leaves the function, so the comparison at the end is reached only after the
        // expected exception.
        QFAIL("entered");
    } catch (const talvino::EInOutError &e) {
        QCOMPARE(e.code(), code);
        QCOMPARE(QByteArray(e.what()), message);
    }
    QCOMPARE(talvino::currentDirectory(), before);
}

void TestFolderPathWindows::foldersEndingInDotsAndBlanks()
{
    // Beside "Album", each its own folder, entered and listed as the window
    // does it, never trimmed into another.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // With this prefix Windows takes the name as it stands. Without it "Album." would lose its dot
    // and collide with "Album". Forward slashes are not converted behind the prefix, hence the
    // native separators.
    const QString root = QStringLiteral("\\\\?\\") + QDir::toNativeSeparators(dir.path());
    const QStringList folders{QStringLiteral("Album"), QStringLiteral("Album."), QStringLiteral("Best of..."),
                              QStringLiteral("Live ")};
    // The pointer belongs to the string passed in. A temporary lasts until the end of the full
    // expression, long enough for the call it is passed to, but the result must not be kept.
    const auto wide = [](const QString &text) { return reinterpret_cast<const wchar_t *>(text.utf16()); };
    // Set before the first folder is made, as a failing QVERIFY returns at once. It runs before
    // dir is destroyed.
    const auto remove = qScopeGuard([&] {
        for (const QString &folder : folders) {
            // The file goes first: RemoveDirectoryW takes only empty folders.
            DeleteFileW(wide(root + u'\\' + folder + u'\\' + folder + QStringLiteral(".mp3")));
            RemoveDirectoryW(wide(root + u'\\' + folder));
        }
    });
    for (const QString &folder : folders) {
        QVERIFY(CreateDirectoryW(wide(root + u'\\' + folder), nullptr));
        // Each file carries its folder's name, "Album..mp3" in "Album.", so the listing below
        // proves which folder was read.
        const HANDLE file = CreateFileW(wide(root + u'\\' + folder + u'\\' + folder + QStringLiteral(".mp3")),
                                        GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        QVERIFY(file != INVALID_HANDLE_VALUE);
        CloseHandle(file);
    }
    const std::string before = talvino::currentDirectory();
    // Declared after the other guard, so it runs before it: Windows does not remove a folder that
    // is still a current directory.
    const auto back = qScopeGuard([&before] { talvino::enterFolder(before, talvino::NameOrder()); });
    const talvino::NameOrder order;
    QCOMPARE(talvino::enterFolder(QDir::toNativeSeparators(dir.path()).toStdString(), order).subfolders.size(),
             std::size_t(4));
    for (const QString &folder : folders) {
        // No prefix here, so enterFolder itself has to keep the dots and blanks.
        const std::string path = QDir::toNativeSeparators(dir.path() + u'/' + folder).toStdString();
        const talvino::FolderSnapshot snapshot = talvino::enterFolder(path, order);
        QCOMPARE(snapshot.folder, path);
        QCOMPARE(snapshot.mp3Files, std::vector<std::string>{(folder + QStringLiteral(".mp3")).toStdString()});
    }
}

QTEST_GUILESS_MAIN(TestFolderPathWindows)
#include "tst_folder_path_windows.moc"
