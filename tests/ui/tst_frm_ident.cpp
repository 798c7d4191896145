/*
 * Drives the main window of TALVINO with keys and mouse clicks and checks what its lists, boxes
 * and save dialog then show. Before a test runs, init fills a temporary folder with files whose
 * names and tags are known and makes it the working directory; openForm then builds the window,
 * which reads that folder. A message box has to be read and closed while it is open, so a test
 * hands the triggering action to closeBoxOpenedBy or sets a ModalWatch beforehand, and compares
 * what was recorded afterwards. Command-line words are tested by calling readWindowArguments,
 * output and exit status by running the built program as a process. The working directory is
 * shared state: the window changes it, tests read it, and cleanup puts it back.
 */
#include "common/windows1252.h"
#include "ui/directory_list_box.h"
#include "ui/drive_combo_box.h"
#include "ui/file_list_box.h"
#include "ui/frm_ident.h"
#include "ui/list_row_delegate.h"
#include "ui/save_dialog.h"
#include "ui/talvino_application.h"
#include "ui/window_arguments.h"
#include "ui/window_system_start.h"

#include "fixtures.h"
#include "form_child.h"
#include "modal_widget.h"
#include "run_program.h"

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextLayout>

#include <algorithm>
#include <memory>

#ifdef _WIN32
#include "import_patch_windows.h"
#else
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using talvino::TFrmIdent;

namespace {

// The tag box shows each line of the 171-byte text; NUL bytes show as nothing.
QString shownTag(const fixtures::Tag &tag)
{
    // The labels, colons and line ends come to 47 bytes and the fields to 4 * 30 + 4 = 124, which
    // makes the 171. A changed label or field width changes what every tag comparison expects.
    QByteArray text = "Titel: " + fixtures::field(tag.titel, 30, tag.pad)
                      + "\nInterpret: " + fixtures::field(tag.interpret, 30, tag.pad) + "\nAlbum: "
                      + fixtures::field(tag.album, 30, tag.pad) + "\nJahr: " + fixtures::field(tag.jahr, 4, tag.pad)
                      + "\nKommentar: " + fixtures::field(tag.kommentar, 30, tag.pad) + "\n";
    // Done on the bytes, before the conversion. Only NUL padding goes: a NUL-padded line ends
    // right after its value, while a space-padded one keeps its trailing spaces and must be shown
    // with them.
    text.replace('\0', QByteArray());
    // The table that tst_windows1252 checks against the system's conversion.
    return QString::fromStdU16String(talvino::windows1252ToUtf16(text.toStdString()));
}

// A name the system keeps that is not plain in every encoding, and how the
// window shows it: on POSIX bytes that are not UTF-8 (an old Latin-1 name),
// shown with U+FFFD; on Windows, where names are UTF-16, one with letters
// outside the ANSI code page.
#ifdef _WIN32
const QByteArray oddName = "A\xC3\xA9t\xC3\xA9 \xD0\x96.MP3";
// A UTF-16 name loses nothing here, so the row shows the very letters of the name; only the way
// there through an ANSI code page would damage them.
const QString oddShown = QString::fromUtf8(oddName);
#else
// 0xE9 opens a three-byte sequence in UTF-8, but "t" and "." cannot continue one, so each of the
// two bytes is invalid by itself.
const QByteArray oddName = "A\xE9t\xE9.MP3";
// One U+FFFD for each invalid byte. The ending is in capitals, so this file also shows that ".MP3"
// is listed like ".mp3".
const QString oddShown = QString::fromUtf8("A\uFFFDt\uFFFD.MP3");
#endif

// The error box's line where a folder cannot be entered, by the system's
// own number: a folder that is not there is POSIX's ENOENT (2) and Windows'
// "path not found" (3); a file is POSIX's ENOTDIR (3) and on Windows said
// as no folder, with Windows' "invalid directory name" (267).
QString missingFolderError()
{
#ifdef _WIN32
    return QString::fromUtf8("Ungültiger Dateiname.");
#else
    return QStringLiteral("Datei nicht gefunden.");
#endif
}

QString notAFolderError()
{
#ifdef _WIN32
    // Said in words, with Windows' number, whatever the search in a file
    // answers (wine 8 gives ERROR_INVALID_NAME, 123). Its last byte ")"
    // takes no ".".
    return QStringLiteral("Kein Ordner (I/O-Fehler 267)");
#else
    // The same text as in the Windows branch, so the one expectation built from it in
    // startsInTheFolderGiven_data holds on both systems.
    return QStringLiteral("Kein Ordner (I/O-Fehler 267)");
#endif
}

// A folder as the window writes it: on Windows with "\".
QString native(const QString &folder)
{
    // Leaves the text unchanged on POSIX, so expectations can be written once for both systems.
    return QDir::toNativeSeparators(folder);
}

// The root of the file system that holds folder (as Qt writes it): "/", or
// on Windows its drive's root, "C:/".
QString rootOf(const QString &folder)
{
#ifdef _WIN32
    // Holds for a path that begins with a drive letter: "C:/Temp/x" gives "C:/", three characters.
    return folder.left(3);
#else
    Q_UNUSED(folder);
    return QStringLiteral("/");
#endif
}

// The folder list's rows from the root down to folder (as Qt writes it).
QStringList chainOf(const QString &folder)
{
    // On POSIX "/tmp/abc" gives the rows "/", "tmp" and "abc". The root is cut off by its length
    // first, so its drive letter does not come back as a folder name.
    const QString root = rootOf(folder);
    // SkipEmptyParts matters when folder is the root itself: the rest is then empty and would
    // otherwise add an empty row after the root.
    return QStringList{native(root)} + folder.mid(root.size()).split(u'/', Qt::SkipEmptyParts);
}

// Reads the display text from the model, so rows scrolled out of view count too and what is
// compared is what the user reads, not the stored name.
QStringList rowsOf(const QAbstractItemView *view)
{
    QStringList rows;
    for (int i = 0; i < view->model()->rowCount(); ++i)
        rows << view->model()->index(i, 0).data().toString();
    return rows;
}

// Does not scroll: the row must already lie in the visible part of the view, or the clicks land
// outside it.
void doubleClickRow(QAbstractItemView *view, int row)
{
    // visualRect counts from the viewport's corner, so the events must go to the viewport and not
    // to the view around it.
    const QPoint centre = view->visualRect(view->model()->index(row, 0)).center();
    // The plain click is needed. QAbstractItemView takes a double click as one only on the row
    // that was pressed before; on another row it handles it as a mere press.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, centre);
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, centre);
}

// The controls of the window as stored, for a text height of 13 pixels.
const std::pair<const char *, QRect> storedLayout[] = {
        {"LstLaufwerk", QRect(8, 8, 153, 19)},   {"LstPfad", QRect(8, 32, 153, 113)},
        {"LstDatei", QRect(8, 152, 153, 121)},   {"ScrDatei", QRect(8, 280, 153, 17)},
        {"BtnErzeugen", QRect(8, 304, 153, 41)}, {"BtnHilfe", QRect(8, 352, 73, 41)},
        {"BtnInfo", QRect(88, 352, 73, 41)}};

// Padded with spaces, which stay in the shown text: "Lied & Text" has 11 characters and is
// followed by 19 spaces.
const fixtures::Tag lied{"Lied & Text", "Gruppe", "Platte", "1987", "gut", ' '};
// 0x80 is the euro sign in Windows-1252 but a control character in Latin-1, so reading the tag as
// Latin-1 would show up here. The markup in the album is expected letter for letter. The NUL
// padding covers the other way a field can be filled.
const fixtures::Tag euro{"Preis \x80 5", "\xC4rzte", "<b>fett</b>", "2003", "ID3v1", '\0'};

} // namespace

// Qt Test calls init before and cleanup after each data row, so a row starts with a fresh folder
// and no window. A _data slot runs before init, when dir_ is null; rows therefore name files
// relative to the test folder or by a placeholder that the test fills in.
class TestFrmIdent : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void windowLayout_data();
    void windowLayout();
    void windowFrame();
    void fitsTheScreen();
    void boxesFitTheirCaption();
    void boxesAndDialogFitTheScreen_data();
    void boxesAndDialogFitTheScreen();
    void captionsAndPictures();
    void tabOrder();
    void startsInTheWorkingDirectory();
    void startsInTheFolderGiven_data();
    void startsInTheFolderGiven();
    void windowArguments_data();
    void windowArguments();
    void helpVersionAndUsageNeedNoDisplay_data();
    void helpVersionAndUsageNeedNoDisplay();
    void startWithoutRuntimeFolderLeavesNothing_data();
    void startWithoutRuntimeFolderLeavesNothing();
    void entersFolders();
    void folderThatCannotBeEnteredChangesNothing();
    void driveBoxOpensTheLastFolderOfAVolume();
    void driveThatCannotBeEnteredKeepsShowing_data();
    void driveThatCannotBeEnteredKeepsShowing();
    void doubleClickShowsTag_data();
    void doubleClickShowsTag();
    void doubleClickOnEmptyListShowsError();
    void shortFileShowsError();
    void helpAndAbout_data();
    void helpAndAbout();
    void namesShowWhatIsOnDisk_data();
    void namesShowWhatIsOnDisk();
    void listsScrollOnlyDown();
    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();

