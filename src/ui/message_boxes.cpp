#include "ui/message_boxes.h"

#include "common/windows1252.h"

#include <QWidget>

namespace talvino {

void reactivateAfterBox(QWidget *window)
{
    // The window that was active before the box is active again.
    if (window && window->isVisible())
        window->activateWindow();
}

QString boxTextFromBytes(std::string_view bytes)
{
    // Not Qt's codec: a Qt built without ICU, as for Windows, has none for
    // Windows-1252 and would show an empty box.
    QString text = QString::fromStdU16String(windows1252ToUtf16(bytes));
    text.remove(QChar(u'\0'));
    return text;
}

void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    reactivateAfterBox(parent);
}

void showInformation(QWidget *parent, const QString &text)
{
    QString shown = text;
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    showMessageBox(parent, QMessageBox::Information, QStringLiteral("Information"), shown);
}

} // namespace talvino
