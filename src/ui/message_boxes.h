#pragma once

#include <QMessageBox>
#include <QString>

#include <string_view>

class QWidget;

namespace talvino {

// Turns a box text of Windows-1252 bytes into what the screen shows: each CR
// starts a new line and NUL bytes show as nothing.
QString boxTextFromBytes(std::string_view bytes);

// A modal message box with one OK that Enter and Esc both press, its text
// shown as plain text so that markup in it is never interpreted. Waits until
// the box is closed, then activates parent again. Like every box of the
// program it fits the screen it opens on at any scale: where Qt's size is
// too large for it, it grows as wide as the screen and then shrinks as a
// whole, text and button, its OK always on the screen.
void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text);

// A warning over parent, such as Qt's file dialog shows, with these buttons
// and this one the default; it fits the screen as every box does. The
// button pressed.
QMessageBox::StandardButton showWarning(QWidget *parent, const QString &caption, const QString &text,
                                        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                        QMessageBox::StandardButton chosen = QMessageBox::NoButton);

// The information box: caption "Information", information icon, one OK
// that both Enter and Esc press. The text is shown as plain text, lines
// separated by CR. Waits until the box is closed.
void showInformation(QWidget *parent, const QString &text);

// Activates window again once a modal box over it has closed.
void reactivateAfterBox(QWidget *window);

} // namespace talvino
