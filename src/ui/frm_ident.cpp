#include "ui/frm_ident.h"

#include "browse/folder_path.h"
#include "browse/folder_snapshot.h"
#include "common/exception.h"
#include "common/path.h"
#include "listfile/rows/make_list.h"
#include "listfile/target/list_target.h"
#include "listfile/write/list_writer.h"
#include "tag/get_ident.h"
#include "tag/info_text.h"
#include "ui/accessible_interfaces.h"
#include "ui/directory_list_box.h"
#include "ui/drive_combo_box.h"
#include "ui/enter_presses_button.h"
#include "ui/export_run.h"
#include "ui/file_list_box.h"
#include "ui/handler.h"
#include "ui/message_boxes.h"
#include "ui/program_texts.h"
#include "ui/progress_bar.h"
#include "ui/save_dialog.h"
#include "ui/screen_fit.h"
#include "ui/shown_name.h"
#include "ui/shown_path.h"
#include "ui/tree_walk.h"

#include <QAbstractItemView>
#include <QFontMetrics>
#include <QIcon>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyle>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <new>

// The pictures live in the window's static library: register them by hand.
static void initArtwork()
{
    Q_INIT_RESOURCE(artwork);
}

namespace talvino {

namespace {
TIdentDaten currentRecord;

// A bitmap button of the stored layout: its caption and width.
struct StoredButton {
    const char16_t *caption;
    int width;
};
constexpr StoredButton ErzeugenButton{u"&Liste erzeugen", 153};
constexpr StoredButton HilfeButton{u"&Hilfe", 73};
constexpr StoredButton InfoButton{u"&Info", 73};
constexpr int StoredButtonIcon = 21;
// Between a button's picture and its caption, as Qt's styles draw them.
constexpr int IconGap = 4;

QString captionOf(const StoredButton &button)
{
    return QString::fromUtf16(button.caption);
}

// The scale at which each button holds its picture and caption side by
// side, in this font, within the style's margins.
double captionScale(const QFont &font, int margin)
{
    const QFontMetrics metrics(font);
    double scale = 0;
    for (const StoredButton &button : {ErzeugenButton, HilfeButton, InfoButton}) {
        const int needed = IconGap + metrics.horizontalAdvance(captionOf(button).remove(u'&')) + 2 * margin;
        double fitting = double(needed) / (button.width - StoredButtonIcon);
        while (std::lround(button.width * fitting) < std::lround(StoredButtonIcon * fitting) + needed)
            fitting += 0.5 / button.width;
        scale = std::max(scale, fitting);
    }
    return scale;
}
} // namespace

const TIdentDaten &currentTag()
{
    return currentRecord;
}

TFrmIdent::TFrmIdent(QWidget *parent, const std::optional<std::string> &startFolder)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                              | Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint)
{
    initArtwork();
    installAccessibleInterfaces();
    setObjectName(QStringLiteral("FrmIdent"));
    setWindowTitle(QStringLiteral("TALVINO"));
    setWindowIcon(QIcon(QStringLiteral(":/art/talvino.png")));

    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    // On a screen whose text is not 13 pixels high, everything scales with it.
    scale_ = double(QFontMetrics(font).height()) / StoredTextHeight;
    // A font whose letters are wider for their height than the stored
    // layout's (DejaVu Sans where no other is installed) would cut a
    // button's caption short: then all of the layout grows until they fit.
    scale_ = std::max(scale_, captionScale(font, style()->pixelMetric(QStyle::PM_ButtonMargin)));
    // The window and its frame fit the screen it opens on: where the layout
    // is too large for it, all of it shrinks by one factor, the text too.
    constexpr QPoint StoredPosition(136, 91);
    QScreen *on = screenAt(StoredPosition);
    if (on) {
        const QSize room = on->availableGeometry().size().shrunkBy(expectedFrame(this));
        const double fitting =
                std::min(double(room.width()) / StoredSize.width(), double(room.height()) / StoredSize.height());
        if (fitting > 0 && fitting < scale_) {
            font.setPointSizeF(font.pointSizeF() * fitting / scale_);
            scale_ = fitting;
        }
    }
    setFont(font);

    createControls();
    createConnections();
    createTabOrder();
    move(StoredPosition);
    setFixedSize(scaled(0, 0, StoredSize.width(), StoredSize.height()).size());
    keepOnScreen(this, on);
    showStartFolder(startFolder);
}

TFrmIdent::~TFrmIdent() = default;

QRect TFrmIdent::scaled(int left, int top, int width, int height) const
{
    const auto s = [this](int v) { return int(std::lround(v * scale_)); };
    return {s(left), s(top), s(width), s(height)};
}

