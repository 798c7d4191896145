#include "ui/directory_list_box.h"
#include "ui/file_list_box.h"
#include "ui/frm_ident.h"
#include "ui/progress_bar.h"
#include "ui/save_dialog.h"
#include "ui/talvino_application.h"

#ifndef _WIN32
#include "deep_folder.h"
#include "write_failures.h"
#endif
#include "fixtures.h"
#include "form_child.h"
#include "listfile/rows/csv_fixtures.h"
#include "modal_widget.h"
#include "run_program.h"

#include <QAccessible>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QLineEdit>
#include <QListView>
#include <QProcess>
#include <QScreen>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QTreeView>
#include <QUrl>

#include <QPushButton>
#include <QStandardPaths>

#include <algorithm>
#include <memory>

#ifndef _WIN32
#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

using talvino::CsvFileDialog;
using talvino::TFrmIdent;

namespace {

// Answers the save dialog when it opens: records what it offers, then lets
// answer fill it in and close it.
class DialogAnswer {
public:
    explicit DialogAnswer(std::function<void(CsvFileDialog *)> answer)
        : watch_([this, answer = std::move(answer)](CsvFileDialog *dialog) {
            seen = true;
            offered = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->text();
            position = dialog->frameGeometry().topLeft();
            size = dialog->frameGeometry().size();
            modality = dialog->windowModality();
            filters = dialog->nameFilters();
            chosenFilter = dialog->selectedNameFilter();
            folder = dialog->directory().absolutePath();
            suffix = dialog->defaultSuffix();
            acceptMode = dialog->acceptMode();
            fileMode = dialog->fileMode();
            ownDialog = dialog->testOption(QFileDialog::DontUseNativeDialog);
            confirmsOverwrite = !dialog->testOption(QFileDialog::DontConfirmOverwrite);
            answer(dialog);
        })
    {}

    bool seen = false;
    QString offered;
    QPoint position;
    QSize size;
    Qt::WindowModality modality = Qt::NonModal;
    QStringList filters;
    QString chosenFilter;
    QString folder;
    QString suffix;
    QFileDialog::AcceptMode acceptMode = QFileDialog::AcceptOpen;
    QFileDialog::FileMode fileMode = QFileDialog::ExistingFile;
    bool ownDialog = false;
    bool confirmsOverwrite = false;

private:
    ModalWatch<CsvFileDialog> watch_;
};

std::function<void(CsvFileDialog *)> typeName(const QString &name)
{
    return [name](CsvFileDialog *dialog) {
        auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit->setText(name);
        QTest::keyClick(edit, Qt::Key_Return);
    };
}

// The list talvino-liste writes for folder: what the window must write.
QByteArray listeOutput(const QString &folder)
{
    return fixtures::runListe({folder}).out;
}

#ifndef _WIN32
// A file's bytes, read by the bytes of its path.
QByteArray readBytes(const QByteArray &path)
{
    QByteArray bytes;
    const int fd = ::open(path.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return "(fehlt)";
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}

// The names in a folder as bytes, sorted.
QByteArrayList entryNames(const QByteArray &folder)
{
    QByteArrayList names;
    if (DIR *dir = ::opendir(folder.constData())) {
        while (const dirent *entry = ::readdir(dir))
            if (qstrcmp(entry->d_name, ".") != 0 && qstrcmp(entry->d_name, "..") != 0)
                names << entry->d_name;
        ::closedir(dir);
    }
    std::sort(names.begin(), names.end());
    return names;
}
#endif

// Notes whether window was painted after a save dialog hid.
class PaintWatch : public QObject {
public:
    explicit PaintWatch(QWidget *window)
        : window_(window)
    {
        qApp->installEventFilter(this);
    }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    bool paintedSinceDialogHid = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide && qobject_cast<CsvFileDialog *>(watched)) {
            dialogHid_ = true;
            paintedSinceDialogHid = false;
        } else if (event->type() == QEvent::Paint && watched == window_ && dialogHid_) {
            paintedSinceDialogHid = true;
        }
        return false;
    }

private:
    QWidget *window_;
    bool dialogHid_ = false;
};

// Names that are not plain in every encoding: on POSIX bytes that are not
// UTF-8 (old Latin-1 names), shown with U+FFFD; on Windows, where names are
// UTF-16, letters outside the ANSI code page.
#ifdef _WIN32
const QByteArray oddName = "A\xC3\xA9 \xD0\x96.MP3";
const QByteArray oddShortName = "z\xC3\xBC \xD0\x96 kurz.mp3";
const QString oddShortShown = QString::fromUtf8(oddShortName);
#else
const QByteArray oddName = "A\xE9.MP3";
const QByteArray oddShortName = "z\xFC kurz.mp3";
const QString oddShortShown = QString::fromUtf8("z\uFFFD kurz.mp3");
#endif

#ifdef _WIN32
// Why a test of names as bytes has nothing to check on Windows.
constexpr const char *namesAreText = "Windows keeps names as UTF-16 text: no name there is bytes that are not text";
#endif

// Calls act once while an export is under way (the wait cursor shows, no
// dialog is open), from the event loop the window runs meanwhile.
class DuringExport {
public:
    explicit DuringExport(std::function<void()> act)
    {
        poll_.setInterval(5);
        QObject::connect(&poll_, &QTimer::timeout, [this, act = std::move(act)]() {
            if (!QGuiApplication::overrideCursor() || QApplication::activeModalWidget())
                return;
            poll_.stop();
            act();
            done = true;
        });
        poll_.start();
    }

    bool done = false;

private:
    QTimer poll_;
};

// Counts the paint events of one widget.
class PaintCount : public QObject {
public:
    explicit PaintCount(QWidget *widget) { widget->installEventFilter(this); }

    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

#ifndef _WIN32
// A view of a folder whose reads wait while a gate file exists, mounted for
// the test's life (see held_fs.cpp).
class HeldMedium {
public:
    HeldMedium(const QByteArray &source, const QByteArray &mountPoint, const QByteArray &gate)
        : mountPoint_(mountPoint)
    {
#ifdef HELD_FS
        if (const char *missing = fixtures::fuseUnavailable()) {
            why_ = QString::fromLatin1(missing);
            return;
        }
        if (!fixtures::writeFile(gate, QByteArray()) || ::mkdir(mountPoint.constData(), 0755) != 0) {
            why_ = "the medium's folders cannot be made";
            return;
        }
        server_ = fixtures::startFuseServer(HELD_FS, {source.constData(), mountPoint.constData(), gate.constData()},
                                            mountPoint);
        if (server_ > 0)
            return;
        why_ = "a FUSE file system cannot be mounted here";
#else
        Q_UNUSED(source);
        Q_UNUSED(gate);
        why_ = "libfuse3 was not found when the tests were built: no FUSE medium";
#endif
    }
    ~HeldMedium()
    {
        if (server_ > 0)
            fixtures::stopFuseServer(mountPoint_, server_);
    }
    HeldMedium(const HeldMedium &) = delete;
    HeldMedium &operator=(const HeldMedium &) = delete;

    // Why there is no medium; empty when it is mounted.
    QString whyNot() const
    {
        return why_;
    }

private:
    QByteArray mountPoint_;
    pid_t server_ = -1;
    QString why_;
};

// What a FIFO holds for a reader that comes now: nothing when no writer has
// it open.
QByteArray fifoContents(const QByteArray &path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return "(nicht lesbar)";
    QByteArray bytes;
    char buffer[4096];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) > 0;)
        bytes.append(buffer, got);
    ::close(fd);
    return bytes;
}
#endif

const fixtures::Tag lied{"Lied", "Gruppe", "Platte", "1987", "gut", ' '};
const fixtures::Tag nul{"Null \x80\xE4", "B;C", "", "2001", "", '\0'};

} // namespace