private:
    // Builds and shows the window. The pointer returned stays owned by form_ and is good until
    // cleanup or the next openForm. Without startFolder the window opens the working directory, so
    // a test that wants another folder sets that before the call.
    TFrmIdent *openForm(const std::optional<std::string> &startFolder = std::nullopt);
    // Whether, at this scale of the stored layout, each button's picture
    // and caption fit side by side in the window's font.
    bool captionsFit(double scale) const;

    // The folder that init fills. It must outlive form_, which has it open, and it goes last in
    // cleanup.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TFrmIdent> form_;
    // The working directory from before the test. cleanup goes back to it, as the window moves the
    // whole process into the folders it opens.
    QString startDir_;
};

// The expected rows of many tests rest on these files. Five count as visible MP3 files: oddName,
// "b lied.mp3", "kurz.mp3", "track 9.mp3" and "Track 10.mp3". The hidden file, the hidden folder
// and the text file must not be listed. Another visible MP3 file here changes the 5 in
// startsInTheFolderGiven and entersFolders and the rows in startsInTheWorkingDirectory; another
// folder shifts the tests that count folder rows from the end.
void TestFrmIdent::init()
{
    startDir_ = QDir::currentPath();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    // Kept as bytes and joined with bytes: on POSIX oddName is not UTF-8, and a detour through
    // QString would turn its 0xE9 into U+FFFD and write a different name.
    const QByteArray root = fixtures::pathBytes(dir_->path()) + fixtures::separator;
    QVERIFY(fixtures::writeMp3(root + "b lied.mp3", lied));
    QVERIFY(fixtures::writeMp3(root + oddName, euro));
    QVERIFY(fixtures::writeMp3(root + "Track 10.mp3", lied));
    QVERIFY(fixtures::writeMp3(root + "track 9.mp3", lied));
    QVERIFY(fixtures::writeMp3(root + ".versteckt.mp3", lied));
    // Seven bytes, while an ID3v1 tag alone takes the last 128 of a file. It is listed like the
    // others by its ending, but reading its tag fails, which shortFileShowsError relies on.
    QVERIFY(fixtures::writeFile(root + "kurz.mp3", "zu kurz"));
    QVERIFY(fixtures::writeFile(root + "notiz.txt", "x"));
    QDir d(dir_->path());
    QVERIFY(d.mkdir("Unterordner") && d.mkdir("leer") && d.mkdir(".versteckt"));
    // The leading dot hides a name on POSIX only; Windows goes by an attribute of the file.
    QVERIFY(fixtures::hide(d.filePath(".versteckt.mp3")) && fixtures::hide(d.filePath(".versteckt")));
    QVERIFY(fixtures::writeMp3(root + "Unterordner" + fixtures::separator + "innen.mp3", lied));
    // Comes last, when everything is in place: a window opened without a start folder reads the
    // working directory.
    QVERIFY(QDir::setCurrent(dir_->path()));
}

// The order matters: first the window that shows the folder, then the working directory out of it,
// since Windows does not remove a folder that is some process's working directory, and only then
// the files.
void TestFrmIdent::cleanup()
{
    form_.reset();
    QDir::setCurrent(startDir_);
    // QTemporaryDir cannot remove names that are not UTF-8.
    fixtures::removeTree(fixtures::pathBytes(dir_->path()));
    // Its destructor would try to remove the folder as well; by now the names it cannot handle are
    // gone.
    dir_.reset();
}

// The window is registered with the application before it is shown, so it is the main form by the
// time anything opens on it. When startFolder cannot be entered, a box appears within this call,
// which is why startsInTheFolderGiven passes the call to closeBoxOpenedBy.
TFrmIdent *TestFrmIdent::openForm(const std::optional<std::string> &startFolder)
{
    form_ = std::make_unique<TFrmIdent>(nullptr, startFolder);
    talvino::Application::instance()->setMainForm(form_.get());
    form_->show();
    form_->activateWindow();
    // Focus and Alt shortcuts need an active window. A missing activation is only a warning, so
    // tests that do without it can still pass, and the message explains the failure of those that
    // cannot.
    if (!QTest::qWaitForWindowActive(form_.get()))
        qWarning("window not active");
    return form_.get();
}

// Needs an open window, whose font and style it measures. A larger scale helps because only the
// picture and the button grow with it: for a button 73 wide, 73 - 21 - 4 leaves 48 pixels for
// caption and margins at scale 1, and 110 - 32 - 4 leaves 74 at scale 1.5.
bool TestFrmIdent::captionsFit(double scale) const
{
    const QFontMetrics metrics(form_->font());
    const int margin = form_->style()->pixelMetric(QStyle::PM_ButtonMargin);
    const auto s = [scale](int v) { return int(std::lround(v * scale)); };
    // Captions without the "&", which marks the shortcut and takes no width of its own when drawn.
    for (const auto &[caption, width] : {std::pair{"Liste erzeugen", 153}, {"Hilfe", 73}, {"Info", 73}}) {
        if (s(21) + 4 + metrics.horizontalAdvance(QString::fromLatin1(caption)) + 2 * margin > s(width))
            return false;
    }
    return true;
}

void TestFrmIdent::windowLayout_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("stored");
    for (const auto &[name, stored] : storedLayout)
        QTest::newRow(name) << QString::fromLatin1(name) << stored;
}

// Position and size are rounded each by itself, not the right and lower edges. With text 16 pixels
// high and a scale of 16 / 13, LstPfad, stored as (8, 32, 153, 113), must stand at (10, 39) and be
// 188 by 139.
void TestFrmIdent::windowLayout()
{
    QFETCH(QString, name);
    QFETCH(QRect, stored);
    openForm();
    // Where the user sees each control in the window: the stored place,
    // scaled by one factor (windowFrame checks which).
    const double scale = form_->layoutScale();
    const auto s = [scale](int v) { return int(std::lround(v * scale)); };
    // mapTo gives the place within the window whatever parent the control sits in; geometry()
    // would count from that parent.
    const auto shownRect = [this](const QWidget *widget) {
        return QRect(widget->mapTo(form_.get(), QPoint(0, 0)), widget->size());
    };
    const QWidget *control = formChild<QWidget>(form_.get(), name);
    QVERIFY(control->isVisible());
    const QRect shown = shownRect(control);
    QCOMPARE(shown, QRect(s(stored.x()), s(stored.y()), s(stored.width()), s(stored.height())));
    QVERIFY2(form_->rect().contains(shown), "the control leaves the window");
    // Rounding must not let neighbours touch. The stored gap between LstLaufwerk, which ends at 8
    // + 19 = 27, and LstPfad, which begins at 32, is 5 pixels before scaling.
    for (const auto &other : storedLayout)
        QVERIFY2(name == QLatin1String(other.first)
                         || !shown.intersects(shownRect(formChild<QWidget>(form_.get(), other.first))),
                 other.first);
}

