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
// the box is closed, then activates parent again.
void showMessageBox(QWidget *parent, QMessageBox::Icon icon, const QString &caption, const QString &text);

// The information box: caption "Information", information icon, one OK
// that both Enter and Esc press. The text is shown as plain text, lines
// separated by CR. Waits until the box is closed.
void showInformation(QWidget *parent, const QString &text);

// Activates window again once a modal box over it has closed.
void reactivateAfterBox(QWidget *window);

} // namespace talvino
