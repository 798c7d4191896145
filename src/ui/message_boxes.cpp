#include "ui/message_boxes.h"

#include "common/windows1252.h"
#include "ui/screen_fit.h"

#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QScreen>
#include <QSpacerItem>
#include <QWidget>

#include <algorithm>
#include <cmath>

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

// A message box that fits the screen it opens on, whatever its size and
// Qt's scale factor, its OK button on the screen. Qt sizes a box for its
// text, wrapped at half the screen's width, which on a small screen at a
// large scale is taller than the screen: there the box first grows as wide
// as the screen allows, so that the text takes fewer lines, and where it is
// still too tall, all of it, text and button, shrinks by one factor, as the
// main window does. A box that fits is left as Qt makes it.
class FittingMessageBox : public QMessageBox {
public:
    // With wideForCaption, as wide as the window manager's title bar needs.
    FittingMessageBox(Icon icon, const QString &caption, const QString &text, StandardButtons buttons, QWidget *parent,
                      bool wideForCaption)
        : QMessageBox(icon, caption, text, buttons, parent)
        , parent_(parent)
    {
        setTextFormat(Qt::PlainText);
        if (wideForCaption)
            widenForCaption();
    }

protected:
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        fitScreen();
    }

private:
    QScreen *shownOn() const
    {
        if (parent_ && parent_->screen())
            return parent_->screen();
        return screen() ? screen() : QGuiApplication::primaryScreen();
    }

    QSize room() const
    {
        const QScreen *on = shownOn();
        return on ? on->availableGeometry().size().shrunkBy(expectedFrame(this)) : QSize();
    }

    bool fits() const
    {
        const QSize free = room();
        return width() <= free.width() && height() <= free.height();
    }

    // Qt lays the box out anew when asked to.
    void relayout()
    {
        layout()->invalidate();
        QEvent request(QEvent::LayoutRequest);
        QCoreApplication::sendEvent(this, &request);
    }

    // A row of no height below the others, as wide as width.
    void addWidthRow(int width)
    {
        auto *grid = qobject_cast<QGridLayout *>(layout());
        if (!grid)
            return;
        row_ = new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        grid->addItem(row_, grid->rowCount(), 0, 1, grid->columnCount());
    }

    void widenForCaption()
    {
        // Qt sizes a box for its text and its caption in the box's own font;
        // the window manager shows the caption in a larger bold font beside
        // its buttons, and cuts it where the box is narrow ("In… on").
        QFont bold = font();
        bold.setBold(true);
        const int line = QFontMetrics(font()).height();
        int width = QFontMetrics(bold).horizontalAdvance(windowTitle()) * 5 / 4 + 6 * line;
        const QSize free = room();
        const QMargins margins = layout()->contentsMargins();
        if (free.isValid())
            width = std::min(width, free.width() - margins.left() - margins.right());
        addWidthRow(width);
    }

    void fitScreen()
    {
        QScreen *on = shownOn();
        if (!on || fits())
            return;
        const QMargins margins = layout()->contentsMargins();
        const int wide = room().width() - margins.left() - margins.right();
        if (row_)
            row_->changeSize(std::max(row_->sizeHint().width(), wide), 0, QSizePolicy::Minimum, QSizePolicy::Fixed);
        else
            addWidthRow(wide);
        relayout();
        // The text's area shrinks with the square of the font: a step of the
        // square root of what is too much, a little more each time.
        for (int step = 0; step < 12 && !fits(); ++step) {
            const double over = std::max(double(height()) / room().height(), double(width()) / room().width());
            QFont smaller = font();
            smaller.setPointSizeF(std::max(1.0, smaller.pointSizeF() * std::min(0.95, 1.0 / std::sqrt(over))));
            setFont(smaller);
            relayout();
        }
        // Centred on the screen, as Qt places a box; where even the smallest
        // text does not fit, the OK button at the bottom stays on it.
        const QRect area = on->availableGeometry();
        const QSize outer = size().grownBy(expectedFrame(this));
        const int x = area.x() + std::max(0, (area.width() - outer.width()) / 2);
        const int y = outer.height() <= area.height() ? area.y() + (area.height() - outer.height()) / 2
                                                      : area.y() + area.height() - outer.height();
        move(x, y);
    }

    QWidget *parent_;
    QSpacerItem *row_ = nullptr;
};

} // namespace

void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text)
{
    FittingMessageBox box(icon, caption, text, QMessageBox::Ok, parent, true);
    box.setDefaultButton(QMessageBox::Ok);
    box.setEscapeButton(QMessageBox::Ok);
    box.exec();
    reactivateAfterBox(parent);
}

QMessageBox::StandardButton showWarning(QWidget *parent, const QString &caption, const QString &text,
                                        QMessageBox::StandardButtons buttons, QMessageBox::StandardButton chosen)
{
    FittingMessageBox box(QMessageBox::Warning, caption, text, buttons, parent, false);
    box.setDefaultButton(chosen);
    box.exec();
    return box.standardButton(box.clickedButton());
}

void showInformation(QWidget *parent, const QString &text)
{
    QString shown = text;
    shown.replace(QChar(u'\r'), QChar(u'\n'));
    showMessageBox(parent, QMessageBox::Information, QStringLiteral("Information"), shown);
}

} // namespace talvino