void TFrmIdent::createControls()
{
    const int buttonIcon = int(std::lround(StoredButtonIcon * scale_));
    const auto bitmapButton = [&](const char *name, const StoredButton &stored, const char *picture, QRect geometry,
                                  const QString &description) {
        auto *button = new QPushButton(QIcon(QString::fromLatin1(picture)), captionOf(stored), this);
        button->setObjectName(QString::fromLatin1(name));
        // A screen reader names a button by its caption; this says what it does.
        button->setAccessibleDescription(description);
        button->setIconSize(QSize(buttonIcon, buttonIcon));
        button->setAutoDefault(false);
        pressOnEnter(button);
        button->setGeometry(geometry);
        return button;
    };

    LstLaufwerk = new TDriveComboBox(this);
    LstLaufwerk->setObjectName(QStringLiteral("LstLaufwerk"));
    LstLaufwerk->setGeometry(scaled(8, 8, 153, 19));
    // Screen readers say what each control is; where Enter or a double-click
    // does something, the description says what.
    LstLaufwerk->setAccessibleName(QStringLiteral("Laufwerk"));
    LstLaufwerk->setAccessibleDescription(QStringLiteral("Die Ordnerliste wechselt auf das gewählte Laufwerk."));
    LstLaufwerk->view()->setAccessibleName(QStringLiteral("Laufwerke"));

    LstPfad = new TDirectoryListBox(int(std::lround(16 * scale_)), this);
    LstPfad->setObjectName(QStringLiteral("LstPfad"));
    LstPfad->setGeometry(scaled(8, 32, 153, 113));
    LstPfad->setAccessibleName(QStringLiteral("Ordner"));
    LstPfad->setAccessibleDescription(QStringLiteral("Eingabetaste oder Doppelklick öffnet den markierten Ordner."));

    LstDatei = new TFileListBox(int(std::lround(13 * scale_)), this);
    LstDatei->setObjectName(QStringLiteral("LstDatei"));
    LstDatei->setGeometry(scaled(8, 152, 153, 121));
    LstDatei->setAccessibleName(QStringLiteral("MP3-Dateien"));
    LstDatei->setAccessibleDescription(
            QStringLiteral("Eingabetaste oder Doppelklick zeigt die ID3-Inhaltsinformationen der markierten Datei."));

    ScrDatei = new TProgressBar(this);
    ScrDatei->setObjectName(QStringLiteral("ScrDatei"));
    ScrDatei->setGeometry(scaled(8, 280, 153, 17));
    ScrDatei->setRange(0, 100);
    ScrDatei->setValue(0);
    ScrDatei->setTextVisible(false);
    ScrDatei->setFocusPolicy(Qt::NoFocus);
    ScrDatei->setAccessibleName(QStringLiteral("Fortschritt der Liste"));

    BtnErzeugen = bitmapButton(
            "BtnErzeugen", ErzeugenButton, ":/art/liste.png", scaled(8, 304, ErzeugenButton.width, 41),
            QStringLiteral("Speichert die ID3-Inhaltsinformationen aller MP3-Dateien der Liste in einer Datei."));
    BtnHilfe = bitmapButton("BtnHilfe", HilfeButton, ":/art/hilfe.png", scaled(8, 352, HilfeButton.width, 41),
                            QStringLiteral("Zeigt, wozu das Programm dient."));
    BtnInfo = bitmapButton("BtnInfo", InfoButton, ":/art/info.png", scaled(88, 352, InfoButton.width, 41),
                           QStringLiteral("Zeigt Version, Autoren und Kontakt."));

    DlgSpeichern = new TSaveDialog(this);
    // The dialog refuses, while still open, a target the list must not go to.
    DlgSpeichern->setTargetCheck(
            [this](const std::string &path) { checkListTarget(path, LstPfad->directory(), LstDatei->names()); });
}

void TFrmIdent::createConnections()
{
    connect(LstLaufwerk, &TDriveComboBox::volumeRequested, this, handler(this, &TFrmIdent::openChosenVolume));
    connect(LstPfad, &TDirectoryListBox::folderRequested, this, handler(this, &TFrmIdent::openRequestedFolder));
    connect(LstDatei, &TFileListBox::tagRequested, this, handler(this, &TFrmIdent::LstDateiDblClick));
    connect(BtnErzeugen, &QPushButton::clicked, this, handler(this, &TFrmIdent::BtnErzeugenClick));
    connect(BtnHilfe, &QPushButton::clicked, this, handler(this, &TFrmIdent::BtnHilfeClick));
    connect(BtnInfo, &QPushButton::clicked, this, handler(this, &TFrmIdent::BtnInfoClick));
    // Alt+F4 closes the window as the system menu would, also where no
    // window manager provides it.
    auto *closeKey = new QShortcut(QKeySequence(Qt::ALT | Qt::Key_F4), this);
    connect(closeKey, &QShortcut::activated, this, &QWidget::close);
}

void TFrmIdent::createTabOrder()
{
    // The tab order the stored layout gives: drive box, folder list, file
    // list, the list button, help, the progress bar (which takes no focus),
    // info.
    QWidget::setTabOrder(LstLaufwerk, LstPfad);
    QWidget::setTabOrder(LstPfad, LstDatei);
    QWidget::setTabOrder(LstDatei, BtnErzeugen);
    QWidget::setTabOrder(BtnErzeugen, BtnHilfe);
    QWidget::setTabOrder(BtnHilfe, ScrDatei);
    QWidget::setTabOrder(ScrDatei, BtnInfo);
}