// Checks the rule behind layoutScale, on which windowLayout builds, and the fixed properties of
// the window. It expects a screen large enough for the whole layout; fitsTheScreen covers the
// smaller ones.
void TestFrmIdent::windowFrame()
{
    openForm();
    QCOMPARE(form_->windowTitle(), QStringLiteral("TALVINO"));
    QCOMPARE(form_->font().pointSize(), 8);
    // The stored layout is scaled by the height of the text the window
    // shows; in a font wider for its height than the stored layout's, by
    // as much more as the buttons need to show picture and caption whole.
    const double byHeight = QFontMetrics(form_->font()).height() / 13.0;
    const double scale = form_->layoutScale();
    if (captionsFit(byHeight))
        QCOMPARE(scale, byHeight);
    else
        QVERIFY2(scale > byHeight && captionsFit(scale), qPrintable(QString::number(scale)));
    // 169 by 401 is the stored layout with 8 pixels around it: the widest controls end at 8 + 153
    // = 161, the lowest at 352 + 41 = 393. At 16 / 13 the window is 208 by 494.
    const QSize client(int(std::lround(169 * scale)), int(std::lround(401 * scale)));
    QCOMPARE(form_->size(), client);
    // Smallest and largest size both equal to the present one means that the user cannot resize
    // the window, so the controls never have to be laid out anew.
    QCOMPARE(form_->minimumSize(), client);
    QCOMPARE(form_->maximumSize(), client);
    // Unlike the layout, the position is not scaled, and pos() counts to the corner of the frame,
    // not of the area inside it.
    QCOMPARE(form_->pos(), QPoint(136, 91));
    QVERIFY(!(form_->windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(form_->windowFlags() & Qt::WindowMinimizeButtonHint);
    QVERIFY(!form_->windowIcon().isNull());
    // With an editable box a path could be typed that belongs to none of the listed volumes.
    QVERIFY(!formChild<QComboBox>(form_.get(), "LstLaufwerk")->isEditable());
    auto *bar = formChild<QProgressBar>(form_.get(), "ScrDatei");
    QCOMPARE(bar->minimum(), 0);
    QCOMPARE(bar->maximum(), 100);
    QCOMPARE(bar->value(), 0);
    // The bar shows no percentage in words, only its length.
    QVERIFY(!bar->isTextVisible());
}

void TestFrmIdent::fitsTheScreen()
{
    // Run once more on a small screen at twice Qt's scale, where the stored
    // layout is taller than the screen.
    openForm();
    // The area without task bars and panels, compared with the frame and not just the inside, so a
    // title bar pushed off the screen fails too.
    const QRect area = form_->screen()->availableGeometry();
    QVERIFY2(area.contains(form_->frameGeometry()), "the window leaves the screen");
    // The layout keeps its proportions: one factor for every control.
    const double scale = form_->height() / 401.0;
    QVERIFY(std::abs(form_->width() - int(std::lround(169 * scale))) <= 1);
    for (const auto &[name, stored] : storedLayout) {
        // Counted from the control's parent, where windowLayout maps to the window.
        const QRect shown = formChild<QWidget>(form_.get(), name)->geometry();
        const QRect expected(int(std::lround(stored.x() * scale)), int(std::lround(stored.y() * scale)),
                             int(std::lround(stored.width() * scale)), int(std::lround(stored.height() * scale)));
        // Allows for the error of the factor worked back above: one pixel in x and one in y make a
        // manhattanLength of 2, and each size may be off by one.
        QVERIFY2((shown.topLeft() - expected.topLeft()).manhattanLength() <= 2
                         && std::abs(shown.width() - expected.width()) <= 1
                         && std::abs(shown.height() - expected.height()) <= 1,
                 name);
    }

    // Shown with show() and not exec(), so the test goes on and can measure it without a watch.
    talvino::CsvFileDialog dialog(form_.get());
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QVERIFY2(area.contains(dialog.frameGeometry()), "the save dialog leaves the screen");
    // Closed before the next step, so that the save dialog is not in the way of the click on the
    // help button.
    dialog.reject();

    const SeenBox help = closeBoxOpenedBy([&]() { formChild<QPushButton>(form_.get(), "BtnHilfe")->click(); });
    QVERIFY(help.seen);
    QVERIFY2(area.contains(help.frame), "the help box leaves the screen");
}

void TestFrmIdent::boxesFitTheirCaption()
{
    // An empty tag, NUL throughout: the shortest lines a box can show.
    QVERIFY(fixtures::writeMp3(dir_->filePath("zz leer.mp3"), fixtures::Tag{"", "", "", "", "", '\0'}));
    openForm();
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    // Looked up by name, as the row depends on how the list sorts. The list is read when the
    // window opens, so the file had to be written before openForm.
    const int row = int(rowsOf(files).indexOf("zz leer.mp3"));
    const SeenBox box = closeBoxOpenedBy([&]() { doubleClickRow(files, row); });
    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("Information"));
    // Title bars show the caption in a larger bold font beside their buttons:
    // twice its width in the box's bold font leaves room for both.
    QFont bold = QApplication::font("QMessageBox");
    bold.setBold(true);
    QVERIFY2(box.frame.width() >= 2 * QFontMetrics(bold).horizontalAdvance(box.title),
             qPrintable(QString::number(box.frame.width())));
    // The extra width for the caption must not push the box off the screen.
    QVERIFY(form_->screen()->availableGeometry().contains(box.frame));
}

void TestFrmIdent::boxesAndDialogFitTheScreen_data()
{
    // What opens it: a key on the window, or a double-click on a file.
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("file");
    QTest::newRow("help box") << int(Qt::Key_H) << QString();
    QTest::newRow("about box") << int(Qt::Key_I) << QString();
    QTest::newRow("tag box") << 0 << QStringLiteral("b lied.mp3");
    QTest::newRow("error box") << 0 << QStringLiteral("kurz.mp3");
    QTest::newRow("save dialog") << int(Qt::Key_L) << QString();
}

void TestFrmIdent::boxesAndDialogFitTheScreen()
{
    // Run once more on small screens at twice Qt's scale (640 by 480 is
    // 320 by 240 there): each box, with its frame, lies on the screen, its
    // text whole and its buttons on it; the save dialog too, with its buttons
    // whole. On a screen of the usual size the box is as Qt makes it.
    QFETCH(int, key);
    QFETCH(QString, file);
    openForm();
    const QRect area = form_->screen()->availableGeometry();
    // In Qt's scaled pixels, and both sides must reach the limit. A screen of 640 by 480 at twice
    // the scale counts as 320 by 240, so there the box may shrink its font.
    const bool usualScreen = area.width() >= 640 && area.height() >= 480;
    // In global coordinates, since a button counts its own place from its parent and the screen's
    // area does not begin at 0, 0 on every screen.
    const auto onScreen = [&area](const QWidget *widget) {
        return area.contains(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
    };
    // Kept as a function so that it can be called after the watch is in place; until then nothing
    // may open.
    const auto open = [&]() {
        if (key)
            QTest::keyClick(form_.get(), Qt::Key(key), Qt::AltModifier);
        else
            doubleClickRow(formChild<talvino::TFileListBox>(form_.get(), "LstDatei"),
                           int(rowsOf(formChild<talvino::TFileListBox>(form_.get(), "LstDatei")).indexOf(file)));
    };
    if (key == Qt::Key_L) {
        bool seen = false;
        // Faults are collected and checked after the dialog has closed. A QVERIFY within the
        // callback would return from the callback alone, before reject(), and leave the dialog
        // open with the test waiting on it.
        QStringList problems;
        // Set before open(), and everything is measured inside the callback, as nothing is left to
        // measure once the dialog is rejected.
        const ModalWatch<QFileDialog> watch([&](QFileDialog *dialog) {
            seen = true;
            if (!QTest::qWaitForWindowExposed(dialog))
                problems << QStringLiteral("not shown");
            if (!area.contains(dialog->frameGeometry()))
                problems << QStringLiteral("the dialog leaves the screen: %1x%2")
                                    .arg(dialog->frameGeometry().width())
                                    .arg(dialog->frameGeometry().height());
            int buttons = 0;
            for (const QPushButton *button : dialog->findChildren<QPushButton *>()) {
                // The file dialog also holds buttons that it does not show in this mode; their
                // geometry means nothing.
                if (!button->isVisible())
                    continue;
                ++buttons;
                // Three ways to be cut: off the screen, outside the dialog's own area, or squeezed
                // to less than the caption needs.
                if (!onScreen(button)
                    || !dialog->rect().contains(QRect(button->mapTo(dialog, QPoint()), button->size()))
                    || button->width() < button->minimumSizeHint().width())
                    problems << button->text() + QStringLiteral(" is cut");
            }
            // Without this count a dialog that hides its buttons would pass, since the loop would
            // find nothing to complain about.
            if (buttons < 2)
                problems << QStringLiteral("buttons missing");
            // Object names inside Qt's own file dialog. A native dialog of the system has no such
            // widgets, so this also ties the test to Qt's dialog.
            for (const char *name : {"fileNameEdit", "lookInCombo", "fileTypeCombo"})
                if (!onScreen(formChild<QWidget>(dialog, QString::fromLatin1(name))))
                    problems << QString::fromLatin1(name) + QStringLiteral(" leaves the screen");
            dialog->reject();
        });
        open();
        QTRY_VERIFY(seen);
        QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QStringLiteral("; "))));
        return;
    }
    SeenBox seen;
    QRect ok;
    bool shrunk = false;
    const ModalWatch<QMessageBox> watch([&](QMessageBox *box) {
        seen = SeenBox::of(box);
        const QAbstractButton *button = box->button(QMessageBox::Ok);
        // Stays an empty QRect when the box has no OK button. QRect::contains is false for a null
        // rectangle, so the check further down fails then too.
        ok = button ? QRect(button->mapToGlobal(QPoint(0, 0)), button->size()) : QRect();
        // A new QMessageBox has the font that Qt gives to any box, so a difference means that this
        // one was given a font of its own.
        shrunk = box->font() != QMessageBox().font();
        // Return presses the default button and closes the box, so it comes after all the
        // measuring.
        QTest::keyClick(box, Qt::Key_Return);
    });
    open();
    QTRY_VERIFY(seen.seen);
    QVERIFY2(area.contains(seen.frame),
             qPrintable(QStringLiteral("%1x%2").arg(seen.frame.width()).arg(seen.frame.height())));
    QVERIFY2(area.contains(ok), "the OK button leaves the screen");
    QVERIFY2(seen.textFits, "the box cuts its text");
    if (usualScreen)
        QVERIFY2(!shrunk, "the box shrinks on a screen it fits");
}

