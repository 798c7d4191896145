#pragma once

// Catches the modal message box an action opens: records what it shows and
// closes it with Return, as a user would.

#include <QApplication>
#include <QAbstractButton>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget *parent = nullptr;
    int buttons = 0;
    QRect frame;  // where the box stood on the screen, with its frame
};

template <class Action>
SeenBox closeBoxOpenedBy(Action action)
{
    SeenBox box;
    QTimer poll;
    poll.setInterval(10);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!shown || !shown->isVisible())
            return;
        poll.stop();
        box.seen = true;
        box.title = shown->windowTitle();
        box.text = shown->text();
        box.icon = shown->icon();
        box.parent = shown->parentWidget();
        box.buttons = int(shown->buttons().size());
        box.frame = shown->frameGeometry();
        QTest::keyClick(shown, Qt::Key_Return);
    });
    poll.start();
    action();
    // The action may hand over to the event loop before the box opens.
    for (int i = 0; i < 100 && !box.seen && poll.isActive(); ++i)
        QTest::qWait(10);
    poll.stop();
    return box;
}

// Answers every message box that opens while it lives: a question is
// answered Yes, any other box is closed with Return.
class BoxWatcher {
public:
    BoxWatcher()
    {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this]() {
            auto *shown = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!shown || !shown->isVisible())
                return;
            boxes.append({true, shown->windowTitle(), shown->text(), shown->icon(), shown->parentWidget(),
                          int(shown->buttons().size()), shown->frameGeometry()});
            if (QAbstractButton *yes = shown->button(QMessageBox::Yes))
                yes->click();
            else
                QTest::keyClick(shown, Qt::Key_Return);
        });
        poll_.start();
    }

    QList<SeenBox> boxes;

private:
    QTimer poll_;
};
