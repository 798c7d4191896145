#pragma once

class QAbstractButton;

namespace talvino {

// Makes Enter and Return on the focused button press it, as Space does:
// what a desktop user expects of a button outside a dialog.
void pressOnEnter(QAbstractButton *button);

} // namespace talvino