// The captions are compared with their "&", as it makes the Alt shortcuts that the box tests
// press.
void TestFrmIdent::captionsAndPictures()
{
    openForm();
    const QStringList names{"BtnErzeugen", "BtnHilfe", "BtnInfo"};
    const QStringList captions{"&Liste erzeugen", "&Hilfe", "&Info"};
    QList<QImage> pictures;
    for (int i = 0; i < names.size(); ++i) {
        auto *button = form_->findChild<QPushButton *>(names[i]);
        QVERIFY(button);
        QCOMPARE(button->text(), captions[i]);
        QVERIFY(!button->icon().isNull());
        const QSize stored(21, 21);
        // Checked before the picture is taken: an icon asked for a size it lacks hands out a
        // picture made for another size, and the comparison would not be of the stored ones.
        QVERIFY(button->icon().availableSizes().contains(stored));
        pictures << button->icon().pixmap(stored).toImage();
    }
    // All three pairs are needed, as "differs from" does not carry over: the first and the third
    // could be the same while both differ from the second.
    QVERIFY2(pictures[0] != pictures[1] && pictures[1] != pictures[2] && pictures[0] != pictures[2],
             "the three pictures differ");
}

// Walks the focus chain once round. The chain is a ring, so the walk begins and ends at
// LstLaufwerk, and the do loop handles that first widget before it compares.
void TestFrmIdent::tabOrder()
{
    openForm();
    QStringList order;
    QWidget *widget = formChild<QWidget>(form_.get(), "LstLaufwerk");
    do {
        // The chain also holds widgets that Tab passes over. TabFocus is one bit of the policy and
        // is contained in StrongFocus and WheelFocus too, hence the mask and not a comparison.
        if (widget->focusPolicy() & Qt::TabFocus)
            order << widget->objectName();
        widget = widget->nextInFocusChain();
    } while (widget != formChild<QWidget>(form_.get(), "LstLaufwerk"));
    QCOMPARE(order, QStringList({"LstLaufwerk", "LstPfad", "LstDatei", "BtnErzeugen", "BtnHilfe", "BtnInfo"}));
}

void TestFrmIdent::startsInTheWorkingDirectory()
{
    openForm();
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    // Fixes the sorting and the filter at once. Case does not count, so "b" comes after "A" and
    // before "kurz"; numbers count as numbers, so "track 9" stands before "Track 10", where plain
    // text order would put 10 first. "notiz.txt" and the hidden file are missing.
    QCOMPARE(rowsOf(files), QStringList({oddShown, "b lied.mp3", "kurz.mp3", "track 9.mp3", "Track 10.mp3"}));
    QVERIFY2(files->selectionModel()->selectedIndexes().isEmpty(), "no row is selected after a fill");

    auto *folders = formChild<talvino::TDirectoryListBox>(form_.get(), "LstPfad");
    // The path with symbolic links resolved, as the system reports a working directory. The
    // temporary folder may lie behind a link and would then compare as different.
    const QString here = QDir(dir_->path()).canonicalPath();
    QCOMPARE(QString::fromStdString(folders->directory()), native(here));
    // The chain down to the folder, then its subfolders without regard to case: by character codes
    // "Unterordner" would come before "leer". The hidden folder is missing.
    const QStringList expected = chainOf(here) + QStringList{"leer", "Unterordner"};
    QCOMPARE(rowsOf(folders), expected);
    // The highlighted row is the open folder, not a subfolder. For "/tmp/x" the rows are "/",
    // "tmp", "x", "leer" and "Unterordner": five in all, and row 5 - 3 = 2 is "x".
    QCOMPARE(folders->currentRow(), expected.size() - 3);
    // The volume of the folder: a mount path, on Windows its drive letter in
    // lower case and a colon.
#ifdef _WIN32
    const QString volume = here.left(2).toLower();
#else
    // Every mount path begins with "/", so this also holds where the temporary folder lies on a
    // file system of its own.
    const QString volume = QStringLiteral("/");
#endif
    // Only the start is compared, as more may follow the path in the row.
    QVERIFY(formChild<QComboBox>(form_.get(), "LstLaufwerk")->currentText().startsWith(volume));
}

void TestFrmIdent::startsInTheFolderGiven_data()
{
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QString>("opened"); // below the test folder
    QTest::addColumn<QString>("error");
    QTest::newRow("relative") << QByteArray("Unterordner") << "/Unterordner" << QString();
    // "@" stands for the test folder, which does not exist yet when the rows are made; the test
    // puts its path in.
    QTest::newRow("absolute") << QByteArray("@/leer") << "/leer" << QString();
    QTest::newRow("missing: the box, then the working directory")
            << QByteArray("fehlt") << "" << missingFolderError() + "\nfehlt";
    QTest::newRow("a file") << QByteArray("kurz.mp3") << "" << notAFolderError() + "\nkurz.mp3";
}

// A folder that fails must leave the window as if none had been given: opened is empty in those
// rows, so the checks after the box expect the working directory and its files.
void TestFrmIdent::startsInTheFolderGiven()
{
    QFETCH(QByteArray, given);
    QFETCH(QString, opened);
    QFETCH(QString, error);
    given.replace("@", fixtures::pathBytes(dir_->path()));
    // The window is built inside the call, since the box for a bad folder comes up during the
    // start.
    const SeenBox box = closeBoxOpenedBy([&]() { openForm(given.toStdString()); });
    QCOMPARE(box.seen, !error.isEmpty());
    if (box.seen) {
        QCOMPARE(box.title, QStringLiteral("TALVINO"));
        QCOMPARE(box.icon, QMessageBox::Critical);
        QCOMPARE(box.text, error);
        // The box belongs to the window, so the window must already exist when the error is
        // reported.
        QCOMPARE(box.parent, form_.get());
    }
    const QString here = QDir(dir_->path()).canonicalPath() + opened;
    QCOMPARE(QString::fromStdString(formChild<talvino::TDirectoryListBox>(form_.get(), "LstPfad")->directory()),
             native(here));
    // The window moves the process into the folder it opens, for a given start folder as well.
    QCOMPARE(QDir::currentPath(), here);
    // Five files in the test folder, one in "Unterordner", none in "leer": the comparison turned
    // into a number is 1 for the first subfolder and 0 for the other.
    QCOMPARE(rowsOf(formChild<talvino::TFileListBox>(form_.get(), "LstDatei")).size(),
             opened.isEmpty() ? 5 : int(opened == "/Unterordner"));
}

void TestFrmIdent::windowArguments_data()
{
    QTest::addColumn<QStringList>("words");
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("folder");
    QTest::addColumn<int>("qtWords"); // the words Qt may read, the program's name first
    using Action = talvino::WindowArguments::Action;
    QTest::newRow("none") << QStringList{} << int(Action::open) << QString() << 1;
    // The folder is counted too: the program's name and six words make 7. "-style" and "-platform"
    // take the word after them as their value, so "fusion" and "xcb" are not mistaken for folders,
    // and "--reverse" is read like "-reverse".
    QTest::newRow("Qt's options passed over")
            << QStringList{"-style", "fusion", "--reverse", "-platform", "xcb", "Musik"} << int(Action::open) << "Musik"
            << 7;
    // What follows "--" is a folder even if it looks like an option. The count stops before "--",
    // so only the program's name is left for Qt.
    QTest::newRow("after --, a folder") << QStringList{"--", "-h"} << int(Action::open) << "-h" << 1;
    // Qt must not lay the window out right to left for a folder's name.
    QTest::newRow("after --, Qt's options are the folder")
            << QStringList{"-style", "fusion", "--", "-reverse"} << int(Action::open) << "-reverse" << 3;
    // The folder is dropped, not handed on: the empty string in this column means that none may be
    // reported.
    QTest::newRow("help wins over a folder") << QStringList{"Musik", "--help"} << int(Action::help) << QString() << 3;
    // Usage wins over help, even though "--help" comes first and is valid by itself.
    QTest::newRow("unknown option") << QStringList{"--help", "-x"} << int(Action::usage) << QString() << 3;
    // An option written with "=" carries its value within the word, so "b" is a second folder and
    // not the value of "-style".
    QTest::newRow("two folders") << QStringList{"a", "-style=fusion", "b"} << int(Action::usage) << QString() << 4;
}

