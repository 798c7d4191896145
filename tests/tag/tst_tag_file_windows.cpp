// The tag reader's file step on Windows: the system's own error numbers,
// unmapped, for every way a read can fail.

#include "common/io_error.h"
#include "tag/file_record.h"
#include "tag/get_ident.h"

#include "fixtures.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

namespace {

using fixtures::underWine;

// GetIdent takes a path as bytes, while OpenHandle below gives Windows UTF-16, so the tests
// convert for each separately.
std::string nativePath(const QString &path)
{
    return fixtures::pathBytes(path).toStdString();
}

// Holds a handle on path for as long as it lives.
class OpenHandle {
public:
    // share says what other handles may do meanwhile; 0 shuts out any other open. A missing file
    // is not created, so callers check get() before they rely on the handle.
    OpenHandle(const QString &path, DWORD share)
        : handle_(CreateFileW(reinterpret_cast<const wchar_t *>(QDir::toNativeSeparators(path).utf16()),
                              GENERIC_READ | GENERIC_WRITE, share, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr))
    {}
    ~OpenHandle()
    {
        // CreateFileW reports failure as INVALID_HANDLE_VALUE, not as null.
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    // A copy would close the same handle a second time.
    OpenHandle(const OpenHandle &) = delete;
    OpenHandle &operator=(const OpenHandle &) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

} // namespace

class TestTagFileWindows : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test and each data row, so a row starts with fresh files.
    void init();
    void failures_data();
    void failures();
    void readsTheTailWhileOthersWrite();
    void lockedRange();
    void driveNotReady();

private:
    // Held by pointer so that init() can replace it; the assignment removes the previous folder.
    std::unique_ptr<QTemporaryDir> dir_;
    QString folder_;
};

void TestTagFileWindows::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // A name outside the ANSI code page: paths must reach the system as UTF-16.
    folder_ = dir_->filePath(QStringLiteral("Lieder Ä Ω"));
    QVERIFY(QDir().mkpath(folder_ + QStringLiteral("/Unterordner")));
    // One byte short of the 128 that a read needs.
    QVERIFY(fixtures::writeFile(folder_ + QStringLiteral("/kurz.mp3"), QByteArray(127, 'x')));
    QVERIFY(fixtures::writeFile(folder_ + QStringLiteral("/leer.mp3"), QByteArray()));
    QVERIFY(fixtures::writeMp3(folder_ + QStringLiteral("/Lied.mp3"), fixtures::Tag{"T", "I", "A", "1999", "K"}, 300));
}

// Each row is read by path and by folder and name, and must give the same code both ways. For the
// empty name the second form still has a valid folder, yet 6 is expected there too.
void TestTagFileWindows::failures_data()
{
    QTest::addColumn<QString>("name"); // in the fixture folder; "" for an empty path
    QTest::addColumn<bool>("heldWithoutSharing");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("message");

    QTest::newRow("missing file") << "fehlt.mp3" << false << 2 << "Datei nicht gefunden";
    QTest::newRow("missing folder") << "fehlt/Lied.mp3" << false << 3 << "Ungültiger Dateiname";
    QTest::newRow("folder") << "Unterordner" << false << 5 << "Dateizugriff verweigert";
    QTest::newRow("empty path") << "" << false << 6 << "I/O-Fehler 6";
    QTest::newRow("127 bytes") << "kurz.mp3" << false << 131 << "I/O-Fehler 131";
    QTest::newRow("empty file") << "leer.mp3" << false << 131 << "I/O-Fehler 131";
    QTest::newRow("opened elsewhere without sharing") << "Lied.mp3" << true << 32 << "I/O-Fehler 32";
}

void TestTagFileWindows::failures()
{
    QFETCH(QString, name);
    QFETCH(bool, heldWithoutSharing);
    QFETCH(int, code);
    QFETCH(QString, message);

    // An empty name must give an empty path; joined to the folder it would name the folder itself.
    const QString path = name.isEmpty() ? QString() : folder_ + u'/' + name;
    std::unique_ptr<OpenHandle> held;
    if (heldWithoutSharing) {
        // Stays open through both reads below, so each of them meets the sharing conflict.
        held = std::make_unique<OpenHandle>(path, 0);
        QVERIFY(held->get() != INVALID_HANDLE_VALUE);
    }
    talvino::TIdentDaten record;
    // A value to recognise: it must survive both failed reads.
    record.Titel.assign("vorher");
    try {
        talvino::GetIdent(nativePath(path), record);
        QFAIL("the read did not fail");
    } catch (const talvino::EInOutError &e) {
        QCOMPARE(e.code(), code);
        QCOMPARE(QString::fromUtf8(e.what()), message);
    }
    QCOMPARE(record.Titel.view(), std::string_view("vorher"));
    // The same by folder and name, as the window's tag box reads.
    try {
        // The name goes over as UTF-8, which is plain ASCII for the names in the table.
        talvino::GetIdent(nativePath(folder_), name.toStdString(), record);
        QFAIL("the read in the folder did not fail");
    } catch (const talvino::EInOutError &e) {
        QCOMPARE(e.code(), code);
    }
    QCOMPARE(record.Titel.view(), std::string_view("vorher"));

    // Nothing stays open: once the other handle is gone, the file reads.
    if (heldWithoutSharing) {
        held.reset();
        talvino::GetIdent(nativePath(path), record);
        // The year comes from the file and not from the marker set above, so this read did fill
        // the record.
        QCOMPARE(record.Jahr.view(), std::string_view("1999"));
    }
}

