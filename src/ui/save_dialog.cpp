#include "ui/save_dialog.h"

#include "common/error_text.h"
#include "common/exception.h"
#include "common/path.h"
#include "listfile/list_errors.h"
#include "ui/message_boxes.h"
#include "ui/screen_fit.h"
#include "ui/shown_path.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QToolButton>
#include <QTreeView>

#include <algorithm>
#include <memory>
#include <variant>
#include <vector>

namespace talvino {

namespace {

// Qt's file dialog saves its history, last folder and layout when it
// closes, in QSettings' native format. The application object points that
// format's files where they are never written, but on Windows the native
// format is the registry, shared by every Qt program. While one dialog is open
// this keeps what the group held before and puts it back afterwards, so
// the program stores nothing between runs there either.
class DialogSettingsKept {
public:
    DialogSettingsKept()
    {
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.beginGroup(Group);
        for (const QString &key : settings.allKeys())
            values_.emplace_back(key, settings.value(key));
    }
    DialogSettingsKept(const DialogSettingsKept &) = delete;
    DialogSettingsKept &operator=(const DialogSettingsKept &) = delete;
    ~DialogSettingsKept()
    {
        QSettings settings(QSettings::UserScope, QStringLiteral("QtProject"));
        settings.beginGroup(Group);
        settings.remove(QString());
        for (const auto &[key, value] : values_)
            settings.setValue(key, value);
    }

private:
    static constexpr QLatin1StringView Group{"FileDialog"};
    std::vector<std::pair<QString, QVariant>> values_;
};

// The file view's columns as Qt's file model numbers them.
constexpr int SizeColumn = 1;
constexpr int DateColumn = 3;

// Qt's file model writes sizes and dates in the system's language, which
// on many machines is English ("15 Dec", "688 bytes"); the dialog speaks
// German in full.
class GermanFileDetails : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex &index, int role) const override
    {
        const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
        if (role != Qt::DisplayRole || !files || (index.column() != SizeColumn && index.column() != DateColumn))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == DateColumn)
            return german_.toString(files->lastModified(source), QLocale::ShortFormat);
        // A folder has no size, as in Qt's own view.
        return files->isDir(source) ? QString() : german_.formattedDataSize(files->size(source));
    }

private:
    const QLocale german_{QLocale::German, QLocale::Germany};
};

} // namespace

CsvFileDialog::CsvFileDialog(QWidget *owner, TargetCheck check, const QString &startFolder)
    : QFileDialog(owner, QString(), startFolder)
    , check_(std::move(check))
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    // A tree goes only into the CSV: the fixed-width list names no file, and
    // of a tree it would not say which line is which file. So the tree is a
    // file type of its own, last, never chosen at the start.
    setNameFilters({QStringLiteral("Comma Separated Values (*.csv)"), QStringLiteral("CSV (UTF-8) (*.csv)"),
                    QStringLiteral("CSV mit Unterordnern (UTF-8) (*.csv)")});
    selectNameFilter(nameFilters().first());
    // Where a screen reader names the box by its own name (Windows), the name
    // is German, also without Qt's translation; the description says what
    // the third type does.
    if (auto *types = findChild<QComboBox *>(QStringLiteral("fileTypeCombo"))) {
        types->setAccessibleName(QStringLiteral("Dateityp"));
        types->setAccessibleDescription(QStringLiteral("Das Format der Liste. „CSV mit Unterordnern“ listet auch die "
                                                       "MP3-Dateien aller Unterordner des Ordners."));
    }
    setDefaultSuffix(QStringLiteral("csv"));
    setWindowModality(Qt::ApplicationModal);

    setLocale(QLocale(QLocale::German, QLocale::Germany));
    // The type box is reached by Tab from the name and, as the name field is
    // by Alt+N, by a key of its own: Alt+T. Qt's label has none.
    setLabelText(QFileDialog::FileType, QStringLiteral("Dateien des &Typs:"));
    if (auto *typeLabel = findChild<QLabel *>(QStringLiteral("fileTypeLabel")))
        typeLabel->setBuddy(findChild<QComboBox *>(QStringLiteral("fileTypeCombo")));
    setProxyModel(new GermanFileDetails(this));
    // Qt sizes the columns for English samples ("128.88 GB"); they grow to
    // what their header and the rows shown need, once the folder is read.
    if (auto *files = qobject_cast<QFileSystemModel *>(proxyModel()->sourceModel())) {
        connect(files, &QFileSystemModel::directoryLoaded, this, &CsvFileDialog::addLostEntries);
        connect(files, &QFileSystemModel::directoryLoaded, this, &CsvFileDialog::widenColumns);
    }
}

ListFormat CsvFileDialog::selectedType() const
{
    return nameFilters().indexOf(selectedNameFilter()) > 0 ? ListFormat::csv : ListFormat::fixedWidth;
}