class TestExport : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void altLWritesWhatTheCommandWrites();
    void secondFileTypeWritesTheCsv();
    void treeTypeWritesWhatTheCommandWritesForATree();
    void walkShowsTheBarBusy();
    void treeTargetIsCheckedAgainstTheTree();
    void secondExportProposesTheLastFile_data();
    void secondExportProposesTheLastFile();
    void cancelChangesNothing();
    void shortFileStopsTheExport_data();
    void shortFileStopsTheExport();
    void writeFailureSaysItsCause_data();
    void writeFailureSaysItsCause();
    void folderDeeperThanPathMax();
    void saveDialogInAFolderDeeperThanPathMax();
    void emptyListWritesHeaderAndBarLooksIdle();
    void missingFolderIsRefusedByTheDialog();
    void mp3IsRefusedByTheDialog_data();
    void mp3IsRefusedByTheDialog();
    void failedFolderChangeKeepsTheExportOnTheOldFolder();
    void folderThatIsNotUtf8();
    void lookAlikeNamesKeepTheirIdentity_data();
    void lookAlikeNamesKeepTheirIdentity();
    void viewListsEveryNameBesideBytes();
    void persistsNothing();
    void dialogStartsOutsideAHugeFolder();
    void escapeStopsTheExport_data();
    void escapeStopsTheExport();
    void escapeStopsTheWalk();
    void windowLivesDuringTheExport();

private:
    void openForm();
    void pressAltL() { QTest::keyClick(form_.get(), Qt::Key_L, Qt::AltModifier); }

    std::unique_ptr<QTemporaryDir> dir_;
#ifndef _WIN32
    // Unmounted once the window and the working directory have left it.
    std::unique_ptr<HeldMedium> medium_;
#endif
    std::unique_ptr<TFrmIdent> form_;
    QString music_;
    QString startDir_;
};

void TestExport::init()
{
    startDir_ = QDir::currentPath();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QDir(dir_->path()).mkdir("musik");
    music_ = QDir(dir_->filePath("musik")).canonicalPath();
    const QByteArray root = fixtures::pathBytes(music_) + fixtures::separator;
    QVERIFY(fixtures::writeMp3(root + "b.mp3", lied));
    QVERIFY(fixtures::writeMp3(root + oddName, nul));
    QVERIFY(fixtures::writeMp3(root + "Track 10.mp3", nul));
    QVERIFY(fixtures::writeMp3(root + "track 9.mp3", lied));
    QVERIFY(fixtures::writeMp3(root + ".versteckt.mp3", lied));
    QVERIFY(fixtures::hide(music_ + QStringLiteral("/.versteckt.mp3")));
    QVERIFY(QDir::setCurrent(music_));
}

void TestExport::cleanup()
{
    form_.reset();
    QDir::setCurrent(startDir_);
#ifndef _WIN32
    medium_.reset();
#endif
    fixtures::removeTree(fixtures::pathBytes(dir_->path()));
    dir_.reset();
}

void TestExport::openForm()
{
    form_ = std::make_unique<TFrmIdent>();
    talvino::Application::instance()->setMainForm(form_.get());
    form_->show();
    form_->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestExport::altLWritesWhatTheCommandWrites()
{
    openForm();
    auto *bar = formChild<QProgressBar>(form_.get(), "ScrDatei");
    QList<int> positions;
    connect(bar, &QProgressBar::valueChanged, this, [&positions](int value) { positions << value; });
    const QString target = dir_->filePath("liste.csv");

    // The window is painted whole once the dialog is gone, before the first
    // file is read: no event loop runs until the export ends.
    PaintWatch paints(form_.get());
    bool paintedBeforeExport = false;
    connect(bar, &QProgressBar::valueChanged, this, [&]() {
        if (positions.size() == 1)
            paintedBeforeExport = paints.paintedSinceDialogHid;
    });

    const DialogAnswer dialog(typeName(target));
    pressAltL();
    QTRY_VERIFY(QFile::exists(target));
    QVERIFY(dialog.seen);
    QVERIFY2(paintedBeforeExport, "the window was not painted between the dialog and the export");

    const QByteArray expected = listeOutput(music_);
    QCOMPARE(expected.size(), 38 + 4 * 130);
    QCOMPARE(fixtures::readFile(target), expected);
    QCOMPARE(positions, QList<int>({1, 2, 3, 0}));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(bar->maximum(), 4);
    QVERIFY2(!QGuiApplication::overrideCursor(), "the wait cursor must be gone");
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"liste.csv"});

    // The dialog: empty the first time, modal, placed by the stored rule.
    QVERIFY(dialog.offered.isEmpty());
    QCOMPARE(dialog.modality, Qt::ApplicationModal);
    const QRect screen = form_->screen()->geometry();
    QCOMPARE(dialog.position, QPoint(screen.x() + (screen.width() - dialog.size.width()) / 2,
                                     screen.y() + (screen.height() - dialog.size.height()) / 3));
    QCOMPARE(dialog.filters, QStringList({"Comma Separated Values (*.csv)", "CSV (UTF-8) (*.csv)",
                                          "CSV mit Unterordnern (UTF-8) (*.csv)"}));
    QCOMPARE(dialog.chosenFilter, dialog.filters.first());
    QCOMPARE(dialog.suffix, QStringLiteral("csv"));
    QCOMPARE(dialog.acceptMode, QFileDialog::AcceptSave);
    QCOMPARE(dialog.fileMode, QFileDialog::AnyFile);
    QVERIFY(dialog.ownDialog);
    QVERIFY(dialog.confirmsOverwrite);
}

// The second file type writes what talvino-liste --format csv writes, the
// files' best tags; the next run starts with the first type again and writes the fixed-width list.
void TestExport::secondFileTypeWritesTheCsv()
{
    // Beside the version 1 files, every kind of version 2 tag.
    QVERIFY(csvfixtures::writeAll(music_));
    openForm();
    const QString csv = dir_->filePath("tabelle.csv");
    {
        const DialogAnswer dialog([csv](CsvFileDialog *open) {
            open->selectNameFilter(open->nameFilters().value(1));
            typeName(csv)(open);
        });
        pressAltL();
        QTRY_VERIFY(QFile::exists(csv));
    }
    const QByteArray expected = fixtures::runListe({QStringLiteral("--format"), QStringLiteral("csv"), music_}).out;
    QVERIFY(expected.startsWith(csvfixtures::head));
    for (const csvfixtures::File &file : csvfixtures::files())
        QVERIFY2(expected.contains("\r\n" + file.row + "\r\n"), file.what);
    QCOMPARE(fixtures::readFile(csv), expected);
    // Input reaches the window through the event loop, as a person's would.
    QTest::qWait(50);

    // The same file again, the question to replace it answered Yes.
    const BoxWatcher replace;
    const DialogAnswer again([](CsvFileDialog *dialog) {
        QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
    });
    pressAltL();
    const QByteArray list = listeOutput(music_);
    QTRY_COMPARE(fixtures::readFile(csv), list);
    QCOMPARE(again.chosenFilter, QStringLiteral("Comma Separated Values (*.csv)"));
}

