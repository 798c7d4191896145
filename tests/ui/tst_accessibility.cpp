/*
 * Checks what a screen reader is told about the main window and its message boxes, and that a
 * keyboard user sees the focus and whole captions. main makes the one application object, and
 * QTest::qExec then runs init, a test and cleanup for each test or data row. init builds a
 * temporary folder with a music folder and an empty one; a test picks one through openForm, which
 * enters it and shows a new form there. Boxes run their own event loop, so a watch set up
 * beforehand reads and closes them. The working directory belongs to the whole process, so cleanup
 * restores it.
 */
#include "ui/file_list_box.h"
#include "ui/frm_ident.h"
#include "ui/talvino_application.h"

#include "fixtures.h"
#include "form_child.h"
#include "modal_widget.h"

#include <QAccessible>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <memory>

using talvino::TFrmIdent;

namespace {

const fixtures::Tag lied{"Lied", "Gruppe", "Platte", "1987", "gut", ' '};

// The interfaces below iface, rows and cells left out, that a screen reader
// would find without a name; each as the path of roles (hex) to it.
QStringList unnamedBelow(QAccessibleInterface *iface, const QString &path)
{
    // Depth first: a button without a name directly below a window called FrmIdent is reported as
    // "FrmIdent/2b", 2b being the hexadecimal value of its role.
    QStringList unnamed;
    for (int i = 0; i < iface->childCount(); ++i) {
        QAccessibleInterface *child = iface->child(i);
        // A row or cell is skipped with everything below it, and a child without an interface is
        // passed over.
        if (!child || child->role() == QAccessible::ListItem || child->role() == QAccessible::Cell)
            continue;
        const QString here = path + u'/' + QString::number(int(child->role()), 16);
        if (child->text(QAccessible::Name).isEmpty())
            unnamed << here;
        // Goes on below an unnamed child too, so a nameless container and its nameless parts are
        // all reported.
        unnamed << unnamedBelow(child, here);
    }
    return unnamed;
}

} // namespace

class TestAccessibility : public QObject {
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void controls_data();
    void controls();
    void everyControlIsNamed();
    void boxesAreAlerts_data();
    void boxesAreAlerts();
    void progressFollowsTheExport();
    void focusIsVisibleOnEveryControl();
    void textsAreWhole();

private:
    void openForm(const QString &folder);

    // Declared before form_, so that even without cleanup the window is destroyed before its
    // folder is deleted.
    std::unique_ptr<QTemporaryDir> dir_;
    std::unique_ptr<TFrmIdent> form_;
    QString startDir_;
};

void TestAccessibility::init()
{
    // Kept before any test moves the process into the temporary folder; cleanup goes back there.
    startDir_ = QDir::currentPath();
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    QDir d(dir_->path());
    QVERIFY(d.mkdir("musik") && d.mkdir("leer"));
    for (const char *name : {"a.mp3", "b.mp3", "c.mp3"})
        QVERIFY(fixtures::writeMp3(d.filePath(QStringLiteral("musik/") + QLatin1StringView(name)), lied));
    // Seven bytes, too few for the 128 of an ID3v1 tag, so opening it gives the error box. By name
    // it comes after a, b and c, which makes it row 3 of the file list.
    QVERIFY(fixtures::writeFile(d.filePath("musik/kurz.mp3"), "zu kurz"));
}

void TestAccessibility::cleanup()
{
    // The order matters: the window goes while its folder still exists, then the process leaves
    // the folder, because Windows does not delete a directory that is some process's current one.
    form_.reset();
    QDir::setCurrent(startDir_);
    dir_.reset();
}

void TestAccessibility::openForm(const QString &folder)
{
    // Comes before the form is made, since the form starts in the working directory.
    QVERIFY(QDir::setCurrent(dir_->filePath(folder)));
    form_ = std::make_unique<TFrmIdent>();
    talvino::Application::instance()->setMainForm(form_.get());
    form_->show();
    form_->activateWindow();
    // Key clicks and focus checks in the tests need the window to be active, which the window
    // system may grant only some time after show.
    QVERIFY(QTest::qWaitForWindowActive(form_.get()));
}