bool CsvFileDialog::selectedSubfolders() const
{
    return nameFilters().indexOf(selectedNameFilter()) == 2;
}

void CsvFileDialog::addLostEntries(const QString &folder)
{
    // Qt 6.8 reads a folder with one UTF-8 decoder whose error stays: after
    // the first name that is not UTF-8 it drops every later one, so the view
    // showed part of a folder with an old Latin-1 name, or none of it. Qt
    // adds an entry asked for by its path, unfiltered; setting the same
    // filters again filters it.
    auto *files = qobject_cast<QFileSystemModel *>(proxyModel()->sourceModel());
    const QStringList names = files ? textNamesBesideBytes(folder, TSaveDialog::MaxStartFolderEntries) : QStringList();
    if (names.isEmpty())
        return;
    const QModelIndex parent = files->index(folder);
    const int before = files->rowCount(parent);
    const QDir dir(folder);
    for (const QString &name : names)
        files->index(dir.filePath(name));
    if (files->rowCount(parent) != before)
        files->setNameFilters(files->nameFilters());
}

void CsvFileDialog::widenColumns()
{
    auto *view = findChild<QTreeView *>(QStringLiteral("treeView"));
    if (!view)
        return;
    QHeaderView *header = view->header();
    for (int column = 0; column < header->count(); ++column) {
        const int needed = std::max(header->sectionSizeHint(column),
                                    static_cast<const QAbstractItemView *>(view)->sizeHintForColumn(column));
        if (header->sectionSize(column) < needed)
            header->resizeSection(column, needed);
    }
}

void CsvFileDialog::setRememberedPath(const std::string &path)
{
    remembered_ = path;
    const QString shown = shownPath(path);
    // The whole path, however long: Return saves exactly there.
    if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setText(shown);
}

void CsvFileDialog::accept()
{
    const QStringList files = selectedFiles();
    if (files.isEmpty() || QFileInfo(files.first()).isDir()) {
        QFileDialog::accept(); // opens the folder
        return;
    }
    // Qt's dialog names files with "/"; its boxes show a path as the system
    // writes it, on Windows with "\".
    // The remembered file keeps its bytes; any other name is the one entry
    // it is shown for, or new. A name standing for several is not guessed.
    const QString chosen = QDir::cleanPath(files.first());
    const QString missingPath =
            QStringLiteral("%1\nDer Pfad existiert nicht.\nÜberprüfen Sie den Pfad, und wiederholen Sie den Vorgang.");
    // A name without a folder where the dialog shows none ("Computer", also
    // where it cannot reach the folder it was to start in): Qt would put it
    // in "/", a folder nobody chose.
    const auto *nameField = findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    const QString typed = nameField ? QDir::fromNativeSeparators(nameField->text()) : QString();
    const bool bareName = !typed.isEmpty() && QDir::isRelativePath(typed);
    if (QDir::isRelativePath(chosen) || (bareName && directoryUrl().toLocalFile().isEmpty())) {
        showWarning(this, windowTitle(), missingPath.arg(QDir::toNativeSeparators(typed.isEmpty() ? chosen : typed)));
        return;
    }
    std::string path;
    if (!remembered_.empty() && chosen == QDir::cleanPath(shownPath(remembered_))) {
        path = remembered_;
    } else {
        auto bytes = pathBytes(chosen);
        if (const auto *ambiguous = std::get_if<AmbiguousName>(&bytes)) {
            const QString text =
                    ambiguous->folder ? QStringLiteral(
                            "%1\nDer Name „%2“ steht für mehrere Ordner.\nWählen Sie einen anderen Ordner.")
                                      : QStringLiteral("%1\nDer Name „%2“ steht in diesem Ordner für mehrere "
                                                       "Dateien.\nWählen Sie einen anderen Namen.");
            showWarning(this, windowTitle(), text.arg(QDir::toNativeSeparators(files.first()), ambiguous->name));
            return;
        }
        path = std::move(std::get<std::string>(bytes));
        if (shownFolder_)
            path = shownFolder_->ownPath(path);
    }
    // The folder of the file must exist; Qt's dialog would accept any path.
    // Checked by its bytes: the shown name of a folder may not be its name.
    if (!isFolder(folderOf(path))) {
        showWarning(this, windowTitle(),
                    missingPath.arg(QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath())));
        return;
    }
    if (check_) {
        try {
            check_(path);
        } catch (const Exception &refused) {
            const std::string text = errorBoxText(refused.what());
            QString message = QString::fromUtf8(text.data(), qsizetype(text.size()));
            // The refusal of an MP3 names no file: the chosen name goes above it.
            if (dynamic_cast<const EMp3TargetError *>(&refused))
                message.prepend(QDir::toNativeSeparators(files.first()) + u'\n');
            showWarning(this, windowTitle(), message);
            return;
        }
    }
    // Qt asks before replacing a file only when it finds it under the shown
    // name; a file whose name is not UTF-8 is asked about here.
    if (pathExists(path) && !QFileInfo::exists(files.first()) && !testOption(QFileDialog::DontConfirmOverwrite)) {
        const QString question = QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                         .arg(QFileInfo(files.first()).fileName());
        if (showWarning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
            return;
        setOption(QFileDialog::DontConfirmOverwrite);
    }
    accepted_ = path;
    QFileDialog::accept();
}