// The third file type lists the folder with its subfolders: what
// talvino-liste -r -f csv writes. It is chosen by keyboard alone, a screen
// reader names it, and the next run starts with the first type again.
void TestExport::treeTypeWritesWhatTheCommandWritesForATree()
{
    const QByteArray root = fixtures::pathBytes(music_) + fixtures::separator;
#ifdef _WIN32
    const QByteArray oddFolder = "\xC3\x84ltere \xD0\x96";
#else
    const QByteArray oddFolder = "\xC4ltere";
#endif
    const QByteArray second = "Alben" + QByteArray(1, fixtures::separator) + "Zweite Ebene";
    for (const QByteArray &folder :
         {QByteArray("Alben"), second, oddFolder, QByteArray("leer"), QByteArray(".versteckt")})
#ifdef _WIN32
        QVERIFY(QDir().mkdir(fixtures::pathText(root + folder)));
#else
        QCOMPARE(::mkdir((root + folder).constData(), 0755), 0);
#endif
    QVERIFY(fixtures::hide(music_ + QStringLiteral("/.versteckt")));
    QVERIFY(fixtures::writeMp3(root + "Alben" + fixtures::separator + "eins.mp3", lied));
    QVERIFY(fixtures::writeMp3(root + second + fixtures::separator + "zwei.mp3", nul));
    QVERIFY(fixtures::writeMp3(root + second + fixtures::separator + oddName, lied));
    QVERIFY(fixtures::writeMp3(root + oddFolder + fixtures::separator + "drei.mp3", nul));
    QVERIFY(fixtures::writeMp3(root + ".versteckt" + fixtures::separator + "vier.mp3", lied));
    const QByteArray expected =
            fixtures::runListe({QStringLiteral("-r"), QStringLiteral("-f"), QStringLiteral("csv"), music_}).out;
    QCOMPARE(expected.count("\r\n"), 1 + 8);
    QVERIFY(expected.contains("zwei.mp3;Null"));

    openForm();
    auto *bar = formChild<talvino::TProgressBar>(form_.get(), "ScrDatei");
    QList<int> positions;
    connect(bar, &QProgressBar::valueChanged, this, [&positions](int value) { positions << value; });
    const QString target = dir_->filePath("baum.csv");
    QString typeName, typeDescription, typeChosen;
    bool typeReached = false;
    const DialogAnswer dialog([&](CsvFileDialog *shown) {
        auto *edit = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit->setText(target);
        edit->setFocus();
        // From the name to the file type by Tab, as a person without a mouse.
        auto *types = shown->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
        for (int tab = 0; tab < 10 && shown->focusWidget() != types; ++tab)
            QTest::keyClick(shown->focusWidget(), Qt::Key_Tab);
        typeReached = shown->focusWidget() == types;
        if (!typeReached) {
            QTest::keyClick(shown, Qt::Key_Escape);
            return;
        }
        QTest::keyClick(types, Qt::Key_Down);
        QTest::keyClick(types, Qt::Key_Down);
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(types);
        typeName = iface->text(QAccessible::Name);
        typeDescription = iface->text(QAccessible::Description);
        typeChosen = iface->text(QAccessible::Value);
        QTest::keyClick(types, Qt::Key_Return);
    });
    pressAltL();
    QTRY_VERIFY(dialog.seen);
    QVERIFY2(typeReached, "Tab does not reach the file type");
    QTRY_VERIFY(QFile::exists(target));
    // Qt names a box on Linux by its text (its label by a relation), on
    // Windows by its own name.
    QCOMPARE(typeChosen, QStringLiteral("CSV mit Unterordnern (UTF-8) (*.csv)"));
#ifdef Q_OS_UNIX
    QCOMPARE(typeName, typeChosen);
#else
    QCOMPARE(typeName, QStringLiteral("Dateityp"));
#endif
    QVERIFY2(typeDescription.contains(QStringLiteral("Unterordner")), qPrintable(typeDescription));
    QCOMPARE(fixtures::readFile(target), expected);
    // The progress counts the files of the whole tree.
    QCOMPARE(bar->maximum(), 8);
    QCOMPARE(positions, QList<int>({1, 2, 3, 4, 5, 6, 7, 0}));
    QVERIFY(!bar->isWalking());
    QVERIFY(bar->accessibleDescription().isEmpty());
    QVERIFY2(!QGuiApplication::overrideCursor(), "the wait cursor must be gone");
    QTest::qWait(50);

    // Nothing of the choice is kept: the next dialog offers the default list.
    const DialogAnswer again([](CsvFileDialog *shown) { QTest::keyClick(shown, Qt::Key_Escape); });
    pressAltL();
    QTRY_VERIFY(again.seen);
    QCOMPARE(again.chosenFilter, QStringLiteral("Comma Separated Values (*.csv)"));
    QCOMPARE(again.filters.size(), 3);
}

// While the tree is walked the total is not known: the bar is busy, not
// idle as for an empty list, and a screen reader hears what is found.
void TestExport::walkShowsTheBarBusy()
{
    talvino::TProgressBar bar;
    bar.setTextVisible(false);
    bar.setAccessibleDescription(QStringLiteral("eigene"));
    bar.resize(153, 17);
    bar.setRange(0, 0);
    const auto look = [&bar]() { return bar.grab().toImage().convertToFormat(QImage::Format_RGB32); };
    const QImage idle = look();
    bar.startWalk();
    QCOMPARE(bar.minimum(), 0);
    QCOMPARE(bar.maximum(), 0);
    QVERIFY(look() != idle);
    bar.showFound(12, 345);
    QCOMPARE(bar.accessibleDescription(), QStringLiteral("Durchsucht: 12 Ordner, 345 Dateien"));
    bar.endWalk();
    QCOMPARE(look(), idle);
    QCOMPARE(bar.accessibleDescription(), QStringLiteral("eigene"));
}

