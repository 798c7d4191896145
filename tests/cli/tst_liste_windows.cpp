// talvino-liste.exe: the same list bytes as on Linux, German order, names
// outside the ANSI code page, Windows' error numbers, and standard output
// that adds no CR.

#include "fixtures.h"
#include "run_program.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <windows.h>

using fixtures::readFile;
using fixtures::runListe;
using fixtures::RunResult;
using fixtures::writeFile;

class TestListeWindows : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesTheLinuxBytes();
    void shortFileStopsWithoutWriting();
    void neverWritesAnMp3();
    void redirectedTextIsUtf8_data();
    void redirectedTextIsUtf8();
    void consoleShowsEveryLetter();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString music_;
    QByteArray expected_;
};

void TestListeWindows::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    music_ = QDir::toNativeSeparators(dir_->filePath(QStringLiteral("Müsik Ω")));
    QVERIFY(QDir().mkpath(music_ + QStringLiteral("\\Unterordner.mp3")));

    // Written in one order, listed in German order: case ignored, umlauts
    // beside their base letter, numbers by value, equal names by code units.
    struct File {
        QString name;
        fixtures::Tag tag;
    };
    const QList<File> inGermanOrder{
            {QStringLiteral("apfel.mp3"), {"Apfel", "Gruppe", "Platte", "1987", "gut", ' '}},
            {QStringLiteral("Äpfel.mp3"), {"\xc4pfel", "B;C", "", "2001", "", '\0'}},
            {QStringLiteral("B.MP3"), {"Bee", "", "", "", "\x80\xff", '\0'}},
            {QStringLiteral("track 2.mp3"), {"Zwei", "Gruppe", "Platte", "1990", "", ' '}},
            {QStringLiteral("Track 10.mp3"), {"Zehn", "Gruppe", "Platte", "1991", "", ' '}},
            {QStringLiteral("Über.mp3"), {"\334ber", "", "", "", "", '\0'}},
            {QStringLiteral("Zebra.mp3"), {"Zebra", "Zoo", "", "2020", "", ' '}},
    };
    QList<fixtures::Tag> tags;
    for (const File &file : inGermanOrder)
        tags << file.tag;
    expected_ = fixtures::listText(tags);
    for (auto file = inGermanOrder.crbegin(); file != inGermanOrder.crend(); ++file)
        QVERIFY(writeFile(music_ + u'\\' + file->name, fixtures::audio(200) + file->tag.block()));
    QVERIFY(writeFile(music_ + QStringLiteral("\\notes.txt"), "keine MP3\n"));
}

void TestListeWindows::writesTheLinuxBytes()
{
    const RunResult toStdout = runListe({music_});
    QCOMPARE(toStdout.err, QByteArray());
    QCOMPARE(toStdout.status, 0);
    // Byte for byte: a CR added to each line end would show here.
    QCOMPARE(toStdout.out, expected_);

    const QString target = QDir::toNativeSeparators(dir_->filePath(QStringLiteral("Liste ö.csv")));
    QVERIFY(writeFile(target, "alte Liste\r\n"));
    const RunResult toFile = runListe({QStringLiteral("-o"), target, music_});
    QCOMPARE(toFile.status, 0);
    QCOMPARE(toFile.out, QByteArray());
    QCOMPARE(readFile(target), expected_);
    // The replace leaves no temporary file behind.
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("Liste ö.csv")});
}

void TestListeWindows::shortFileStopsWithoutWriting()
{
    const QString shortFile = music_ + QStringLiteral("\\track 95.mp3");
    QVERIFY(writeFile(shortFile, QByteArray(100, 'k')));
    const QString target = QDir::toNativeSeparators(dir_->filePath(QStringLiteral("liste.csv")));
    const QByteArray old = "alte Liste\r\n";
    QVERIFY(writeFile(target, old));

    const RunResult run = runListe({QStringLiteral("-o"), target, music_});
    QCOMPARE(run.status, 1);
    // Standard error is text, in the text mode a Windows console expects.
    QCOMPARE(run.err, (shortFile + QStringLiteral(": I/O-Fehler 131.\r\n")).toUtf8());
    QCOMPARE(readFile(target), old);
    QVERIFY(runListe({music_}).out.isEmpty());
}

void TestListeWindows::neverWritesAnMp3()
{
    const QString mp3 = music_ + QStringLiteral("\\Zebra.mp3");
    const QByteArray before = readFile(mp3);
    // Windows drops a trailing dot: "Zebra.mp3." is the MP3 itself.
    for (const QString &target : {mp3, mp3 + u'.', music_ + QStringLiteral("\\ZEBRA.Mp3")}) {
        const RunResult run = runListe({QStringLiteral("-o"), target, music_});
        QCOMPARE(run.status, 1);
        QCOMPARE(run.err,
                 (target + QStringLiteral(": Eine Liste wird nie in eine MP3-Datei geschrieben.\r\n")).toUtf8());
    }
    QCOMPARE(readFile(mp3), before);
}