void TestFrmIdent::windowArguments()
{
    QFETCH(QStringList, words);
    QFETCH(int, action);
    QFETCH(QString, folder);
    QFETCH(int, qtWords);
    std::vector<std::string> line{"talvino"};
    for (const QString &word : words)
        line.push_back(word.toStdString());
    const talvino::WindowArguments read = talvino::readWindowArguments(line);
    QCOMPARE(int(read.action), action);
    // An empty folder in the row means "no folder", so has_value must be false then.
    QCOMPARE(read.folder.has_value(), !folder.isEmpty());
    if (read.folder)
        QCOMPARE(QString::fromStdString(*read.folder), folder);
    // The count is not compared for usage, so the last column of those rows binds nothing.
    if (read.action != talvino::WindowArguments::Action::usage)
        QCOMPARE(int(read.qtWordCount), qtWords);
}

void TestFrmIdent::helpVersionAndUsageNeedNoDisplay_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("output"); // standard output: "" a pipe, "full" /dev/full, "closed"
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("out"); // how standard output starts
    QTest::addColumn<QString>("err"); // how standard error starts
    // Text that was asked for goes to standard output with status 0. A wrong call leaves standard
    // output empty, explains itself on standard error and ends with 2. Status 1 is for what fails
    // in a correct call: an output that cannot be written or a window that cannot open.
    QTest::newRow("--help") << QStringList{"--help"} << QByteArray() << 0 << "Aufruf: talvino [ORDNER]\n" << QString();
    QTest::newRow("-h") << QStringList{"-h"} << QByteArray() << 0 << "Aufruf: talvino [ORDNER]\n" << QString();
    QTest::newRow("--version") << QStringList{"--version"} << QByteArray() << 0 << "talvino (TALVINO) " << QString();
    QTest::newRow("unknown option") << QStringList{"--ordner", "x"} << QByteArray() << 2 << QString()
                                    << "talvino: unbekannte Option '--ordner'\nAufruf: talvino [ORDNER]\n";
    QTest::newRow("two folders") << QStringList{"a", "b"} << QByteArray() << 2 << QString()
                                 << "talvino: nur ein ORDNER ist erlaubt\nAufruf: talvino [ORDNER]\n";
#ifndef _WIN32
    // A help that is not written is an error, as for GNU tools.
    QTest::newRow("--help into /dev/full")
            << QStringList{"--help"} << QByteArray("full") << 1 << QString() << "talvino: Stream-Write-Fehler.\n";
    QTest::newRow("--version, standard output closed")
            << QStringList{"--version"} << QByteArray("closed") << 1 << QString() << "talvino: Stream-Write-Fehler.\n";
    // The window without a display: a German word and status 1, never Qt's
    // English advice and an abort.
    const QString noDisplay = QStringLiteral("talvino: Das Fenster kann nicht geöffnet werden: keine Anzeige");
    QTest::newRow("no display") << QStringList{} << QByteArray() << 1 << QString() << noDisplay;
    QTest::newRow("a display nobody serves")
            << QStringList{"-display", "unix:/nonexistent/X0"} << QByteArray() << 1 << QString() << noDisplay;
    QTest::newRow("a platform Qt does not have")
            << QStringList{"-platform", "talvino-keine"} << QByteArray() << 1 << QString() << noDisplay;
#endif
}

void TestFrmIdent::helpVersionAndUsageNeedNoDisplay()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, output);
    QFETCH(int, status);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // QT_QPA_PLATFORM has to go as well: a platform such as offscreen, inherited from the test
    // run, needs no display, and the program would then open its window instead of failing.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    fixtures::RunResult run;
#ifndef _WIN32
    // On Windows the preprocessor removes this branch together with its else, and the plain run
    // below serves every row.
    if (!output.isEmpty()) {
        // "closed" needs a descriptor to hand over too, and /dev/null serves for that; its
        // standard output is closed afterwards.
        const int full = ::open(output == "full" ? "/dev/full" : "/dev/null", O_WRONLY | O_CLOEXEC);
        if (full < 0)
            QSKIP("/dev/full is missing");
        QByteArrayList command{TALVINO_PROGRAM};
        for (const QString &argument : arguments)
            command << argument.toUtf8();
        // The function given last succeeds at once for "full"; for "closed" it closes standard
        // output and reports whether that worked.
        run = fixtures::runRaw({}, command, full, [&]() { return output != "closed" || ::close(STDOUT_FILENO) == 0; });
        ::close(full);
    } else
#endif
        run = fixtures::run(QStringLiteral(TALVINO_PROGRAM), arguments, {}, environment);
    QString written = QString::fromUtf8(run.out);
    QString complaint = QString::fromUtf8(run.err);
#ifdef _WIN32
    // Text on Windows ends its lines with CR LF, every one.
    for (QString *text : {&written, &complaint}) {
        // Equal counts mean that no "\n" stands without its "\r". Only after that check are the
        // "\r" removed, so that the expected texts can be written with "\n" for both systems.
        QCOMPARE(text->count(QStringLiteral("\r\n")), text->count(u'\n'));
        text->remove(u'\r');
    }
#endif
    QCOMPARE(run.status, status);
    // An empty expectation means that nothing at all may be written; startsWith would accept any
    // text there.
    QVERIFY2(out.isEmpty() ? written.isEmpty() : written.startsWith(out), qPrintable(written));
    QVERIFY2(err.isEmpty() ? complaint.isEmpty() : complaint.startsWith(err), qPrintable(complaint));
    // No line may be wider than 80 characters, the usual width of a terminal.
    for (const QString &line : (written + complaint).split(u'\n'))
        QVERIFY2(line.size() <= 80, qPrintable(line));
    // Words from Qt's own English help and messages. One of them in the output means that Qt
    // answered in place of the program.
    for (const char *english : {"Usage", "Options", "Arguments", "Displays", "Reinstalling", "qt.qpa"})
        QVERIFY2(!(written + complaint).contains(QLatin1String(english)), english);
}

void TestFrmIdent::startWithoutRuntimeFolderLeavesNothing_data()
{
    QTest::addColumn<int>("signal"); // that ends the window; 0: no display, an error exit
#ifndef _WIN32
    QTest::newRow("ended by SIGTERM") << int(SIGTERM);
    QTest::newRow("ended by SIGHUP") << int(SIGHUP);
#endif
    QTest::newRow("no display") << 0;
}

// Runs the real program with a TMPDIR of its own and checks that this folder is empty once the
// program has ended, whether by a signal or because there is no display.
void TestFrmIdent::startWithoutRuntimeFolderLeavesNothing()
{
#ifdef _WIN32
    QSKIP("Windows has no XDG_RUNTIME_DIR");
#else
    // Started as root's cron, su or a launcher start it: Qt has no runtime
    // folder named, and TMPDIR is where it would make one.
    QFETCH(int, signal);
    const QTemporaryDir tmp;
    QVERIFY(tmp.isValid());
    // Hidden and system entries are asked for too, as QDir leaves them out otherwise and a folder
    // with a leading dot would go unnoticed.
    const auto left = [&tmp]() {
        return QDir(tmp.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"XDG_RUNTIME_DIR", "DISPLAY", "WAYLAND_DISPLAY"})
        environment.remove(QString::fromLatin1(name));
    environment.insert(QStringLiteral("TMPDIR"), tmp.path());
    // With a signal the program must get as far as running, so it gets a platform without a
    // screen. Without one it must fail, and xcb does so because DISPLAY was removed above.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), signal ? QStringLiteral("offscreen") : QStringLiteral("xcb"));
    QProcess program;
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(dir_->path());
    program.start(QStringLiteral(TALVINO_PROGRAM), {});
    QVERIFY(program.waitForStarted());
    if (signal) {
        // Its runtime folder is there before Qt starts; Qt is given a moment.
        QTRY_VERIFY(!left().isEmpty());
        // What a library may keep there (GSettings' dconf/user) goes with it.
        const QString runtime = tmp.filePath(left().first());
        QVERIFY(QDir(runtime).mkpath(QStringLiteral("dconf")));
        QVERIFY(fixtures::writeFile(runtime + QStringLiteral("/dconf/user"), QByteArray("x")));
        // The state is checked after the pause, so a program that ended by itself in the meantime
        // is not taken for one ended by the signal.
        QTest::qWait(300);
        QCOMPARE(program.state(), QProcess::Running);
        QCOMPARE(::kill(pid_t(program.processId()), signal), 0);
    }
    QVERIFY(program.waitForFinished(30000));
    const QString said = QString::fromUtf8(program.readAllStandardOutput() + program.readAllStandardError());
    if (signal) {
        // On POSIX QProcess reports CrashExit when a signal ended the process. The program may
        // therefore not just clean up and exit with a status: whoever started it must still see
        // the signal as the cause.
        QCOMPARE(program.exitStatus(), QProcess::CrashExit);
        QCOMPARE(said, QString());
    } else {
        QCOMPARE(program.exitCode(), 1);
        QCOMPARE(said, QString::fromUtf8(talvino::WindowSystemStart::noDisplayText()));
    }
    // Covers the file put below "dconf" as well, so the folder has to be removed with its contents
    // and not as an empty one.
    QVERIFY2(left().isEmpty(), qPrintable(left().join(u' ')));
#endif
}