void CsvFileDialog::shrinkToFit(const QScreen *on)
{
    const QSize room = on->availableGeometry().size().shrunkBy(expectedFrame(this));
    const auto tooLarge = [&]() {
        layout()->activate();
        const QSize least = minimumSizeHint().expandedTo(minimumSize());
        return least.width() > room.width() || least.height() > room.height();
    };
    if (!tooLarge())
        return;
    // The folder box is as wide as its longest path when first shown: here
    // it takes the width it is given, and shows the rest of a path cut.
    if (auto *lookIn = findChild<QComboBox *>(QStringLiteral("lookInCombo"))) {
        lookIn->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        lookIn->setMinimumContentsLength(8);
    }
    // Then all of it, text and the buttons' pictures, by one factor, a
    // little more each time, until it fits.
    const double start = font().pointSizeF();
    const QList<QToolButton *> tools = findChildren<QToolButton *>();
    std::vector<QSize> icons;
    for (const QToolButton *tool : tools)
        icons.push_back(tool->iconSize());
    for (int step = 0; step < 12 && tooLarge(); ++step) {
        const QSize least = minimumSizeHint().expandedTo(minimumSize());
        const double over = std::max(double(least.width()) / room.width(), double(least.height()) / room.height());
        QFont smaller = font();
        smaller.setPointSizeF(std::max(1.0, smaller.pointSizeF() * std::min(0.9, 1.0 / over)));
        setFont(smaller);
        const double factor = smaller.pointSizeF() / start;
        for (std::size_t i = 0; i < icons.size(); ++i)
            tools[qsizetype(i)]->setIconSize(icons[i] * factor);
    }
    resize(size().boundedTo(room).expandedTo(minimumSizeHint().expandedTo(minimumSize())));
}

void CsvFileDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    widenColumns();
    // Centred across, its top at a third of the free height, size kept
    // where the screen has room for it.
    const QWidget *owner = parentWidget();
    QScreen *on = owner ? owner->screen() : screen();
    if (!on)
        return;
    shrinkToFit(on);
    keepOnScreen(this, on);
    const QRect area = on->geometry();
    const QSize outer = size().grownBy(expectedFrame(this));
    move(area.x() + (area.width() - outer.width()) / 2, area.y() + (area.height() - outer.height()) / 3);
    keepOnScreen(this, on);
}

TSaveDialog::TSaveDialog(QWidget *owner)
    : QObject(owner)
    , owner_(owner)
{
    setObjectName(QStringLiteral("DlgSpeichern"));
}

std::optional<std::string> TSaveDialog::run(const std::string &windowFolder)
{
    // The dialog starts where the file chosen last is, else in the folder
    // the window shows, however deep. Its view reads every entry of the
    // folder it shows; in a folder of a million files that alone takes a
    // gigabyte. There it starts in the home folder instead, the remembered
    // name kept. The folder is given at once: the view starts reading when
    // it is made.
    const std::string start = lastFile_.empty() ? windowFolder : folderOf(lastFile_);
    const bool large = holdsMoreEntriesThan(start, MaxStartFolderEntries);
    std::optional<DialogFolder> shown;
    if (!large)
        shown.emplace(start);
    // A folder it cannot show (gone meanwhile, no /proc) is not left to Qt,
    // which would go to the last folder it showed or to "Computer".
    if (shown && shown->shown().isEmpty())
        shown.reset();
    const DialogSettingsKept kept; // outlives the dialog, which saves on closing
    CsvFileDialog dialog(owner_, check_, shown ? shown->shown() : QDir::homePath());
    dialog.setShownFolder(shown ? &*shown : nullptr);
    if (shown && !lastFile_.empty())
        dialog.selectFile(QDir(shown->shown()).filePath(shownPath(std::string(lastName(lastFile_)))));
    if (!lastFile_.empty())
        dialog.setRememberedPath(lastFile_);
    const int result = dialog.exec();
    reactivateAfterBox(owner_);
    chosenType_ = dialog.selectedType();
    chosenSubfolders_ = dialog.selectedSubfolders();
    if (result != QDialog::Accepted)
        return std::nullopt;
    std::string chosen = dialog.selectedPath();
    if (chosen.empty())
        return std::nullopt;
    lastFile_ = chosen;
    return chosen;
}

} // namespace talvino
