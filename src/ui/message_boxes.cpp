#include "ui/message_boxes.h"

#include "common/windows1252.h"
#include "ui/screen_fit.h"

#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>

#include <algorithm>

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

namespace {

void widenForCaption(QMessageBox &box, const QWidget *parent)
{
    auto *grid = qobject_cast<QGridLayout *>(box.layout());
    if (!grid)
        return;
    // Qt sizes a box for its text and its caption in the box's own font;
    // the window manager shows the caption in a larger bold font beside its
    // buttons, and cuts it where the box is narrow ("In… on").
    QFont bold = box.font();
    bold.setBold(true);
    const int line = QFontMetrics(box.font()).height();
    int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) * 5 / 4 + 6 * line;
    const QScreen *on = parent ? parent->screen() : QGuiApplication::primaryScreen();
    if (on) {
        const QMargins frame = expectedFrame(&box);
        width = std::min(width, on->availableGeometry().width() - frame.left() - frame.right());
    }
    // A row of no height that is as wide as the caption needs.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    QMessageBox box(icon, caption, text, QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    widenForCaption(box, parent);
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