void TestAccessibility::controls_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("description");
    // The object name serves both as the row's tag and as the key to find the control. The texts
    // go through fromUtf8 because the descriptions contain umlauts.
    const auto row = [](const char *control, QAccessible::Role role, const char *name, const char *description) {
        QTest::newRow(control) << control << int(role) << QString::fromUtf8(name) << QString::fromUtf8(description);
    };
    // The window is announced as a window; each control by what it is, not
    // by what it shows; where Enter or a double-click does something, the
    // description says what. Buttons keep their captions.
    row("FrmIdent", QAccessible::Window, "TALVINO", "");
    row("LstLaufwerk", QAccessible::ComboBox, "Laufwerk", "Die Ordnerliste wechselt auf das gewählte Laufwerk.");
    row("LstPfad", QAccessible::List, "Ordner", "Eingabetaste oder Doppelklick öffnet den markierten Ordner.");
    row("LstDatei", QAccessible::List, "MP3-Dateien",
        "Eingabetaste oder Doppelklick zeigt die ID3-Inhaltsinformationen der markierten Datei.");
    row("ScrDatei", QAccessible::ProgressBar, "Fortschritt der Liste", "");
    row("BtnErzeugen", QAccessible::Button, "Liste erzeugen",
        "Speichert die ID3-Inhaltsinformationen aller MP3-Dateien der Liste in einer Datei.");
    row("BtnHilfe", QAccessible::Button, "Hilfe", "Zeigt, wozu das Programm dient.");
    row("BtnInfo", QAccessible::Button, "Info", "Zeigt Version, Autoren und Kontakt.");
}

void TestAccessibility::controls()
{
    QFETCH(QString, control);
    QFETCH(int, role);
    QFETCH(QString, name);
    QFETCH(QString, description);
    openForm("musik");
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(formChild(form_.get(), control));
    QVERIFY(iface && iface->isValid());
    QCOMPARE(int(iface->role()), role);
    QCOMPARE(iface->text(QAccessible::Name), name);
    QCOMPARE(iface->text(QAccessible::Description), description);
    if (control == "LstLaufwerk") {
        // What it shows is its value, and its rows are named too.
        QCOMPARE(iface->text(QAccessible::Value), formChild<QComboBox>(form_.get(), control)->currentText());
        QVERIFY(iface->childCount() >= 1 && !iface->child(0)->text(QAccessible::Name).isEmpty());
    }
}

void TestAccessibility::everyControlIsNamed()
{
    openForm("leer");
    // The count is checked first because a window that exposed no children would also give an
    // empty list of unnamed ones.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(form_.get());
    // Seven controls, the save dialog has no place on the window.
    QCOMPARE(window->childCount(), 7);
    const QStringList unnamed = unnamedBelow(window, QStringLiteral("FrmIdent"));
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u' ')));
}

void TestAccessibility::boxesAreAlerts_data()
{
    QTest::addColumn<QString>("opener"); // a key with Alt, or how the file list opens one
    QTest::addColumn<QString>("caption");
    QTest::newRow("help") << "Alt+H"
                          << "Information";
    QTest::newRow("about") << "Alt+I"
                           << "Information";
    QTest::newRow("tag") << "Return on a.mp3"
                         << "Information";
    QTest::newRow("error") << "Return on kurz.mp3"
                           << "TALVINO";
}

