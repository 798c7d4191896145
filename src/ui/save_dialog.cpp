#include "ui/save_dialog.h"

#include "common/error_text.h"
#include "common/exception.h"
#include "listfile/list_errors.h"
#include "ui/shown_path.h"
#include "ui/message_boxes.h"

#include <QDir>
#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>


#include <memory>

namespace talvino {


CsvFileDialog::CsvFileDialog(QWidget *owner, TargetCheck check, const QString &startFolder)
    : QFileDialog(owner, QString(), startFolder)
    , check_(std::move(check))
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QStringLiteral("Comma Separated Values (*.csv)"));
    setDefaultSuffix(QStringLiteral("csv"));
    setWindowModality(Qt::ApplicationModal);
}

std::string CsvFileDialog::selectedPath() const
{
    const QStringList files = selectedFiles();
    if (files.isEmpty())
        return {};
    const QString chosen = QDir::cleanPath(files.first());
    if (!remembered_.empty() && chosen == QDir::cleanPath(shownPath(remembered_)))
        return remembered_;
    return pathBytes(chosen);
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
        QFileDialog::accept();  // opens the folder
        return;
    }
    // Qt's dialog names files with "/"; its boxes show a path as the system
    // writes it, on Windows with "\".
    // The folder of the file must exist; Qt's dialog would accept any path.
    // Checked by its bytes: the shown name of a folder may not be its name.
    const std::string path = selectedPath();
    if (!isFolder(folderPart(path))) {
        QMessageBox::warning(this, windowTitle(),
                             QStringLiteral("%1\nDer Pfad existiert nicht.\nÜberprüfen Sie den Pfad, und wiederholen Sie den Vorgang.")
                                 .arg(QDir::toNativeSeparators(QFileInfo(files.first()).absolutePath())));
        return;
    }
    if (check_) {
        try {
            check_(path);
        } catch (const EMp3TargetError &refused) {
            const std::string text = errorBoxText(refused.what());
            QMessageBox::warning(this, windowTitle(),
                                 QDir::toNativeSeparators(files.first()) + u'\n' + QString::fromUtf8(text.data(), qsizetype(text.size())));
            return;
        } catch (const Exception &refused) {
            const std::string text = errorBoxText(refused.what());
            QMessageBox::warning(this, windowTitle(), QString::fromUtf8(text.data(), qsizetype(text.size())));
            return;
        }
    }
    // Qt asks before replacing a file only when it finds it under the shown
    // name; a file whose name is not UTF-8 is asked about here.
    if (pathExists(path) && !QFileInfo::exists(files.first())
        && !testOption(QFileDialog::DontConfirmOverwrite)) {
        const QString question = QFileDialog::tr("%1 already exists.\nDo you want to replace it?").arg(QFileInfo(files.first()).fileName());
        if (QMessageBox::warning(this, windowTitle(), question, QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes)
            return;
        setOption(QFileDialog::DontConfirmOverwrite);
    }
    QFileDialog::accept();
}

void CsvFileDialog::showEvent(QShowEvent *event)
{
    QFileDialog::showEvent(event);
    // Centred across, its top at a third of the free height, size kept.
    const QWidget *owner = parentWidget();
    const QScreen *on = owner ? owner->screen() : screen();
    if (!on)
        return;
    const QRect area = on->geometry();
    const QSize size = frameGeometry().size();
    move(area.x() + (area.width() - size.width()) / 2, area.y() + (area.height() - size.height()) / 3);
}

TSaveDialog::TSaveDialog(QWidget *owner)
    : QObject(owner)
    , owner_(owner)
{
    setObjectName(QStringLiteral("DlgSpeichern"));
}

std::optional<std::string> TSaveDialog::run()
{
    // The dialog's view reads every entry of the folder it shows; in a
    // folder of a million files that alone takes a gigabyte. There it
    // starts in the home folder instead, the remembered name kept. The
    // folder is given at once: the view starts reading when it is made.
    const QString remembered = shownPath(lastFile_);
    const std::string start = lastFile_.empty() ? std::string(".") : folderPart(lastFile_);
    const bool large = holdsMoreEntriesThan(start, maxStartFolderEntries);
    CsvFileDialog dialog(owner_, check_, large ? QDir::homePath() : QString());
    if (!large && !lastFile_.empty())
        dialog.selectFile(remembered);
    if (!lastFile_.empty())
        dialog.setRememberedPath(lastFile_);
    const int result = dialog.exec();
    reactivateAfterBox(owner_);
    if (result != QDialog::Accepted)
        return std::nullopt;
    std::string chosen = dialog.selectedPath();
    if (chosen.empty())
        return std::nullopt;
    lastFile_ = chosen;
    return chosen;
}

} // namespace talvino
