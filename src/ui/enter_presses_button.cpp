/*
 * An event filter, owned by its button, turns an unmodified Enter or Return into an animated click
 * and consumes the key.
 */
#include "ui/enter_presses_button.h"

#include <QAbstractButton>
#include <QKeyEvent>

namespace talvino {

namespace {

class EnterPressesButton : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // Keypad Enter carries KeypadModifier, so that bit is masked out; Ctrl+Enter still passes
        // through.
        if (!enter || (key->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
            return false;
        auto *button = qobject_cast<QAbstractButton *>(watched);
        if (!button || !button->isEnabled())
            return false;
        // A held key presses once, as a held Space does.
        if (!key->isAutoRepeat())
            button->animateClick();
        // Repeats are consumed too, so a held key doesn't travel on to the parent widget.
        return true;
    }
};

} // namespace

void pressOnEnter(QAbstractButton *button)
{
    button->installEventFilter(new EnterPressesButton(button));
}

} // namespace talvino
