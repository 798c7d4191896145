#include "ui/save_dialog.h"

#include "ui/message_boxes.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>

namespace talvino {

TCsvFileDialog::TCsvFileDialog(QWidget *owner)
    : QFileDialog(owner)
{
    setOption(QFileDialog::DontUseNativeDialog);
    setAcceptMode(QFileDialog::AcceptSave);
    setFileMode(QFileDialog::AnyFile);
    setNameFilter(QStringLiteral("Comma Separated Values (*.csv)"));
    setDefaultSuffix(QStringLiteral("csv"));
    setWindowModality(Qt::ApplicationModal);
    if (auto *name = findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
        name->setMaxLength(MaxFileNameLength);
}

void TCsvFileDialog::accept()
{
    // The folder of the file must exist; Qt's dialog would accept any path.
    const QStringList files = selectedFiles();
    if (!files.isEmpty()) {
        const QFileInfo file(files.first());
        if (!file.isDir() && !QFileInfo(file.absolutePath()).isDir()) {
            QMessageBox::warning(this, windowTitle(),
                                 QStringLiteral("%1\nDer Pfad existiert nicht.\nÜberprüfen Sie den Pfad, und wiederholen Sie den Vorgang.")
                                     .arg(file.absolutePath()));
            return;
        }
    }
    QFileDialog::accept();
}

void TCsvFileDialog::showEvent(QShowEvent *event)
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

QString TSaveDialog::Run()
{
    TCsvFileDialog dialog(owner_);
    if (!lastFile_.isEmpty()) {
        dialog.selectFile(lastFile_);
        if (auto *name = dialog.findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            name->setText(lastFile_);
    }
    const int result = dialog.exec();
    ReactivateAfterBox(owner_);
    if (result != QDialog::Accepted)
        return {};
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty())
        return {};
    lastFile_ = files.first();
    return lastFile_;
}

} // namespace talvino