void TFrmIdent::showStartFolder(const std::optional<std::string> &folder)
{
    if (folder) {
        try {
            showFolder(enterFolder(*folder, order_));
            LstPfad->setFocus();
            return;
        } catch (const Exception &) {
            // Said over the window once it is on the screen, naming the
            // folder as it was given.
            QTimer::singleShot(0, this,
                               [failure = std::current_exception(), shown = visibleName(shownPath(*folder))]() {
                                   Application::instance()->handleException(failure, shown);
                               });
        }
    }
    try {
        showFolder(enterFolder(currentDirectory(), order_));
    } catch (const Exception &) {
        // The working directory is gone or cannot be read: start at the root.
        showFolder(enterFolder(fallbackFolder(), order_));
    }
    LstPfad->setFocus();
}

void TFrmIdent::openFolder(const std::string &folder)
{
    if (folder == LstPfad->directory())
        return;
    FolderSnapshot snapshot;
    try {
        snapshot = enterFolder(folder, order_);
    } catch (const std::bad_alloc &) {
        throw Exception("Zeile kann nicht eingefügt werden");
    }
    // The same folder under another name: nothing changes.
    if (snapshot.folder != LstPfad->directory())
        showFolder(std::move(snapshot));
}

void TFrmIdent::showFolder(FolderSnapshot snapshot)
{
    // All three lists show the one snapshot the working directory now is.
    LstPfad->showFolder(snapshot.folder, snapshot.subfolders);
    LstLaufwerk->showFolder(snapshot.folder);
    LstDatei->showFiles(snapshot.folder, std::move(snapshot.mp3Files));
}

void TFrmIdent::GetIdent(const std::string &path)
{
    talvino::GetIdent(path, currentRecord);
}

void TFrmIdent::GetIdent(const std::string &folder, const std::string &name)
{
    talvino::GetIdent(folder, name, currentRecord);
}

void TFrmIdent::LstDateiDblClick()
{
    // Opened in its folder, as the export reads it: whatever the length of
    // the folder's path. No selection is an empty name, which fails as the
    // empty path does.
    GetIdent(LstDatei->folder(), LstDatei->selectedName());
    showInformation(this, boxTextFromBytes(composeInfoText(currentRecord)));
}

void TFrmIdent::BtnErzeugenClick()
{
    // Cancel changes nothing: no file, no cursor, no progress.
    const std::optional<std::string> target = DlgSpeichern->run(LstPfad->directory());
    if (!target)
        return;
    if (DlgSpeichern->chosenSubfolders()) {
        exportTreeTo(*target);
        return;
    }
    exportTo(*target, DlgSpeichern->chosenType());
}

namespace {

// On work's thread: every file is read before the target is touched; the
// first one that cannot be read ends the export and no list file is
// written. Escape ends it the same way, before the list is written,
// without a box.
void makeAndWrite(ExportWork &work, const ListTarget &checked, const ListSource &source, ListFormat format)
{
    ListRequest request;
    request.format = format;
    request.progress = [&work](std::size_t row) { work.progress(row); };
    request.stop = work.stop();
    MadeList list;
    try {
        list = makeList(source, request);
    } catch (const ListCancelled &) {
        throw EAbort();
    }
    // A FIFO's wait for its reader is on this thread too.
    writeListFile(checked, list.bytes, work.stop());
}

} // namespace

void TFrmIdent::exportTo(const std::string &target, ListFormat format)
{
    // Made beside the GUI thread (runExport), which meanwhile lets no input
    // reach the lists: they stay as they are until the export ends.
    const ListSource source(LstPfad->directory(), LstDatei->names());
    const ListTarget checked = checkListTarget(target, source);
    ScrDatei->setMaximum(int(source.rows()));
    // The file that cannot be read is selected, so that the user finds it
    // once the error box is closed.
    try {
        runExport(ScrDatei, [&](ExportWork &work) { makeAndWrite(work, checked, source, format); });
    } catch (const EListReadError &e) {
        LstDatei->selectRow(e.row());
        LstDatei->setFocus();
        throw;
    }
}

void TFrmIdent::exportTreeTo(const std::string &target)
{
    // Walked, checked and read in one run: Escape stops the walk as it stops
    // the read. Read as talvino-liste -r reads it, and checked against all of
    // it; a tree's rows are not the file list's, so no file is selected.
    const std::string &folder = LstPfad->directory();
    runExport(ScrDatei, [&](ExportWork &work) {
        const ListedTree tree = walkTree(work, folder);
        const ListTarget checked = checkListTarget(target, tree.source());
        makeAndWrite(work, checked, tree.source(), ListFormat::csv);
    });
}

void TFrmIdent::BtnHilfeClick()
{
    showInformation(this, helpText());
}

void TFrmIdent::BtnInfoClick()
{
    showInformation(this, aboutText());
}

void TFrmIdent::openChosenVolume(int index)
{
    openFolder(LstLaufwerk->targetFolder(index));
}

void TFrmIdent::openRequestedFolder(const QByteArray &path)
{
    openFolder(path.toStdString());
}

} // namespace talvino
