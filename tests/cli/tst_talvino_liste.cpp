#include "fixtures.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct Run {
    int status = -1;
    QByteArray out;
    QByteArray err;
};

Run liste(const QStringList &arguments, const QString &workingDirectory = QString())
{
    QProcess process;
    process.setWorkingDirectory(workingDirectory);
    process.start(QStringLiteral(TALVINO_LISTE), arguments);
    Run run;
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit)
        return run;
    run.status = process.exitCode();
    run.out = process.readAllStandardOutput();
    run.err = process.readAllStandardError();
    return run;
}

const QByteArray header = "Titel;Interpret;Album;Jahr;Kommentar\r\n";
const fixtures::Tag first{"Erstes", "Gruppe", "Platte", "1987", "gut", ' '};
const fixtures::Tag second{"Zweites \x80", "B;C", "", "2001", "", '\0'};

} // namespace

class TestTalvinoListe : public QObject {
    Q_OBJECT
private slots:
    void init();
    void writesTheList();
    void shortFileStopsWithoutWriting();
    void failures_data();
    void failures();
    void usage_data();
    void usage();
    void help_data();
    void help();
    void version();

private:
    std::unique_ptr<QTemporaryDir> dir_;
    QString music_;
    QByteArray expected_;
};

void TestTalvinoListe::init()
{
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QVERIFY(QDir(dir_->path()).mkdir("musik"));
    music_ = QDir(dir_->filePath("musik")).canonicalPath();
    QVERIFY(fixtures::writeMp3(music_ + "/Track 10.mp3", second));
    QVERIFY(fixtures::writeMp3(music_ + "/track 9.MP3", first));
    QVERIFY(fixtures::writeMp3(music_ + "/.versteckt.mp3", first));
    QVERIFY(fixtures::writeFile(music_ + "/cover.jpg", "x"));
    expected_ = header + first.line() + "\r\n" + second.line() + "\r\n";
}

void TestTalvinoListe::writesTheList()
{
    const Run toStdout = liste({music_});
    QCOMPARE(toStdout.status, 0);
    QCOMPARE(toStdout.out, expected_);
    QVERIFY2(toStdout.err.isEmpty(), toStdout.err.constData());

    const Run here = liste({}, music_);
    QCOMPARE(here.out, expected_);

    const QString target = dir_->filePath("liste.csv");
    QVERIFY(fixtures::writeFile(target, QByteArray(9000, 'o')));
    const Run toFile = liste({"-o", target, music_});
    QCOMPARE(toFile.status, 0);
    QVERIFY(toFile.out.isEmpty());
    QCOMPARE(fixtures::readFile(target), expected_);
    QCOMPARE(liste({"--output", target, music_}).status, 0);
    QCOMPARE(fixtures::readFile(target), expected_);

    QVERIFY(QDir(dir_->path()).mkdir("leer"));
    QCOMPARE(liste({dir_->filePath("leer")}).out, header);
}

void TestTalvinoListe::shortFileStopsWithoutWriting()
{
    QVERIFY(fixtures::writeFile(music_ + "/track 95.mp3", QByteArray(100, 'k')));
    const QString target = dir_->filePath("liste.csv");
    const QByteArray old = "alte Liste\r\n";
    QVERIFY(fixtures::writeFile(target, old));

    const Run run = liste({"-o", target, music_});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, (music_ + "/track 95.mp3: I/O-Fehler 131.\n").toUtf8());
    QCOMPARE(fixtures::readFile(target), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"liste.csv"});
    QVERIFY(liste({music_}).out.isEmpty());
}

void TestTalvinoListe::failures_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing folder") << QString() << "fehlt" << "fehlt: Datei nicht gefunden.";
    QTest::newRow("missing target folder") << "fehlt/liste.csv" << "musik"
                                           << "fehlt/liste.csv: Datei fehlt/liste.csv kann nicht erstellt werden.";
    QTest::newRow("target is a folder") << "musik" << "musik" << "musik: Datei musik kann nicht erstellt werden.";
}

void TestTalvinoListe::failures()
{
    QFETCH(QString, target);
    QFETCH(QString, folder);
    QFETCH(QString, error);
    QStringList arguments;
    if (!target.isEmpty())
        arguments << "-o" << target;
    arguments << folder;
    const Run run = liste(arguments, dir_->path());
    QCOMPARE(run.status, 1);
    QVERIFY(run.out.isEmpty());
    QCOMPARE(QString::fromUtf8(run.err), error + "\n");
}

void TestTalvinoListe::usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("unknown option") << QStringList{"-x"};
    QTest::newRow("two folders") << QStringList{"a", "b"};
    QTest::newRow("-o without a name") << QStringList{"-o"};
}

void TestTalvinoListe::usage()
{
    QFETCH(QStringList, arguments);
    const Run run = liste(arguments, dir_->path());
    QCOMPARE(run.status, 2);
    QVERIFY(run.out.isEmpty());
    QVERIFY2(run.err.startsWith("talvino-liste: ") && run.err.contains("Aufruf: talvino-liste [-o LISTENDATEI] [ORDNER]"),
             run.err.constData());
}

void TestTalvinoListe::help_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << "--help";
    QTest::newRow("-h") << "-h";
    QTest::newRow("--help-all") << "--help-all";
}

void TestTalvinoListe::help()
{
    QFETCH(QString, option);
    // Run in the music folder: help must not list it.
    const QStringList before = QDir(music_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    const Run run = liste({option}, music_);
    QCOMPARE(run.status, 0);
    QVERIFY2(run.err.isEmpty(), run.err.constData());
    const QString text = QString::fromUtf8(run.out);
    QVERIFY2(text.startsWith("Aufruf: talvino-liste [-o LISTENDATEI] [ORDNER]\n"), run.out.constData());
    QVERIFY2(text.contains("--output <LISTENDATEI>") && text.contains("Optionen:") && text.contains("Zeigt diese Hilfe"),
             run.out.constData());
    for (const char *english : {"Usage", "Options", "Arguments", "Displays"})
        QVERIFY2(!text.contains(QLatin1String(english)), english);
    QVERIFY2(!run.out.contains("Titel;Interpret"), "help wrote a list");
    for (const QString &line : text.split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(line));
    QCOMPARE(QDir(music_).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

void TestTalvinoListe::version()
{
    const Run run = liste({"--version"});
    QCOMPARE(run.status, 0);
    const QStringList lines = QString::fromUtf8(run.out).split(u'\n');
    QVERIFY2(lines.size() >= 3, run.out.constData());
    QVERIFY2(QRegularExpression("^talvino-liste \\(TALVINO\\) \\d+\\.\\d+\\.\\d+$").match(lines[0]).hasMatch(),
             qPrintable(lines[0]));
    QVERIFY2(lines[1].startsWith("Copyright (C) "), qPrintable(lines[1]));
    QVERIFY2(lines[2].contains("MIT"), qPrintable(lines[2]));
}

QTEST_GUILESS_MAIN(TestTalvinoListe)
#include "tst_talvino_liste.moc"