void TestFrmIdent::entersFolders()
{
    openForm();
    auto *folders = formChild<talvino::TDirectoryListBox>(form_.get(), "LstPfad");
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    // Resolved like the working directory it is compared with.
    const QString here = QDir(dir_->path()).canonicalPath();

    // A single click only moves the highlight.
    const int sub = folders->count() - 1;
    QTest::mouseClick(folders->viewport(), Qt::LeftButton, {}, folders->visualItemRect(folders->item(sub)).center());
    // The working directory tells whether a folder was opened, as the window moves into each
    // folder it opens.
    QCOMPARE(QDir::currentPath(), here);

    doubleClickRow(folders, sub);
    QCOMPARE(QDir::currentPath(), here + "/Unterordner");
    QCOMPARE(QString::fromStdString(folders->directory()), native(here + "/Unterordner"));
    QCOMPARE(rowsOf(files), QStringList({"innen.mp3"}));
    // "Unterordner" has no folders in it, so the open folder itself is now the last row and its
    // parent the one before.
    QCOMPARE(folders->item(folders->count() - 1)->text(), QStringLiteral("Unterordner"));

    // Enter on the parent row goes back up.
    folders->setFocus();
    // With the open folder last, count - 2 is its parent, the test folder.
    folders->setCurrentRow(folders->count() - 2);
    QTest::keyClick(folders, Qt::Key_Return);
    QCOMPARE(QDir::currentPath(), here);
    QCOMPARE(rowsOf(files).size(), 5);

    // Opening the current folder again does nothing: the selection survives.
    files->setCurrentIndex(files->model()->index(1, 0));
    // Back in the test folder the list ends with that folder, "leer" and "Unterordner", so count -
    // 3 is the folder already open.
    folders->setCurrentRow(folders->count() - 3);
    QTest::keyClick(folders, Qt::Key_Return);
    // A new fill would leave no row selected, as startsInTheWorkingDirectory checks, so the
    // surviving selection shows that the list was not filled again.
    QCOMPARE(files->selectionModel()->selectedIndexes().size(), 1);

    // The root ("/", on Windows "C:\"): no separator twice anywhere.
    const QString root = rootOf(here);
    folders->setCurrentRow(0);
    QTest::keyClick(folders, Qt::Key_Return);
    QCOMPARE(QDir::currentPath(), root);
    QCOMPARE(QString::fromStdString(folders->directory()), native(root));
    QCOMPARE(folders->item(0)->text(), native(root));
    // The row's text is only the last name; PathRole holds the whole path as bytes, which is what
    // opening the row depends on.
    const QByteArray subfolder = folders->item(1)->data(talvino::TDirectoryListBox::PathRole).toByteArray();
    const QByteArray rootBytes = native(root).toUtf8();
    // Joining the root "/" and a name with another separator would give "//name". The path must
    // begin with the root, but not with the root and one more separator.
    QVERIFY2(subfolder.startsWith(rootBytes) && !subfolder.startsWith(rootBytes + fixtures::separator),
             subfolder.constData());
}

// Entering a folder is all or nothing: when it fails, the working directory and both lists must be
// as they were before.
void TestFrmIdent::folderThatCannotBeEnteredChangesNothing()
{
    openForm();
    auto *folders = formChild<talvino::TDirectoryListBox>(form_.get(), "LstPfad");
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    const QStringList folderRows = rowsOf(folders);
    const QStringList fileRows = rowsOf(files);
    const QString here = QDir::currentPath();
    // Removed after the window has listed it, so the row is still there to be clicked though the
    // folder is gone.
    QVERIFY(QDir(dir_->path()).rmdir("leer"));

    // The rows end with "leer" and "Unterordner", so count - 2 is the removed folder.
    const SeenBox box = closeBoxOpenedBy([&]() { doubleClickRow(folders, folders->count() - 2); });
    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("TALVINO"));
    // Just the error; the box at the start adds the folder's name on a second line.
    QCOMPARE(box.text, missingFolderError());
    QCOMPARE(box.icon, QMessageBox::Critical);
    QCOMPARE(QDir::currentPath(), here);
    QCOMPARE(rowsOf(folders), folderRows);
    QCOMPARE(rowsOf(files), fileRows);
}

// Puts made-up volumes in the box so that the test does not depend on what is mounted:
// "Unterordner" plays a second volume inside the root's.
void TestFrmIdent::driveBoxOpensTheLastFolderOfAVolume()
{
    openForm();
    auto *drives = formChild<talvino::TDriveComboBox>(form_.get(), "LstLaufwerk");
    auto *folders = formChild<talvino::TDirectoryListBox>(form_.get(), "LstPfad");
    const std::string here = folders->directory();
    const std::string root = native(rootOf(QDir::currentPath())).toStdString();
    const std::string volume = here + fixtures::separator + "Unterordner";
    // The inner volume first: drive letters never nest, and on Windows the
    // first drive whose root begins a folder holds it.
    drives->setVolumes({{volume, QString::fromStdString(volume)}, {root, QString::fromStdString(root + " []")}});
    // Selects the row of the volume that holds the folder. The folder is not inside "Unterordner",
    // so the root's row, 1, is the match.
    drives->showFolder(here);
    QCOMPARE(drives->currentIndex(), 1);

    // Another volume opens at its mount path, and the box follows the folder.
    drives->setFocus();
    // On a closed combo box an arrow key changes the choice and counts as one made by the user, so
    // it opens the volume as a click in the opened list would.
    QTest::keyClick(drives, Qt::Key_Up);
    QCOMPARE(folders->directory(), volume);
    QCOMPARE(native(QDir::currentPath()).toStdString(), volume);
    QCOMPARE(rowsOf(formChild<talvino::TFileListBox>(form_.get(), "LstDatei")), QStringList{"innen.mp3"});
    QCOMPARE(drives->currentIndex(), 0);
    // Back on the root's volume, the folder last opened there comes back.
    QTest::keyClick(drives, Qt::Key_Down);
    // The test folder and not the root: it was the open one when the box left this volume.
    QCOMPARE(folders->directory(), here);
    QCOMPARE(drives->currentIndex(), 1);
}

void TestFrmIdent::driveThatCannotBeEnteredKeepsShowing_data()
{
    QTest::addColumn<bool>("notReady");
    QTest::addColumn<QString>("error");
    QTest::newRow("drive gone") << false << missingFolderError();
#ifdef _WIN32
    // A CD drive without its disc, which wine cannot make: the system's
    // answer is the test's (DriveWithoutDisc).
    QTest::newRow("drive not ready") << true << QStringLiteral("I/O-Fehler 21.");
#endif
}

void TestFrmIdent::driveThatCannotBeEnteredKeepsShowing()
{
    QFETCH(bool, notReady);
    QFETCH(QString, error);
    openForm();
    auto *drives = formChild<talvino::TDriveComboBox>(form_.get(), "LstLaufwerk");
    auto *folders = formChild<talvino::TDirectoryListBox>(form_.get(), "LstPfad");
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    const std::string here = folders->directory();
    const std::string root = native(rootOf(QDir::currentPath())).toStdString();
    // Never created, so entering it fails as for any missing folder.
    std::string ejected = here + fixtures::separator + "ausgeworfen";
#ifdef _WIN32
    const fixtures::DriveWithoutDisc emptyDrive;
    QVERIFY(emptyDrive.applied());
    if (notReady)
        ejected = fixtures::DriveWithoutDisc::Root;
#else
    Q_UNUSED(notReady);
#endif
    // Here the root comes first: row 0 is the volume in use, row 1 the one that cannot be entered.
    drives->setVolumes({{root, QString::fromStdString(root + " []")}, {ejected, "ausgeworfen"}});
    drives->showFolder(here);
    const QStringList folderRows = rowsOf(folders);
    const QStringList fileRows = rowsOf(files);

    drives->setFocus();
    const SeenBox box = closeBoxOpenedBy([&]() { QTest::keyClick(drives, Qt::Key_Down); });
    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("TALVINO"));
    QCOMPARE(box.text, error);
    // The box stays on the drive that was chosen although the folder did not change, so box and
    // folder list differ until another drive is chosen.
    QCOMPARE(drives->currentIndex(), 1);
    QCOMPARE(folders->directory(), here);
    QCOMPARE(native(QDir::currentPath()).toStdString(), here);
    QCOMPARE(rowsOf(folders), folderRows);
    QCOMPARE(rowsOf(files), fileRows);

    // The same drive again does nothing until another one was chosen.
    QVERIFY(!closeBoxOpenedBy([&]() { emit drives->activated(1); }).seen);
    // Choosing the volume that holds the open folder brings the box back in step with the lists;
    // the folder stays as it was.
    QTest::keyClick(drives, Qt::Key_Up);
    QCOMPARE(drives->currentIndex(), 0);
    QCOMPARE(folders->directory(), here);
}