void TestListeWindows::redirectedTextIsUtf8_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("onStandardError");
    QTest::addColumn<QString>("line");
    QTest::newRow("help") << QStringList{QStringLiteral("--help")} << 0 << false
                          << QStringLiteral(
                                     "Rückgabewert: 0 bei Erfolg; 1 bei einem Fehler, die LISTENDATEI bleibt dann");
    QTest::newRow("version") << QStringList{QStringLiteral("--version")} << 0 << false
                             << QStringLiteral("Dies ist freie Software: Sie dürfen sie verändern und weitergeben.");
    // Once written in code page 1252 while the other messages were UTF-8.
    QTest::newRow("usage error") << QStringList{QStringLiteral("--größe")} << 2 << true
                                 << QStringLiteral("talvino-liste: unbekannte Option 'größe'");
    QTest::newRow("missing folder") << QStringList{QStringLiteral("C:\\Gibt es nicht ÄÖÜ ж 日本")} << 1 << true
                                    << QStringLiteral("C:\\Gibt es nicht ÄÖÜ ж 日本: Datei nicht gefunden.");
}

void TestListeWindows::redirectedTextIsUtf8()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, status);
    QFETCH(bool, onStandardError);
    QFETCH(QString, line);
    const RunResult run = runListe(arguments);
    QCOMPARE(run.status, status);
    const QByteArray text = onStandardError ? run.err : run.out;
    QCOMPARE(onStandardError ? run.out : run.err, QByteArray());
    // UTF-8 on both streams, every line ended by CR LF.
    QVERIFY2(text.contains((line + QStringLiteral("\r\n")).toUtf8()), text.constData());
    QCOMPARE(text.count("\n"), text.count("\r\n"));
}

void TestListeWindows::consoleShowsEveryLetter()
{
    // A console of the test's own, in code page 850 as in a German
    // Windows: UTF-8 bytes would show there as "d├╝rfen", and "ж"
    // is not in it at all. Text written as UTF-16 shows as it is.
    const HANDLE output = GetStdHandle(STD_OUTPUT_HANDLE);
    const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
    FreeConsole();
    if (!AllocConsole())
        QSKIP("needs a console of its own (AllocConsole failed)");
    const auto restore = qScopeGuard([output, error] {
        FreeConsole();
        SetStdHandle(STD_OUTPUT_HANDLE, output);
        SetStdHandle(STD_ERROR_HANDLE, error);
    });
    SetConsoleOutputCP(850);
    SECURITY_ATTRIBUTES inherited{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
    const HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                      &inherited, OPEN_EXISTING, 0, nullptr);
    QVERIFY(screen != INVALID_HANDLE_VALUE);
    const auto closeScreen = qScopeGuard([screen] { CloseHandle(screen); });
    DWORD mode = 0;
    if (!GetConsoleMode(screen, &mode)) {
        // Where the run is meant to have a console, missing it is a fault.
        if (qEnvironmentVariableIsSet("TALVINO_CONSOLE_EXPECTED"))
            QFAIL("no console although a display is there");
        QSKIP("wine without a display makes no console: tst_liste_windows_console runs this on Xvfb");
    }

    // Both standard streams on the console, as when started from cmd.
    const auto onConsole = [screen](const QStringList &arguments) {
        QProcess process;
        process.setCreateProcessArgumentsModifier([screen](QProcess::CreateProcessArguments *args) {
            args->flags &= ~DWORD(CREATE_NO_WINDOW);
            args->startupInfo->hStdOutput = screen;
            args->startupInfo->hStdError = screen;
        });
        process.start(QStringLiteral(TALVINO_LISTE), arguments);
        return process.waitForFinished(30000) ? process.exitCode() : -1;
    };
    QCOMPARE(onConsole({QStringLiteral("--version")}), 0);
    // Short enough for one line of the console.
    const QString missing = QStringLiteral("C:\\fehlt ж");
    QCOMPARE(onConsole({missing}), 1);

    CONSOLE_SCREEN_BUFFER_INFO info{};
    QVERIFY(GetConsoleScreenBufferInfo(screen, &info));
    const int width = info.dwSize.X;
    QString shown;
    for (SHORT row = 0; row <= info.dwCursorPosition.Y; ++row) {
        std::wstring cells(std::size_t(width), L' ');
        DWORD read = 0;
        QVERIFY(ReadConsoleOutputCharacterW(screen, cells.data(), DWORD(width), COORD{0, row}, &read));
        shown += QString::fromWCharArray(cells.data(), int(read)).trimmed() + u'\n';
    }
    QVERIFY2(shown.contains(QStringLiteral("Dies ist freie Software: Sie dürfen sie verändern und weitergeben.\n")),
             qPrintable(shown));
    QVERIFY2(shown.contains(missing + QStringLiteral(": Datei nicht gefunden.\n")), qPrintable(shown));
}

QTEST_GUILESS_MAIN(TestListeWindows)
#include "tst_liste_windows.moc"