// A list never goes into a file of the tree, also one deep in it under
// another name and without an MP3's bytes, which the dialog, knowing only
// the folder's files, lets pass.
void TestExport::treeTargetIsCheckedAgainstTheTree()
{
#ifdef _WIN32
    QSKIP("a file's other names are told by its inode, which Windows' folder read gives none");
#else
    const QByteArray deep = fixtures::pathBytes(music_) + "/Alben/tief";
    QVERIFY(QDir().mkpath(fixtures::pathText(deep)));
    const QByteArray mp3(200, 'k');
    QVERIFY(fixtures::writeFile(deep + "/kein lied.mp3", mp3));
    const QString target = dir_->filePath("liste.csv");
    QCOMPARE(::link((deep + "/kein lied.mp3").constData(), fixtures::pathBytes(target).constData()), 0);
    openForm();
    bool closed = false;
    const DialogAnswer dialog([&](CsvFileDialog *shown) {
        shown->selectNameFilter(shown->nameFilters().value(2));
        typeName(target)(shown);
        closed = !shown->isVisible();
        if (!closed)
            shown->reject();
    });
    const BoxWatcher boxes;
    pressAltL();
    QTRY_VERIFY(dialog.seen);
    QVERIFY2(closed, "the dialog refused the target");
    QTRY_COMPARE(boxes.boxes.size(), 2);
    QVERIFY2(boxes.boxes[0].text.contains("already exists"), qPrintable(boxes.boxes[0].text));
    QCOMPARE(boxes.boxes[1].text, QStringLiteral("Eine Liste wird nie in eine MP3-Datei geschrieben."));
    QCOMPARE(fixtures::readFile(target), mp3);
    QCOMPARE(fixtures::readFile(fixtures::pathText(deep + "/kein lied.mp3")), mp3);
    QCOMPARE(formChild<QProgressBar>(form_.get(), "ScrDatei")->value(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());
#endif
}

void TestExport::secondExportProposesTheLastFile_data()
{
    QTest::addColumn<QString>("typed"); // in the test's folder
    QTest::addColumn<QString>("written"); // the list's name there
    QTest::addColumn<int>("longerThan"); // the length of the list's path
    QTest::newRow("with the suffix csv added") << "liste"
                                               << "liste.csv" << 0;
    // Longer than the 259 characters a Windows name field takes.
    const QString longName = QString(200, u'o') + u'/' + QString(100, u'l') + QStringLiteral(".csv");
    QTest::newRow("a path longer than a Windows name field") << longName << longName << 300;
}

void TestExport::secondExportProposesTheLastFile()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QFETCH(int, longerThan);
    const QString target = dir_->filePath(written);
    QVERIFY(target.size() > longerThan);
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    openForm();
    const DialogAnswer first(typeName(dir_->filePath(typed)));
    pressAltL();
    QTRY_VERIFY(first.seen);
    QTRY_VERIFY2(QFile::exists(target), "the list is written where it was named, with the default suffix");
    const QByteArray once = fixtures::readFile(target);
    QVERIFY(QFile::remove(target));
    // Input reaches the window through the event loop, as a person's would.
    QTest::qWait(50);

    const DialogAnswer second([](CsvFileDialog *dialog) {
        QTest::keyClick(dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
    });
    pressAltL();
    QTRY_VERIFY(QFile::exists(target));
    // As the system writes a path: with "\" on Windows.
    QCOMPARE(second.offered, QDir::toNativeSeparators(target));
    QCOMPARE(fixtures::readFile(target), once);
}

void TestExport::cancelChangesNothing()
{
    openForm();
    auto *bar = formChild<QProgressBar>(form_.get(), "ScrDatei");
    const DialogAnswer dialog([](CsvFileDialog *d) { QTest::keyClick(d, Qt::Key_Escape); });
    pressAltL();
    QTRY_VERIFY(dialog.seen);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

void TestExport::shortFileStopsTheExport_data()
{
    QTest::addColumn<QByteArray>("shortName");
    QTest::addColumn<int>("others");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("linkTo"); // empty: a file too short for a tag
    QTest::addColumn<QString>("message");
    const QString tooShort = QStringLiteral("I/O-Fehler 131.");
    QTest::newRow("first row") << QByteArray("0 kurz.mp3") << 0 << 0 << "0 kurz.mp3" << QByteArray() << tooShort;
    QTest::newRow("between others") << QByteArray("c kurz.mp3") << 0 << 2 << "c kurz.mp3" << QByteArray() << tooShort;
    QTest::newRow("last of many, a name not plain everywhere")
            << oddShortName << 60 << 64 << oddShortShown << QByteArray() << tooShort;
#ifndef _WIN32
    // Whether it is a file cannot be told: it is listed, and its read fails.
    QTest::newRow("a dangling symlink") << QByteArray("c weg.mp3") << 0 << 2 << "c weg.mp3"
                                        << QByteArray("fehlt/lied.mp3") << QStringLiteral("Datei nicht gefunden.");
#endif
}

void TestExport::shortFileStopsTheExport()
{
    QFETCH(QByteArray, shortName);
    QFETCH(int, others);
    QFETCH(int, row);
    QFETCH(QString, shown);
    QFETCH(QByteArray, linkTo);
    QFETCH(QString, message);
    const QByteArray root = fixtures::pathBytes(music_) + fixtures::separator;
#ifndef _WIN32
    if (!linkTo.isEmpty())
        QCOMPARE(::symlink(linkTo.constData(), (root + shortName).constData()), 0);
#endif
    if (linkTo.isEmpty())
        QVERIFY(fixtures::writeFile(root + shortName, QByteArray(50, 'k')));
    for (int i = 0; i < others; ++i)
        QVERIFY(fixtures::writeMp3(root + "m " + QByteArray::number(i + 10) + ".mp3", lied));
    const QString target = dir_->filePath("liste.csv");
    const QByteArray old = "alte Liste\r\n";
    QVERIFY(fixtures::writeFile(target, old));
    openForm();
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    QCOMPARE(files->names().at(std::size_t(row)), shortName.toStdString());

    const DialogAnswer dialog(typeName(target));
    const BoxWatcher boxes;
    pressAltL();
    QTRY_COMPARE(boxes.boxes.size(), 2);
    QVERIFY2(boxes.boxes[0].text.contains("already exists"), "the dialog asks before replacing the file");
    QCOMPARE(boxes.boxes[1].title, QStringLiteral("TALVINO"));
    // The message as before, the culprit's name on a line below it.
    QCOMPARE(boxes.boxes[1].text, message + '\n' + shown);
    QCOMPARE(boxes.boxes[1].icon, QMessageBox::Critical);
    QCOMPARE(fixtures::readFile(target), old);
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"liste.csv"});
    QCOMPARE(formChild<QProgressBar>(form_.get(), "ScrDatei")->value(), 0);
    QVERIFY(!QGuiApplication::overrideCursor());

    // Once the box is closed, the file is selected and in view.
    const QModelIndex culprit = files->model()->index(row, 0);
    QCOMPARE(files->selectionModel()->selectedIndexes(), QModelIndexList{culprit});
    QCOMPARE(files->currentIndex(), culprit);
    QVERIFY2(files->viewport()->rect().contains(files->visualRect(culprit)), "the file is scrolled into view");
    QCOMPARE(files->selectedPath(), (root + shortName).toStdString());
}

void TestExport::writeFailureSaysItsCause_data()
{
    QTest::addColumn<QByteArray>("medium");
    QTest::addColumn<QByteArray>("cause");
#ifndef _WIN32
    for (const fixtures::WriteFailure &failure : fixtures::writeFailures())
        QTest::newRow(failure.name) << failure.medium << failure.cause;
#else
    QTest::newRow("none here") << QByteArray() << QByteArray();
#endif
}

// A list that cannot be written says why below the message, in the error
// box as on the program's standard error.
void TestExport::writeFailureSaysItsCause()
{
#ifdef _WIN32
    QSKIP("a full disk and a failing medium are made with a tmpfs and FUSE");
#else
    QFETCH(QByteArray, medium);
    QFETCH(QByteArray, cause);
    const QByteArray folder = fixtures::pathBytes(QDir(dir_->path()).canonicalPath()) + "/medium";
    QVERIFY(QDir().mkdir(QFile::decodeName(folder)));
#ifdef REFUSING_FS
    const fixtures::FailingMedium mounted(folder, medium, REFUSING_FS);
#else
    const fixtures::FailingMedium mounted(folder, medium, nullptr);
#endif
    if (mounted.skip())
        QSKIP(mounted.skip());
    const QByteArray target = folder + "/liste.csv";
    openForm();
    const DialogAnswer dialog(typeName(QFile::decodeName(target)));
    const BoxWatcher boxes;
    pressAltL();
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QCOMPARE(boxes.boxes[0].icon, QMessageBox::Critical);
    // The first line as it always was, the cause below it.
    QCOMPARE(boxes.boxes[0].text, QStringLiteral("Stream-Write-Fehler.\n") + QString::fromUtf8(cause));
    QCOMPARE(entryNames(folder), medium.isEmpty() ? QByteArrayList{"fuellung"} : QByteArrayList());

    const fixtures::RunResult run = fixtures::runListe({"-o", QFile::decodeName(target), music_});
    QCOMPARE(run.status, 1);
    QCOMPARE(run.err, target + ": Stream-Write-Fehler.\n" + cause + '\n');
    QCOMPARE(entryNames(folder), medium.isEmpty() ? QByteArrayList{"fuellung"} : QByteArrayList());
#endif
}

void TestExport::folderDeeperThanPathMax()
{
#ifdef _WIN32
    QSKIP("PATH_MAX is a POSIX limit");
#else
    // Reached one folder at a time, as a user gets there: entered, listed,
    // exported and its tags shown, the files opened in their folder.
    const fixtures::DeepFolder deep(fixtures::pathBytes(music_));
    QVERIFY(deep.isValid());
    QVERIFY(deep.writeFile("b.mp3", fixtures::audio(500) + lied.block()));
    QVERIFY(deep.writeFile("a.mp3", fixtures::audio(500) + nul.block()));
    openForm();
    form_->openRequestedFolder(deep.path());
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    QCOMPARE(files->folder(), deep.path().toStdString());
    QCOMPARE(files->names(), std::vector<std::string>({"a.mp3", "b.mp3"}));

    const BoxWatcher boxes;
    files->setFocus();
    files->selectRow(1);
    QTest::keyClick(files, Qt::Key_Return);
    QTRY_COMPARE(boxes.boxes.size(), 1);
    QVERIFY2(boxes.boxes[0].text.contains(QStringLiteral("Lied")), qPrintable(boxes.boxes[0].text));

    // Both formats, each what talvino-liste writes for that folder.
    const QString target = dir_->filePath("liste.csv");
    form_->exportTo(fixtures::pathBytes(target).toStdString());
    QCOMPARE(fixtures::readFile(target), fixtures::listText({nul, lied}));
    QCOMPARE(fixtures::readFile(target), fixtures::runListeRaw("/", {deep.path()}).out);
    const QString table = dir_->filePath("tabelle.csv");
    form_->exportTo(fixtures::pathBytes(table).toStdString(), talvino::ListFormat::csv);
    const QByteArray csv = fixtures::runListeRaw("/", {"-f", "csv", deep.path()}).out;
    QVERIFY(csv.contains("\r\nb.mp3;Lied;Gruppe;Platte;1987;gut;"));
    QCOMPARE(fixtures::readFile(table), csv);
    QCOMPARE(deep.readFile("a.mp3"), fixtures::audio(500) + nul.block());
    QCOMPARE(deep.readFile("b.mp3"), fixtures::audio(500) + lied.block());
    form_.reset();
#endif
}