void TestFrmIdent::doubleClickShowsTag_data()
{
    // Rows of the file list as it sorts init's files: row 0 is oddName with the tag euro, row 1 is
    // "b lied.mp3" with the tag lied.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("text");
    // key 0: a double-click; else that key on the selected row.
    QTest::newRow("name not UTF-8, Windows-1252 tag, NUL padding") << 0 << 0 << shownTag(euro);
    QTest::newRow("space padding and ampersand") << 1 << 0 << shownTag(lied);
    QTest::newRow("Return") << 1 << int(Qt::Key_Return) << shownTag(lied);
    QTest::newRow("keypad Enter") << 0 << int(Qt::Key_Enter) << shownTag(euro);
}

void TestFrmIdent::doubleClickShowsTag()
{
    QFETCH(int, row);
    QFETCH(int, key);
    QFETCH(QString, text);
    openForm();
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    if (key) {
        // Without a selected file Enter asks for nothing.
        files->setFocus();
        // Runs before any row is selected, on the same list and with the same key, so it is the
        // missing selection that keeps the box away.
        QVERIFY(!closeBoxOpenedBy([&]() { QTest::keyClick(files, Qt::Key(key)); }).seen);
        files->setCurrentIndex(files->model()->index(row, 0));
    }
    // A real keypad sends its Enter with this modifier; code that compares the modifiers strictly
    // would miss the key without the test noticing.
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    // The second time starts from what the first has left behind, such as the tag that currentTag
    // returns, and must show the same text.
    for (int twice = 0; twice < 2; ++twice) {
        const SeenBox box = closeBoxOpenedBy([&]() {
            if (key)
                QTest::keyClick(files, Qt::Key(key), modifiers);
            else
                doubleClickRow(files, row);
        });
        QVERIFY(box.seen);
        QCOMPARE(box.title, QStringLiteral("Information"));
        QCOMPARE(box.icon, QMessageBox::Information);
        QCOMPARE(box.buttons, 1);
        QCOMPARE(box.parent, form_.get());
        QCOMPARE(box.text, text);
    }
}

void TestFrmIdent::doubleClickOnEmptyListShowsError()
{
    // Replaces the working directory set by init, and must come before openForm, which reads it.
    QVERIFY(QDir::setCurrent(dir_->filePath("leer")));
    openForm();
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    QCOMPARE(files->model()->rowCount(), 0);

    // Sent straight to a point in the viewport, as an empty list has no row for doubleClickRow to
    // aim at.
    const SeenBox error =
            closeBoxOpenedBy([&]() { QTest::mouseDClick(files->viewport(), Qt::LeftButton, {}, QPoint(20, 20)); });
    QVERIFY(error.seen);
    QCOMPARE(error.title, QStringLiteral("TALVINO"));
    QCOMPARE(error.text, QStringLiteral("I/O-Fehler 6."));
    QCOMPARE(error.icon, QMessageBox::Critical);
    QCOMPARE(error.buttons, 1);
    QCOMPARE(error.parent, form_.get());

    // The window works on as before.
    QTRY_VERIFY(form_->isActiveWindow());
    const SeenBox about = closeBoxOpenedBy([&]() { QTest::keyClick(form_.get(), Qt::Key_I, Qt::AltModifier); });
    QVERIFY(about.seen);
    QCOMPARE(about.title, QStringLiteral("Information"));
}

void TestFrmIdent::shortFileShowsError()
{
    // A digit sorts before the letters, so this file is row 0.
    QVERIFY(fixtures::writeMp3(dir_->filePath("0 vorher.mp3"), lied));
    openForm();
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    QCOMPARE(rowsOf(files).at(0), QStringLiteral("0 vorher.mp3"));
    // The file that can be read comes first, so that there is a previous tag for the failed read
    // to keep.
    QCOMPARE(closeBoxOpenedBy([&]() { doubleClickRow(files, 0); }).text, shownTag(lied));

    const int shortRow = int(rowsOf(files).indexOf("kurz.mp3"));
    // Fails both for -1, a file that is not listed, and for 0, the row just shown.
    QVERIFY(shortRow > 0);
    const SeenBox error = closeBoxOpenedBy([&]() { doubleClickRow(files, shortRow); });
    QCOMPARE(error.title, QStringLiteral("TALVINO"));
    QCOMPARE(error.text, QStringLiteral("I/O-Fehler 131."));
    // Only the start is compared, as the field is padded to its full width.
    QVERIFY2(talvino::currentTag().Titel.view().starts_with("Lied & Text"), "the failed read keeps the previous tag");
}

void TestFrmIdent::helpAndAbout_data()
{
    // What the user reads in the box, line by line: each line a pattern.
    QTest::addColumn<int>("key");
    QTest::addColumn<QStringList>("lines");
    // Escaped and anchored, so the dots and hyphens of the sentence stand for themselves and the
    // whole line must match, not a part of it.
    const auto exactly = [](const char *line) {
        return QStringLiteral("^%1$").arg(QRegularExpression::escape(QString::fromUtf8(line)));
    };
    QTest::newRow("Alt+H: the help text")
            << int(Qt::Key_H)
            << QStringList{exactly("Dieses Programm dient zum Erstellen von MP3 - Dateilisten eines Verzeichnisses."),
                           exactly("Wird ein Verzeichnis ausgewählt, in dem sich MP3 - Dateien befinden, werden deren "
                                   "ID3 - V1 - Inhaltsinformationen in einer Datei abgelegt."),
                           exactly("Diese Datei ist eine Textdatei, deren Datensätze durch Semikola getrennt sind. "
                                   "Diese läßt sich mit einem Tabellenkalkulationsprogramm öffnen.")};
    // Patterns where the text may change from one release to the next: three numbers for the
    // version, and a year that may go on without a space, as in "1999-2003".
    QTest::newRow("Alt+I: name, version, year and authors, contact")
            << int(Qt::Key_I)
            << QStringList{"^TALVINO$", "^Version \\d+\\.\\d+\\.\\d+$", "^\\d{4}\\S* die TALVINO-Autoren$",
                           "^[^@\\s]+@[^@\\s]+\\.[^@\\s]+$"};
}

void TestFrmIdent::helpAndAbout()
{
    QFETCH(int, key);
    QFETCH(QStringList, lines);
    openForm();
    const SeenBox box = closeBoxOpenedBy([&]() { QTest::keyClick(form_.get(), Qt::Key(key), Qt::AltModifier); });
    QVERIFY(box.seen);
    QCOMPARE(box.title, QStringLiteral("Information"));
    QCOMPARE(box.icon, QMessageBox::Information);
    QVERIFY2(box.textFits, "the box cuts its text");
    // The lines as the box shows them. Their number is compared first, so an extra line fails as
    // well, and the loop below cannot read past the end.
    const QStringList shown = box.shown.split(u'\n');
    QCOMPARE(shown.size(), lines.size());
    for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(QRegularExpression(lines[i]).match(shown[i]).hasMatch(), qPrintable(shown[i]));
}

// Whether text, laid out left to right as a list row lays it out, shows
// its last characters ending last, in their order.
static bool endsAsStored(const QString &text, const QFont &font, qsizetype ending)
{
    // Where an override is left in the text, the ending is drawn away from the right end: U+202E
    // before "rtl.mp3" would show "3pm.ltr", with the ending at the left.
    QTextLayout layout(text, font);
    QTextOption option;
    // Fixed, because Qt would otherwise take the direction from the first strong letter, and a
    // Hebrew name would be laid out from right to left.
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    // Wide enough that nothing wraps for lack of room. A second line then comes only from a
    // character that forces one, such as U+2028.
    line.setLineWidth(100000);
    const bool oneLine = !layout.createLine().isValid();
    layout.endLayout();
    const qsizetype start = text.size() - ending;
    // No character before the ending may begin to the right of where the ending begins.
    for (qsizetype i = 0; i < start; ++i)
        if (line.cursorToX(int(i)) > line.cursorToX(int(start)))
            return false;
    // Within the ending each character must lie to the right of the one before; i + 1 reaches
    // text.size(), the position after the last character.
    for (qsizetype i = start; i < text.size(); ++i)
        if (line.cursorToX(int(i)) >= line.cursorToX(int(i + 1)))
            return false;
    return oneLine;
}

// The text a row shows where the font cannot draw some control pictures:
// each of those is shown by its code instead.
static QString drawnWith(const QString &shown, const QFont &font)
{
    const QFontMetrics metrics(font);
    QString drawn;
    for (const QChar c : shown) {
        const char16_t u = c.unicode();
        // The code is the picture's number less 0x2400, so U+240D for CR becomes "<U+000D>". DEL
        // is the exception: its picture U+2421 would give 0x21 where 0x7F is right. Going through
        // the text by UTF-16 units is enough, as these pictures are single units.
        if (u >= 0x2400 && u <= 0x2421 && !metrics.inFontUcs4(u))
            drawn += QStringLiteral("<U+%1>").arg(u == 0x2421 ? 0x7F : u - 0x2400, 4, 16, QChar(u'0')).toUpper();
        else
            drawn += c;
    }
    return drawn;
}

