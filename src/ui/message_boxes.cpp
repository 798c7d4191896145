#include "ui/message_boxes.h"

#include <QMessageBox>
#include <QStringDecoder>
#include <QWidget>

namespace talvino {

void ReactivateAfterBox(QWidget *window)
{
    // The window that was active before the box is active again.
    if (window && window->isVisible())
        window->activateWindow();
}

QString BoxTextFromBytes(std::string_view bytes)
{
    QStringDecoder decoder("windows-1252");
    QString text = decoder(QByteArrayView(bytes.data(), qsizetype(bytes.size())));
    text.remove(QChar(u'\0'));
    return text;
}

void ShowInformation(QWidget *parent, const QString &text)
{
    QString shown = text;
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    QMessageBox box(QMessageBox::Information, QStringLiteral("Information"), shown, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    ReactivateAfterBox(parent);
}

} // namespace talvino