void TestExport::saveDialogInAFolderDeeperThanPathMax()
{
#ifdef _WIN32
    QSKIP("PATH_MAX is a POSIX limit");
#else
    // The dialog shows the folder the window shows, however deep; a name
    // typed without a folder goes there, or the dialog says it cannot and
    // stays open. Nothing is written anywhere else: not in "/", where a bare
    // name once went, nor where the test started.
    const fixtures::DeepFolder deep(fixtures::pathBytes(music_));
    QVERIFY(deep.isValid());
    QVERIFY(deep.writeFile("b.mp3", fixtures::audio(500) + lied.block()));
    QVERIFY(deep.writeFile("vorher.csv", "alt"));
    const bool inRootBefore = QFile::exists(QStringLiteral("/tief_liste.csv"));
    openForm();
    form_->openRequestedFolder(deep.path());
    QCOMPARE(formChild<talvino::TFileListBox>(form_.get(), "LstDatei")->folder(), deep.path().toStdString());

    QStringList listed;
    QList<SeenBox> boxes;
    bool openAfterBox = false;
    const DialogAnswer dialog([&](CsvFileDialog *shown) {
        // What its view lists once the folder is read.
        auto *view = shown->findChild<QAbstractItemView *>(QStringLiteral("listView"));
        for (int wait = 0; wait < 200 && !listed.contains(QStringLiteral("vorher.csv")); ++wait) {
            QTest::qWait(10);
            listed.clear();
            for (int row = 0; view && row < view->model()->rowCount(view->rootIndex()); ++row)
                listed << view->model()->index(row, 0, view->rootIndex()).data().toString();
        }
        auto *edit = shown->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit->setText(QStringLiteral("tief_liste"));
        const SeenBox box = closeBoxOpenedBy([&]() { QTest::keyClick(edit, Qt::Key_Return); });
        if (box.seen) {
            boxes << box;
            openAfterBox = shown->isVisible();
            shown->reject();
        }
    });
    pressAltL();
    QTRY_VERIFY(dialog.seen);
    // A list that went to "/" is removed again before anything is checked.
    const bool inRoot = QFile::exists(QStringLiteral("/tief_liste.csv"));
    if (inRoot && !inRootBefore)
        QFile::remove(QStringLiteral("/tief_liste.csv"));
    QVERIFY2(inRoot == inRootBefore, "the list went to /");
    QVERIFY2(listed.contains(QStringLiteral("vorher.csv")), qPrintable(listed.join(u'|')));
    const QByteArray written = deep.readFile("tief_liste.csv");
    if (boxes.isEmpty()) {
        QTRY_VERIFY(!deep.readFile("tief_liste.csv").isEmpty());
        QCOMPARE(deep.readFile("tief_liste.csv"), fixtures::listText({lied}));
    } else {
        // Refused: said, the dialog still open, nothing written.
        QVERIFY2(openAfterBox, "the dialog closed after its box");
        QVERIFY(written.isEmpty());
        QVERIFY2(boxes[0].text.contains(QStringLiteral("tief_liste.csv")), qPrintable(boxes[0].text.left(200)));
    }
    QVERIFY(!QFile::exists(dir_->filePath(QStringLiteral("tief_liste.csv"))));
    QVERIFY(!QFile::exists(music_ + QStringLiteral("/tief_liste.csv")));
    QCOMPARE(deep.readFile("vorher.csv"), QByteArray("alt"));

    // Where the dialog shows no folder (Qt's "Computer", where it falls back
    // on a working directory it cannot name, and which its side bar offers),
    // a bare name is refused, not put in "/".
    auto *lost = new CsvFileDialog(form_.get()); // goes with the window
    lost->show();
    QVERIFY(QTest::qWaitForWindowExposed(lost));
    lost->setDirectoryUrl(QUrl(QStringLiteral("file:")));
    auto *edit = lost->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    edit->setText(QStringLiteral("tief_liste"));
    const SeenBox refused = closeBoxOpenedBy([&]() { QTest::keyClick(edit, Qt::Key_Return); });
    const bool inRootNow = QFile::exists(QStringLiteral("/tief_liste.csv"));
    if (inRootNow && !inRootBefore)
        QFile::remove(QStringLiteral("/tief_liste.csv"));
    QVERIFY2(inRootNow == inRootBefore, "the name went to /");
    QVERIFY(refused.seen);
    QVERIFY2(refused.text.contains(QStringLiteral("Der Pfad existiert nicht.")), qPrintable(refused.text));
    QVERIFY(lost->isVisible());
    QVERIFY(lost->selectedPath().empty());
    lost->reject();
    form_.reset();
#endif
}

void TestExport::emptyListWritesHeaderAndBarLooksIdle()
{
    QVERIFY(QDir(dir_->path()).mkdir("leer"));
    QVERIFY(QDir::setCurrent(dir_->filePath("leer")));
    openForm();
    const QString target = dir_->filePath("liste.csv");
    const DialogAnswer dialog(typeName(target));
    pressAltL();
    QTRY_VERIFY(QFile::exists(target));
    QCOMPARE(fixtures::readFile(target), fixtures::headerLine);

    auto *bar = formChild<QProgressBar>(form_.get(), "ScrDatei");
    QCOMPARE(bar->maximum(), 0);
    talvino::TProgressBar idle;
    idle.setTextVisible(false);
    idle.setRange(0, 1);
    idle.setValue(0);
    idle.resize(bar->size());
    idle.setFont(bar->font());
    const auto look = [](QWidget *widget) { return widget->grab().toImage().convertToFormat(QImage::Format_RGB32); };
    QCOMPARE(look(bar), look(&idle));
    // Qt's own bar would show "busy" here.
    QProgressBar busy;
    busy.setTextVisible(false);
    busy.setRange(0, 0);
    busy.resize(bar->size());
    QVERIFY(look(&busy) != look(&idle));
}

void TestExport::missingFolderIsRefusedByTheDialog()
{
    openForm();
    SeenBox warning;
    const DialogAnswer dialog([&warning, this](CsvFileDialog *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit->setText(dir_->filePath("fehlt/liste.csv"));
        warning = closeBoxOpenedBy([&]() { QTest::keyClick(edit, Qt::Key_Return); });
        QTest::keyClick(d, Qt::Key_Escape);
    });
    pressAltL();
    QTRY_VERIFY(dialog.seen);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(warning.seen);
    QVERIFY2(warning.text.contains("Der Pfad existiert nicht."), qPrintable(warning.text));
    // The path as the system writes it: with "\" on Windows.
    QCOMPARE(warning.text.section(u'\n', 0, 0), QDir::toNativeSeparators(dir_->filePath("fehlt")));
    QVERIFY(!QFileInfo::exists(dir_->filePath("fehlt")));
}

void TestExport::mp3IsRefusedByTheDialog_data()
{
    QTest::addColumn<QString>("typed");
    QTest::newRow("by name") << "b.mp3";
    QTest::newRow("by upper case") << "TRACK 10.MP3";
    QTest::newRow("by a .csv symlink") << "verweis.csv";
}