void TestFrmIdent::namesShowWhatIsOnDisk_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QString>("shown");
    // Windows takes no control characters in names.
#ifndef _WIN32
    QTest::newRow("CR") << QByteArray("cr\rname.mp3") << QString::fromUtf8("cr\u240Dname.mp3");
    // A control character is shown by its picture at 0x2400 plus its code: LF, 0x0A, as U+240A.
    // DEL in the next row has its picture at U+2421.
    QTest::newRow("LF") << QByteArray("lf\nname.mp3") << QString::fromUtf8("lf\u240Aname.mp3");
    QTest::newRow("TAB, ESC, DEL") << QByteArray("t\ta\x1B\x7F.mp3") << QString::fromUtf8("t\u2409a\u241B\u2421.mp3");
    // The bytes C2 85 are valid UTF-8 for U+0085, which has no picture and is shown by its code.
    // The lone FC is not UTF-8 and becomes U+FFFD, so both rules meet in one name.
    QTest::newRow("C1 control NEL, not UTF-8 beside it")
            << QByteArray("nel\xC2\x85\xFC.mp3") << QString::fromUtf8("nel<U+0085>\uFFFD.mp3");
#endif
    // Characters that steer the writing direction are shown by their code: carried out, they would
    // move the other letters and could hide the true ending.
    QTest::newRow("right-to-left override") << QByteArray("\xE2\x80\xAErtl.mp3") << QStringLiteral("<U+202E>rtl.mp3");
    // The literal is split because a hex escape takes in all the hex digits that follow: "\xAE"
    // directly before "3" would be read as one longer number. The next row is split before "b" and
    // "c" for the same reason.
    QTest::newRow("override inside the name") << QByteArray("lied\xE2\x80\xAE"
                                                            "3pm.txt.mp3")
                                              << QStringLiteral("lied<U+202E>3pm.txt.mp3");
    QTest::newRow("isolate, mark, embedding") << QByteArray("a\xE2\x81\xA7"
                                                            "b\xE2\x80\x8F\xE2\x80\xAB"
                                                            "c\xD8\x9C.mp3")
                                              << QStringLiteral("a<U+2067>b<U+200F><U+202B>c<U+061C>.mp3");
    QTest::newRow("line separator") << QByteArray("zwei\xE2\x80\xA8zeilen.mp3")
                                    << QStringLiteral("zwei<U+2028>zeilen.mp3");
    // Only the control characters are replaced; letters that are written from right to left by
    // nature stay as they are.
    QTest::newRow("Hebrew letters stay") << QByteArray("\xD7\xA9\xD7\x99\xD7\xA8.mp3")
                                         << QString::fromUtf8("\u05E9\u05D9\u05E8.mp3");
}

void TestFrmIdent::namesShowWhatIsOnDisk()
{
    QFETCH(QByteArray, name);
    QFETCH(QString, shown);
    const QByteArray root = fixtures::pathBytes(dir_->path()) + fixtures::separator;
    // Written before openForm, as the window lists the folder when it starts.
    QVERIFY(fixtures::writeMp3(root + name, lied));
    // A folder of that name, without the ending.
    const QByteArray folder = name.chopped(4);
#ifdef _WIN32
    QVERIFY(QDir().mkdir(QString::fromUtf8(root + folder)));
#else
    // Made through the system call with the raw bytes: QDir takes a QString, which cannot hold the
    // byte FC of one of the rows.
    QVERIFY(::mkdir((root + folder).constData(), 0755) == 0);
#endif
    openForm();
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    auto *folders = formChild<talvino::TDirectoryListBox>(form_.get(), "LstPfad");
    // The stored names in the order of the rows, so the position found here serves as the row. The
    // shown text would not do for the search, as several characters in it are replaced.
    const auto &names = files->names();
    const auto found = std::find(names.begin(), names.end(), name.toStdString());
    QVERIFY(found != names.end());
    const QModelIndex row = files->model()->index(int(found - names.begin()), 0);
    // Depends on the font of the machine, so the expected text is worked out with the font the
    // list really uses.
    const QString drawn = drawnWith(shown, files->font());
    QCOMPARE(row.data().toString(), drawn);
    QCOMPARE(row.data(Qt::ToolTipRole).toString(), drawn);
    // The 4 is the length of ".mp3", with which each name in the rows ends.
    QVERIFY2(endsAsStored(row.data().toString(), files->font(), 4), "the row does not end in .mp3 as shown");
    QStringList folderRows = rowsOf(folders);
    // The folder's name is the file's without its last four characters, and so is the text it must
    // show.
    QVERIFY2(folderRows.contains(drawn.chopped(4)), qPrintable(folderRows.join(u'|')));

    // The tag box shows the tag as before.
    const SeenBox box = closeBoxOpenedBy([&]() { doubleClickRow(files, row.row()); });
    QCOMPARE(box.text, shownTag(lied));
}

void TestFrmIdent::listsScrollOnlyDown()
{
    // A long chain of folders and more files than the list shows.
    QString deep = dir_->path();
    for (int i = 0; i < 25; ++i)
        deep += QStringLiteral("/Ordner %1").arg(i);
    // All 25 levels are made at once, from "Ordner 0" down to "Ordner 24", with the files in the
    // deepest.
    QVERIFY(QDir().mkpath(deep));
    for (int i = 0; i < 30; ++i)
        QVERIFY(fixtures::writeMp3(deep + QStringLiteral("/Lied %1.mp3").arg(i), lied));
    QVERIFY(QDir::setCurrent(deep));
    openForm();
    auto *folders = formChild<QListWidget>(form_.get(), "LstPfad");
    auto *files = formChild<QAbstractItemView>(form_.get(), "LstDatei");
    // The root and the 25 folders made here alone are more than 25 rows, before any that lead to
    // the temporary folder.
    QVERIFY(folders->count() > 25);
    for (QAbstractItemView *view : {static_cast<QAbstractItemView *>(folders), files}) {
        QVERIFY2(view->verticalScrollBar()->isVisible(), qPrintable(view->objectName()));
        QVERIFY2(!view->horizontalScrollBar()->isVisible(), qPrintable(view->objectName()));
    }
    // The deepest row of the chain leaves room for its name.
    const QModelIndex last = folders->model()->index(folders->currentRow(), 0);
    QCOMPARE(last.data().toString(), QStringLiteral("Ordner 24"));
    // The indent of a row is the delegate's work, so the test needs the delegate's own type to ask
    // for it.
    const auto *delegate = dynamic_cast<const talvino::ListRowDelegate *>(folders->itemDelegate());
    QVERIFY(delegate);
    const int width = folders->viewport()->width();
    // Indent, icon and text together must be less than the width inside the scroll bar. The indent
    // is asked for with that width, as it depends on it as well as on the level.
    QVERIFY2(delegate->indent(25, width) + folders->iconSize().width()
                             + QFontMetrics(folders->font()).horizontalAdvance(QStringLiteral("Ordner 24"))
                     < width,
             "the name of the deepest folder is cut");
}

void TestFrmIdent::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("textStart");
    // The start of the text tells the two boxes apart, since both have the caption "Information".
    QTest::newRow("Return on Hilfe") << "BtnHilfe" << int(Qt::Key_Return) << "Dieses Programm";
    QTest::newRow("keypad Enter on Info") << "BtnInfo" << int(Qt::Key_Enter) << "TALVINO";
}

void TestFrmIdent::enterPressesTheFocusedButton()
{
    QFETCH(QString, button);
    QFETCH(int, key);
    QFETCH(QString, textStart);
    openForm();
    auto *focused = formChild<QPushButton>(form_.get(), button);
    focused->setFocus();
    // Focus may arrive late, and a key sent before that would test nothing.
    QTRY_VERIFY(focused->hasFocus());
    const Qt::KeyboardModifiers modifiers = key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier;
    const SeenBox box = closeBoxOpenedBy([&]() { QTest::keyClick(focused, Qt::Key(key), modifiers); });
    QVERIFY2(box.seen, "Enter did not press the button");
    QCOMPARE(box.title, QStringLiteral("Information"));
    QVERIFY2(box.text.startsWith(textStart), qPrintable(box.text));
}

int main(int argc, char **argv)
{
    // The program's own application class and not the one QTEST_MAIN would make: openForm asks it
    // for its instance and calls setMainForm. It has to exist before the first widget.
    talvino::Application app(argc, argv);
    app.setTitle(QStringLiteral("TALVINO"));
    TestFrmIdent test;
    // Returns 0 when all tests passed, so the exit status tells the test runner the result.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_frm_ident.moc"