void TestAccessibility::boxesAreAlerts()
{
    QFETCH(QString, opener);
    QFETCH(QString, caption);
    openForm("musik");
    // The box is read while it is open and only plain values are kept, as its interfaces do not
    // outlive it. The checks wait until after the handler, where a failing QVERIFY leaves the test
    // and not just the lambda. The role starts at -1, which no real role matches.
    struct Read {
        bool seen = false;
        int role = -1;
        QString name, value, boxText, labelText, button;
    } read;
    // Has to exist before the key is sent: where the key press itself opens the box, keyClick does
    // not return until the box has been answered.
    const ModalWatch<QMessageBox> watch([&read](QMessageBox *box) {
        read.seen = true;
        read.boxText = box->text();
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(box);
        read.role = int(iface->role());
        read.name = iface->text(QAccessible::Name);
        read.value = iface->text(QAccessible::Value);
        for (int i = 0; i < iface->childCount(); ++i) {
            QAccessibleInterface *part = iface->child(i);
            // A static text without a name is passed over, so it cannot replace the message
            // already read.
            if (part->role() == QAccessible::StaticText && !part->text(QAccessible::Name).isEmpty())
                read.labelText = part->text(QAccessible::Name);
            // The button is looked for one level further down, among the children of the box's
            // parts.
            for (int j = 0; j < part->childCount(); ++j)
                if (part->child(j)->role() == QAccessible::Button)
                    read.button = part->child(j)->text(QAccessible::Name);
        }
        // Comes last, as it closes the box whose interfaces are read above.
        QTest::keyClick(box, Qt::Key_Return);
    });
    if (opener.startsWith("Alt+")) {
        // The last character gives the key: "Alt+H" ends in H, code 0x48, which is also the value
        // of Qt::Key_H.
        QTest::keyClick(form_.get(), Qt::Key(opener.back().unicode()), Qt::AltModifier);
    } else {
        auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
        files->setFocus();
        files->selectRow(opener.contains("kurz") ? 3 : 0);
        QTest::keyClick(files, Qt::Key_Return);
    }
    // Covers a box that opens only from the event loop, for about a second (100 times 10 ms); no
    // wait at all if it has been read already.
    for (int i = 0; i < 100 && !read.seen; ++i)
        QTest::qWait(10);
    QVERIFY(read.seen);
    QCOMPARE(read.role, int(QAccessible::AlertMessage));
    QCOMPARE(read.name, caption);
    // The whole text, as the box shows it, in its label and as its value.
    QVERIFY(read.boxText.size() > 5);
    QCOMPARE(read.labelText, read.boxText);
    QCOMPARE(read.value, read.boxText);
    QCOMPARE(read.button, QStringLiteral("OK"));
}

void TestAccessibility::progressFollowsTheExport()
{
    // A file too short for a tag stops an export, so it is removed; the three good files remain
    // and give the maximum of 3.
    QVERIFY(QFile::remove(dir_->filePath("musik/kurz.mp3")));
    openForm("musik");
    auto *bar = formChild<QProgressBar>(form_.get(), "ScrDatei");
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(bar);
    QVERIFY(iface->valueInterface());
    // What a screen reader that asks while the list is made is told.
    QList<int> told;
    // Asks the accessible interface inside the signal, so each entry is what it reports at that
    // very step, not the value the bar ends with.
    connect(bar, &QProgressBar::valueChanged, this, [&]() { told << iface->valueInterface()->currentValue().toInt(); });
    form_->exportTo(fixtures::pathBytes(dir_->filePath("liste.csv")).toStdString());
    QCOMPARE(iface->valueInterface()->maximumValue().toInt(), 3);
    // The signal comes only when the value changes: the 0 at the start is not told, 1 and 2 are,
    // and at the end the bar falls back to 0 without ever reporting 3. The maximum stays at 3.
    QCOMPARE(told, QList<int>({1, 2, 0}));
}