void TestExport::mp3IsRefusedByTheDialog()
{
    QFETCH(QString, typed);
#ifdef _WIN32
    if (typed == QLatin1String("verweis.csv"))
        QSKIP("a symbolic link on Windows needs the administrator's privilege or developer mode");
#else
    QCOMPARE(::symlink("b.mp3", QFile::encodeName(music_ + "/verweis.csv").constData()), 0);
#endif
    const QString mp3 = music_ + "/b.mp3";
    const QByteArray before = fixtures::readFile(mp3);
    const QDateTime modified = QFileInfo(mp3).lastModified();
    openForm();
    SeenBox warning;
    bool stillOpen = false;
    const DialogAnswer dialog([&](CsvFileDialog *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        edit->setText(music_ + '/' + typed);
        warning = closeBoxOpenedBy([&]() { QTest::keyClick(edit, Qt::Key_Return); });
        stillOpen = d->isVisible();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    pressAltL();
    QTRY_VERIFY(dialog.seen);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QVERIFY(warning.seen);
    QVERIFY2(stillOpen, "the dialog stays open for another name");
    QCOMPARE(warning.icon, QMessageBox::Warning);
    QCOMPARE(warning.text, QDir::toNativeSeparators(music_ + '/' + typed)
                                   + QStringLiteral("\nEine Liste wird nie in eine MP3-Datei geschrieben."));
    QCOMPARE(fixtures::readFile(mp3), before);
    QCOMPARE(QFileInfo(mp3).lastModified(), modified);
}

void TestExport::failedFolderChangeKeepsTheExportOnTheOldFolder()
{
#ifdef _WIN32
    QSKIP("a folder gone is another error number on Windows");
#else
    // A folder that is listed but gone when it is entered: entering it
    // fails after its name has been shown.
    const QString gone = music_ + QStringLiteral("/weg");
    QVERIFY(QDir().mkdir(gone));

    openForm();
    auto *folders = formChild<talvino::TDirectoryListBox>(form_.get(), "LstPfad");
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    const std::vector<std::string> namesBefore = files->names();
    const int rowsBefore = folders->count();
    QVERIFY(QDir().rmdir(gone));
    const SeenBox box = closeBoxOpenedBy([&]() { emit folders->folderRequested(fixtures::pathBytes(gone)); });
    QVERIFY(box.seen);
    QCOMPARE(box.text, QStringLiteral("Datei nicht gefunden."));
    QCOMPARE(QDir::currentPath(), music_);
    QCOMPARE(folders->directory(), fixtures::pathBytes(music_).toStdString());
    QCOMPARE(folders->count(), rowsBefore);
    QVERIFY(files->names() == namesBefore);

    const QString target = dir_->filePath("liste.csv");
    const DialogAnswer dialog(typeName(target));
    QTest::qWait(50);
    pressAltL();
    QTRY_VERIFY(QFile::exists(target));
    QCOMPARE(fixtures::readFile(target), listeOutput(music_));
#endif
}

void TestExport::folderThatIsNotUtf8()
{
#ifdef _WIN32
    QSKIP(namesAreText);
#else
    // A Latin-1 folder: entered, listed and exported under its own bytes,
    // and the list goes exactly where the dialog was pointed.
    const QByteArray folder = QFile::encodeName(dir_->path()) + "/\xE4lter Ordner";
    QCOMPARE(::mkdir(folder.constData(), 0755), 0);
    QVERIFY(fixtures::writeMp3(folder + "/lied.mp3", lied));
    QVERIFY(::chdir(folder.constData()) == 0);
    openForm();
    QCOMPARE(formChild<talvino::TDirectoryListBox>(form_.get(), "LstPfad")->directory(), folder.toStdString());
    const QString shown = QFile::decodeName(folder + "/liste.csv");
    const DialogAnswer dialog(typeName(shown));
    pressAltL();
    const QByteArray target = folder + "/liste.csv";
    QTRY_VERIFY(::access(target.constData(), F_OK) == 0);
    const int fd = ::open(target.constData(), O_RDONLY);
    char buffer[512];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    ::close(fd);
    QCOMPARE(QByteArray(buffer, int(got)), fixtures::listText({lied}));
#endif
}

void TestExport::lookAlikeNamesKeepTheirIdentity_data()
{
    // Names that are not UTF-8 are shown with U+FFFD, so two of them can look
    // the same. A name chosen in the dialog is the one entry it stands for
    // or a new file, never one that only looks like it.
    QTest::addColumn<QByteArrayList>("existing"); // a name ending in '/' is a folder
    QTest::addColumn<QString>("chosen");
    QTest::addColumn<bool>("clicked"); // chosen in the dialog's view, else typed
    QTest::addColumn<QString>("refusal"); // the warning; empty where the list is written
    QTest::addColumn<QByteArray>("written"); // the name that gets the list

    const QString name = QStringLiteral("M\uFFFDller.csv");
    const QString twoFiles = QStringLiteral("\nDer Name „M\uFFFDller.csv“ steht in diesem Ordner für mehrere Dateien."
                                            "\nWählen Sie einen anderen Namen.");
    const QByteArrayList latin1{"M\xFCller.csv", "M\xF6ller.csv"};
    QTest::newRow("two Latin-1 names, typed") << latin1 << name << false << twoFiles << QByteArray();
    // Qt's view shows only the UTF-8 one; its row stands for both all the same.
    const QByteArrayList utf8{"M\xFCller.csv", "M\xEF\xBF\xBDller.csv"};
    QTest::newRow("Latin-1 and UTF-8 with U+FFFD, typed") << utf8 << name << false << twoFiles << QByteArray();
    QTest::newRow("Latin-1 and UTF-8 with U+FFFD, chosen in the view")
            << utf8 << name << true << twoFiles << QByteArray();
    QTest::newRow("a new name that reads the same")
            << latin1 << QStringLiteral("Müller.csv") << false << QString() << QByteArray("M\xC3\xBCller.csv");
    QTest::newRow("one Latin-1 name, typed")
            << QByteArrayList{"M\xFCller.csv"} << name << false << QString() << QByteArray("M\xFCller.csv");
    QTest::newRow("two Latin-1 folders on the way")
            << QByteArrayList{"\xE4lter/", "\xF6lter/"} << QStringLiteral("\uFFFDlter/liste.csv") << false
            << QStringLiteral("\nDer Name „\uFFFDlter“ steht für mehrere Ordner.\nWählen Sie einen anderen Ordner.")
            << QByteArray();
    QTest::newRow("one Latin-1 folder beside a file of that look")
            << QByteArrayList{"\xE4lter/", "\xF6lter"} << QStringLiteral("\uFFFDlter/liste.csv") << false << QString()
            << QByteArray("\xE4lter/liste.csv");
}

void TestExport::lookAlikeNamesKeepTheirIdentity()
{
#ifdef _WIN32
    QSKIP(namesAreText);
#else
    QFETCH(QByteArrayList, existing);
    QFETCH(QString, chosen);
    QFETCH(bool, clicked);
    QFETCH(QString, refusal);
    QFETCH(QByteArray, written);
    const QByteArray root = QFile::encodeName(music_) + '/';
    for (const QByteArray &entry : existing) {
        if (entry.endsWith('/'))
            QCOMPARE(::mkdir((root + entry).constData(), 0755), 0);
        else
            QVERIFY(fixtures::writeFile(root + entry, "alt " + entry));
    }
    const QByteArrayList before = entryNames(root);
    const QByteArray list = listeOutput(music_);
    openForm();

    QList<SeenBox> boxes;
    bool stillOpen = false;
    QString clickedShown;
    const DialogAnswer dialog([&](CsvFileDialog *d) {
        auto *edit = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        if (clicked) {
            d->setDirectory(music_);
            // The list or the details, whichever the dialog shows.
            QAbstractItemView *view = d->findChild<QListView *>(QStringLiteral("listView"));
            if (!view->isVisible())
                view = d->findChild<QTreeView *>(QStringLiteral("treeView"));
            // The row, once Qt's view has read the folder and laid it out.
            const auto row = [view, &chosen]() {
                const QModelIndex found = view->model()
                                                  ->match(view->model()->index(0, 0, view->rootIndex()),
                                                          Qt::DisplayRole, chosen, 1, Qt::MatchExactly)
                                                  .value(0);
                return view->visualRect(found).intersected(view->viewport()->rect()).isEmpty() ? QModelIndex() : found;
            };
            for (int i = 0; i < 500 && !row().isValid(); ++i)
                QTest::qWait(10);
            if (!row().isValid()) {
                QTest::keyClick(d, Qt::Key_Escape);
                return;
            }
            // Its visible part: the name column can be wider than the view,
            // as wide as a long name of a folder shown before made it.
            const QRect visible = view->visualRect(row()).intersected(view->viewport()->rect());
            QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, visible.center());
            clickedShown = edit->text();
        } else {
            edit->setText(music_ + u'/' + chosen);
        }
        const BoxWatcher watcher;
        QTest::keyClick(edit, Qt::Key_Return);
        boxes = watcher.boxes;
        stillOpen = d->isVisible();
        if (stillOpen)
            QTest::keyClick(d, Qt::Key_Escape);
    });
    pressAltL();
    QTRY_VERIFY(dialog.seen);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    if (clicked)
        QCOMPARE(clickedShown, chosen);

    if (refusal.isEmpty()) {
        QVERIFY(!stillOpen);
        QTRY_COMPARE(readBytes(root + written), list);
        // Asked before replacing, not before a new file.
        QCOMPARE(boxes.size(), before.contains(written) ? 1 : 0);
    } else {
        QVERIFY2(stillOpen, "the dialog stays open for another name");
        QCOMPARE(boxes.size(), 1);
        QCOMPARE(boxes[0].icon, QMessageBox::Warning);
        QCOMPARE(boxes[0].text, music_ + u'/' + chosen + refusal);
    }
    // Every other entry keeps its bytes; nothing else is made.
    QByteArrayList after = before;
    if (!written.isEmpty() && !after.contains(written) && !written.contains('/'))
        after << written;
    std::sort(after.begin(), after.end());
    QCOMPARE(entryNames(root), after);
    for (const QByteArray &entry : existing) {
        if (entry.endsWith('/'))
            QCOMPARE(entryNames(root + entry),
                     written.startsWith(entry) ? QByteArrayList{written.mid(entry.size())} : QByteArrayList());
        else if (entry != written)
            QCOMPARE(readBytes(root + entry), "alt " + entry);
    }
#endif
}

void TestExport::viewListsEveryNameBesideBytes()
{
#ifdef _WIN32
    QSKIP(namesAreText);
#else
    // A folder with an old Latin-1 name among many: the view shows every
    // list file and folder whose name is text, wherever the system puts the
    // Latin-1 one in its order, and still hides the MP3 files and the hidden.
    const QByteArray root = QFile::encodeName(music_) + '/';
    QVERIFY(fixtures::writeFile(root + "M\xFCller.csv", "alt"));
    QStringList expected{QStringLiteral("unter")};
    QCOMPARE(::mkdir((root + "unter").constData(), 0755), 0);
    for (int i = 0; i < 24; ++i) {
        const QString name = QStringLiteral("liste %1.csv").arg(i);
        QVERIFY(fixtures::writeFile(root + name.toUtf8(), "alt"));
        expected << name;
    }
    QVERIFY(fixtures::writeFile(root + ".alt.csv", "alt"));
    std::sort(expected.begin(), expected.end());
    openForm();
    QStringList shown;
    const DialogAnswer dialog([&](CsvFileDialog *d) {
        auto *view = d->findChild<QListView *>(QStringLiteral("listView"));
        const auto names = [&]() {
            QStringList found;
            for (int row = 0; row < view->model()->rowCount(view->rootIndex()); ++row)
                found << view->model()->index(row, 0, view->rootIndex()).data().toString();
            std::sort(found.begin(), found.end());
            return found;
        };
        for (int i = 0; i < 500 && names() != expected; ++i)
            QTest::qWait(10);
        shown = names();
        QTest::keyClick(d, Qt::Key_Escape);
    });
    pressAltL();
    QTRY_VERIFY(dialog.seen);
    QTRY_VERIFY(!QApplication::activeModalWidget());
    QCOMPARE(shown, expected);
#endif
}

void TestExport::persistsNothing()
{
    // Qt's file dialog keeps a history in the user's settings; the program
    // stores nothing between runs, so none may appear in the home folder,
    // nor on Windows in the registry, where Qt keeps them there.
#ifdef _WIN32
    const auto qtSettings = []() {
        QSettings registry(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("QtProject"));
        QMap<QString, QVariant> values;
        for (const QString &key : registry.allKeys())
            values.insert(key, registry.value(key));
        return values;
    };
    const QMap<QString, QVariant> before = qtSettings();
#endif
    openForm();
    const DialogAnswer dialog(typeName(dir_->filePath("liste.csv")));
    pressAltL();
    QTRY_VERIFY(QFile::exists(dir_->filePath("liste.csv")));
    form_.reset();
#ifdef _WIN32
    const QMap<QString, QVariant> after = qtSettings();
    QVERIFY2(after == before, qPrintable(QStringList(after.keys()).join(u',')));
#else
    const QString home = QDir::homePath();
    QVERIFY(home.startsWith(QDir::tempPath()));
    QDirIterator written(home, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    QVERIFY2(!written.hasNext(), qPrintable(written.hasNext() ? written.next() : QString()));
#endif
}

void TestExport::dialogStartsOutsideAHugeFolder()
{
    // The dialog's view would read every entry of a folder of a million
    // files; such a folder is not where it starts, the list still goes
    // where the user says.
    const QByteArray root = fixtures::pathBytes(music_) + fixtures::separator + "datei ";
    for (int i = 0; i <= int(talvino::TSaveDialog::MaxStartFolderEntries); ++i)
        QVERIFY(fixtures::writeFile(root + QByteArray::number(i), QByteArray()));
    openForm();
    const QString target = dir_->filePath("liste.csv");
    const DialogAnswer dialog(typeName(target));
    pressAltL();
    QTRY_VERIFY(QFile::exists(target));
    QCOMPARE(dialog.folder, QDir::homePath());
    QCOMPARE(fixtures::readFile(target), listeOutput(music_));
}

void TestExport::escapeStopsTheExport_data()
{
    // What keeps the export busy until the test has pressed Escape.
    QTest::addColumn<bool>("stalledMedium");
    QTest::newRow("a FIFO without a reader") << false;
    QTest::newRow("a medium that stalls, over an old list") << true;
}

void TestExport::escapeStopsTheExport()
{
#ifdef _WIN32
    QSKIP("neither a FIFO nor a FUSE medium on Windows: nothing there keeps an export busy for a test");
#else
    QFETCH(bool, stalledMedium);
    const QByteArray root = fixtures::pathBytes(dir_->path());
    const QByteArray gate = root + "/tor";
    QByteArray target = root + "/rohr.csv";
    const QByteArray old = "alte Liste\r\n";
    if (stalledMedium) {
        medium_ = std::make_unique<HeldMedium>(fixtures::pathBytes(music_), root + "/medium", gate);
        if (!medium_->whyNot().isEmpty())
            QSKIP(qPrintable(medium_->whyNot()));
        QVERIFY(QDir::setCurrent(dir_->filePath("medium")));
        target = root + "/liste.csv";
        QVERIFY(fixtures::writeFile(target, old));
    } else {
        QCOMPARE(::mkfifo(target.constData(), 0644), 0);
    }
    struct stat before {};
    QCOMPARE(::stat(target.constData(), &before), 0);
    openForm();

    const DialogAnswer dialog(typeName(QFile::decodeName(target)));
    const BoxWatcher boxes;
    const DuringExport escape([&]() {
        // Into a FIFO, once the files are read and the write waits for a
        // reader: a moment for the read of four files.
        if (!stalledMedium)
            QTest::qWait(200);
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : form_.get(), Qt::Key_Escape);
        // The reads in flight end; no other is started.
        QFile::remove(QFile::decodeName(gate));
    });
    pressAltL();
    QTRY_VERIFY(escape.done);
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    // Stopped, not failed: a box, had there been one, would be up by now.
    QTest::qWait(100);
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY2(boxes.boxes[0].text.contains("already exists"), "only the question whether to replace the list");
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(formChild<QProgressBar>(form_.get(), "ScrDatei")->value(), 0);

    // Nothing written, the old list as it was, nothing beside it.
    struct stat after {};
    QCOMPARE(::stat(target.constData(), &after), 0);
    QCOMPARE(after.st_ino, before.st_ino);
    QCOMPARE(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
    QCOMPARE(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    if (stalledMedium)
        QCOMPARE(fixtures::readFile(QFile::decodeName(target)), old);
    else
        QCOMPARE(fifoContents(target), QByteArray());
    QCOMPARE(QDir(dir_->path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
             QStringList{QFile::decodeName(target.mid(root.size() + 1))});

    // The window goes on as after any other export.
    const QString next = dir_->filePath("neu.csv");
    const DialogAnswer again([next](CsvFileDialog *d) {
        // The file proposed is selected in the dialog's view: another is
        // chosen there, not only written into the name field.
        d->selectFile(next);
        QTest::keyClick(d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
    });
    pressAltL();
    QTRY_VERIFY(QFile::exists(next));
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    QCOMPARE(fixtures::readFile(next), listeOutput(music_));
    QCOMPARE(boxes.boxes.size(), 1);
#endif
}

// Escape while the tree is walked stops the walk: the bar is busy until
// then and hears what the walk found, and afterwards nothing is written, no
// box is shown, and the bar is idle again.
void TestExport::escapeStopsTheWalk()
{
#ifdef _WIN32
    QSKIP("no FUSE medium on Windows: nothing there keeps a walk busy for a test");
#else
    const QByteArray source = fixtures::pathBytes(music_);
    for (const char *folder : {"/A", "/A/B", "/C"})
        QCOMPARE(::mkdir((source + folder).constData(), 0755), 0);
    QVERIFY(fixtures::writeMp3(source + "/A/B/tief.mp3", lied));
    const QByteArray root = fixtures::pathBytes(dir_->path());
    medium_ = std::make_unique<HeldMedium>(source, root + "/medium", root + "/tor");
    if (!medium_->whyNot().isEmpty())
        QSKIP(qPrintable(medium_->whyNot()));
    QVERIFY(QDir::setCurrent(dir_->filePath("medium")));
    openForm();
    auto *bar = formChild<talvino::TProgressBar>(form_.get(), "ScrDatei");
    const QString target = dir_->filePath("baum.csv");

    const DialogAnswer dialog([&](CsvFileDialog *shown) {
        shown->selectNameFilter(shown->nameFilters().value(2));
        typeName(target)(shown);
    });
    const BoxWatcher boxes;
    bool busy = false;
    QString heard;
    const DuringExport escape([&]() {
        // The top folder is read; the walk waits at its subfolders.
        QDeadlineTimer deadline(5000);
        while (bar->accessibleDescription().isEmpty() && !deadline.hasExpired())
            QTest::qWait(10);
        busy = bar->isWalking() && bar->minimum() == 0 && bar->maximum() == 0;
        heard = bar->accessibleDescription();
        QWidget *focus = QApplication::focusWidget();
        QTest::keyClick(focus ? focus : form_.get(), Qt::Key_Escape);
        QFile::remove(QFile::decodeName(root + "/tor"));
    });
    pressAltL();
    QTRY_VERIFY(escape.done);
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    QVERIFY2(busy, "the bar was not busy while the tree was walked");
    QCOMPARE(heard, QStringLiteral("Durchsucht: 1 Ordner, 4 Dateien"));
    // Stopped, not failed: a box, had there been one, would be up by now.
    QTest::qWait(100);
    QVERIFY(boxes.boxes.isEmpty());
    QVERIFY(!QFile::exists(target));
    QVERIFY(!bar->isWalking());
    QCOMPARE(bar->value(), 0);
    // The walk ended there: the tree was never counted to its end.
    QCOMPARE(bar->maximum(), 0);
    QVERIFY(bar->accessibleDescription().isEmpty());

    // The window goes on: the same tree, asked again, is listed whole.
    const DialogAnswer again([&](CsvFileDialog *shown) {
        shown->selectNameFilter(shown->nameFilters().value(2));
        typeName(target)(shown);
    });
    pressAltL();
    QTRY_VERIFY(QFile::exists(target));
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    QVERIFY(fixtures::readFile(target).contains("tief.mp3"));
    QVERIFY(boxes.boxes.isEmpty());
#endif
}

void TestExport::windowLivesDuringTheExport()
{
#ifdef _WIN32
    QSKIP("no FIFO on Windows: nothing there keeps an export busy for a test");
#else
    // The list goes into a FIFO, where the export waits for a reader: the
    // window is painted and given input meanwhile, whatever the machine's
    // speed, and the reader comes only then.
    const QByteArray fifo = fixtures::pathBytes(dir_->filePath("rohr.csv"));
    QCOMPARE(::mkfifo(fifo.constData(), 0644), 0);
    openForm();
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    const QModelIndexList selected = files->selectionModel()->selectedIndexes();
    const PaintCount painted(form_.get());
    int paintsWhileBusy = 0;
    int reader = -1;

    const DialogAnswer dialog(typeName(QFile::decodeName(fifo)));
    const BoxWatcher boxes;
    const DuringExport act([&]() {
        const int before = painted.paints;
        form_->update();
        QTest::qWait(100);
        if (QGuiApplication::overrideCursor())
            paintsWhileBusy = painted.paints - before;
        // Every way to start something: the buttons clicked, their keys,
        // Enter and a double-click on a file, Alt+F4.
        for (const char *button : {"BtnHilfe", "BtnInfo", "BtnErzeugen"})
            QTest::mouseClick(formChild<QPushButton>(form_.get(), QString::fromLatin1(button)), Qt::LeftButton);
        for (const Qt::Key key : {Qt::Key_H, Qt::Key_I, Qt::Key_L, Qt::Key_F4})
            QTest::keyClick(form_.get(), key, Qt::AltModifier);
        const QPoint centre = files->visualRect(files->model()->index(0, 0)).center();
        QTest::mouseClick(files->viewport(), Qt::LeftButton, {}, centre);
        QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, centre);
        QTest::keyClick(files, Qt::Key_Return);
        QTest::qWait(50);
        reader = ::open(fifo.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    });
    pressAltL();
    QTRY_VERIFY(act.done);
    QTRY_VERIFY(!QGuiApplication::overrideCursor());
    // Time for the input to act, if it were to.
    QTest::qWait(300);
    QVERIFY2(paintsWhileBusy > 0, "the window was not painted while the export waited");
    QCOMPARE(boxes.boxes.size(), 1);
    QVERIFY2(boxes.boxes[0].text.contains("already exists"), "only the question whether to replace the FIFO");
    QVERIFY(!QApplication::activeModalWidget());
    QVERIFY2(form_->isVisible(), "Alt+F4 during the export closed the window");
    QCOMPARE(files->selectionModel()->selectedIndexes(), selected);

    QVERIFY(reader >= 0);
    QByteArray list;
    char buffer[4096];
    for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
        list.append(buffer, got);
    ::close(reader);
    QCOMPARE(list, listeOutput(music_));
#endif
}

int main(int argc, char **argv)
{
    // A home folder of the test's own, where any settings would show.
    QTemporaryDir home;
    qputenv("HOME", QFile::encodeName(home.path()));
    qunsetenv("XDG_CONFIG_HOME");
    talvino::Application app(argc, argv);
    app.setTitle(QStringLiteral("TALVINO"));
    TestExport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_export.moc"