void TestTagFileWindows::readsTheTailWhileOthersWrite()
{
    const QString path = folder_ + QStringLiteral("/Lied.mp3");
    // The handle has write access, so the reader's own open must also allow sharing for writing,
    // or Windows refuses it with a sharing violation.
    const OpenHandle writer(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    QVERIFY(writer.get() != INVALID_HANDLE_VALUE);
    const talvino::TagBlock block = talvino::readFileRecord(nativePath(path)).block;
    // Must match the tag that init() writes into Lied.mp3.
    const QByteArray expected = fixtures::Tag{"T", "I", "A", "1999", "K"}.block();
    QCOMPARE(QByteArray(reinterpret_cast<const char *>(block.data()), int(block.size())), expected);
}

void TestTagFileWindows::lockedRange()
{
    if (underWine())
        QSKIP("wine does not enforce LockFileEx against other handles; Windows reports 33 here");
    const QString path = folder_ + QStringLiteral("/Lied.mp3");
    const OpenHandle locker(path, FILE_SHARE_READ | FILE_SHARE_WRITE);
    QVERIFY(locker.get() != INVALID_HANDLE_VALUE);
    // Zero offsets start the range at byte 0, and MAXDWORD in both halves of the length takes it
    // past the end of any file here.
    OVERLAPPED whole{};
    // Without LOCKFILE_FAIL_IMMEDIATELY the call could wait for a lock held elsewhere instead of
    // failing the test.
    QVERIFY(LockFileEx(locker.get(), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, MAXDWORD, MAXDWORD,
                       &whole));
    try {
        talvino::readFileRecord(nativePath(path));
        QFAIL("the read did not fail");
    } catch (const talvino::EInOutError &e) {
        // The sharing mode lets the file be opened, so the failure comes from reading the locked
        // bytes: 33, not the 32 of a refused open.
        QCOMPARE(e.code(), 33);
    }
    // Windows releases a range only when start and length equal those of the lock.
    UnlockFileEx(locker.get(), 0, MAXDWORD, MAXDWORD, &whole);
}

void TestTagFileWindows::driveNotReady()
{
    if (underWine())
        QSKIP("wine has no drive without a medium; Windows reports 21 for one");
    // A removable or CD drive without a medium, should this machine have one.
    const UINT previousMode = SetErrorMode(SEM_FAILCRITICALERRORS);
    QString emptyDrive;
    const DWORD drives = GetLogicalDrives();
    // Bit 0 stands for A:, bit 3 for D:. The search ends at the first drive that qualifies.
    for (int letter = 0; letter < 26 && emptyDrive.isEmpty(); ++letter) {
        if (!(drives & (1u << letter)))
            continue;
        const std::wstring root{wchar_t(L'A' + letter), L':', L'\\'};
        const UINT type = GetDriveTypeW(root.c_str());
        // The order matters: fixed and network drives are never probed, and GetLastError is asked
        // directly after the call that failed.
        if ((type == DRIVE_REMOVABLE || type == DRIVE_CDROM)
            && !GetVolumeInformationW(root.c_str(), nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0)
            && GetLastError() == ERROR_NOT_READY)
            emptyDrive = QString::fromStdWString(root);
    }
    // Restored before the skip below, which leaves the function.
    SetErrorMode(previousMode);
    if (emptyDrive.isEmpty())
        QSKIP("no drive without a medium on this machine");
    try {
        talvino::readFileRecord(emptyDrive.toStdString() + "Lied.mp3");
        QFAIL("the read did not fail");
    } catch (const talvino::EInOutError &e) {
        QCOMPARE(e.code(), 21);
    }
}

// Creates a QCoreApplication, so no window system is needed.
QTEST_GUILESS_MAIN(TestTagFileWindows)
#include "tst_tag_file_windows.moc"