void TestAccessibility::focusIsVisibleOnEveryControl()
{
    // In a folder without MP3 files the file list has no row to show it on.
    openForm("leer");
    QWidget *first = formChild(form_.get(), "LstLaufwerk");
    first->setFocus();
    QTRY_VERIFY(first->hasFocus());
    // The focus is drawn once the keyboard has moved it.
    QTest::keyClick(first, Qt::Key_Tab);
    // Tab and back again, so that the first control has its focus from a key press and not from
    // setFocus.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QTRY_VERIFY(first->hasFocus());
    // Walks the tab order by the keyboard, as its user does: each control
    // looks different while it has the focus.
    QWidget *focused = first;
    int steps = 0;
    do {
        // Taken before Tab leaves the control; the same control is grabbed again afterwards, so
        // the focus is what should make the two pictures differ.
        const QImage withFocus = focused->grab().toImage();
        QWidget *previous = focused;
        QTest::keyClick(focused, Qt::Key_Tab);
        // Without this wait the second picture could still show the focus, and a Tab that moves
        // nothing fails here.
        QTRY_VERIFY(QApplication::focusWidget() != previous);
        focused = QApplication::focusWidget();
        QVERIFY2(previous->grab().toImage() != withFocus, qPrintable(previous->objectName()));
        if (focused == first) {
            // Back at the start: drawn once more with the focus, as seen by Tab.
            break;
        }
    } while (++steps < 10);
    // The step back to the first control breaks out before it is counted, so 5 steps mean six
    // controls in the tab order. A control added to or taken from that order changes this number;
    // the limit of 10 ends a walk that never returns to the start.
    QCOMPARE(steps, 5);
}

void TestAccessibility::textsAreWhole()
{
    // Run also with text twice as large; every caption and row fits.
    openForm("musik");
    for (const char *name : {"BtnErzeugen", "BtnHilfe", "BtnInfo"}) {
        // Picture, gap and caption side by side, within the button's margins.
        auto *button = formChild<QPushButton>(form_.get(), name);
        const QFontMetrics metrics(button->font());
        const int margin = button->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button);
        // With an icon 16 wide, a caption of 80 and a margin of 6, this is 16 + 4 + 80 + 12 = 112.
        // The & only marks the shortcut key and is not drawn, so it is removed, from a copy,
        // before measuring.
        const int needed = button->iconSize().width() + 4
                           + metrics.horizontalAdvance(QString(button->text()).remove(u'&')) + 2 * margin;
        QVERIFY2(needed <= button->width(),
                 qPrintable(QStringLiteral("%1: %2 > %3").arg(name).arg(needed).arg(button->width())));
        // Icon and caption stand side by side, so only the taller of them counts for the height.
        QVERIFY(std::max(metrics.height(), button->iconSize().height()) + 2 * margin <= button->height());
    }
    auto *drives = formChild<QComboBox>(form_.get(), "LstLaufwerk");
    QStyleOptionComboBox option;
    // Gives the option the widget's rectangle and state, from which the style works out the field;
    // an option left as constructed has an empty rectangle.
    option.initFrom(drives);
    const QRect field =
            drives->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, drives);
    // Measured against the part that holds the text, which is smaller than the whole box with its
    // frame and arrow.
    QVERIFY2(drives->fontMetrics().height() <= field.height(),
             qPrintable(QStringLiteral("%1 > %2").arg(drives->fontMetrics().height()).arg(field.height())));
    auto *files = formChild<talvino::TFileListBox>(form_.get(), "LstDatei");
    const QModelIndex row = files->model()->index(0, 0);
    QVERIFY(files->visualRect(row).height() >= files->fontMetrics().height());
    // The available area leaves out task bars and the like, and frameGeometry includes the title
    // bar, so the window has to fit with its decoration.
    const QRect area = form_->screen()->availableGeometry();
    QVERIFY2(area.contains(form_->frameGeometry()), "the window leaves the screen");
}

int main(int argc, char **argv)
{
    // Must be this class and must exist before any form, as openForm hands each form to its
    // instance.
    talvino::Application app(argc, argv);
    app.setTitle(QStringLiteral("TALVINO"));
    app.setApplicationName(QStringLiteral("TALVINO"));
    TestAccessibility test;
    // The result is the number of failed tests, so the process exits with 0 only when none failed.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_accessibility.moc"
