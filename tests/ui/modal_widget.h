#pragma once

// Waits for the modal widget an action opens (a message box, the save
// dialog) and answers it as a user would. A modal widget runs its own event
// loop, so the answer comes from a timer that looks for it.

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <functional>

// Calls answer with each modal widget of type Modal that shows while it
// lives, or only with the first one.
template <class Modal>
class ModalWatch {
public:
    enum Times { First, Every };

    explicit ModalWatch(std::function<void(Modal *)> answer, Times times = First)
        : answer_(std::move(answer))
    {
        poll_.setInterval(10);
        QObject::connect(&poll_, &QTimer::timeout, [this, times]() {
            auto *shown = qobject_cast<Modal *>(QApplication::activeModalWidget());
            if (!shown || !shown->isVisible())
                return;
            if (times == First)
                poll_.stop();
            answer_(shown);
        });
        poll_.start();
    }

    // Whether it still waits for a widget to answer.
    bool waiting() const { return poll_.isActive(); }

private:
    std::function<void(Modal *)> answer_;
    QTimer poll_;
};

// What a message box showed.
struct SeenBox {
    bool seen = false;
    QString title;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QWidget *parent = nullptr;
    int buttons = 0;
    QRect frame; // where the box stood on the screen, with its frame
    QString shown; // the text as its label shows it
    bool textFits = false; // the label shows its text whole, nothing cut

    static SeenBox of(const QMessageBox *box)
    {
        SeenBox seen;
        seen.seen = true;
        seen.title = box->windowTitle();
        seen.text = box->text();
        seen.icon = box->icon();
        seen.parent = box->parentWidget();
        seen.buttons = int(box->buttons().size());
        seen.frame = box->frameGeometry();
        if (const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"))) {
            seen.shown = label->textFormat() == Qt::PlainText ? label->text() : QString();
            const QSize needed = label->hasHeightForWidth() ? QSize(0, label->heightForWidth(label->width()))
                                                            : label->minimumSizeHint();
            const QRect where(label->mapTo(box, QPoint()), label->size());
            seen.textFits = label->isVisible() && box->rect().contains(where) && label->width() >= needed.width()
                            && label->height() >= needed.height();
        }
        return seen;
    }
};

// Runs action and closes the message box it opens with Return; what the
// box showed, or seen false where none opened.
template <class Action>
SeenBox closeBoxOpenedBy(Action action)
{
    SeenBox box;
    const ModalWatch<QMessageBox> watch([&box](QMessageBox *shown) {
        box = SeenBox::of(shown);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    action();
    // The action may hand over to the event loop before the box opens.
    for (int i = 0; i < 100 && !box.seen && watch.waiting(); ++i)
        QTest::qWait(10);
    return box;
}

// Answers every message box that opens while it lives: a question is
// answered Yes, any other box is closed with Return.
class BoxWatcher {
public:
    BoxWatcher()
        : watch_(
                [this](QMessageBox *shown) {
                    // A box still open after its answer (under wine a key can
                    // come before the box takes it) is answered again, but it
                    // opened once.
                    if (shown != stillOpen_)
                        boxes.append(SeenBox::of(shown));
                    if (QAbstractButton *yes = shown->button(QMessageBox::Yes))
                        yes->click();
                    else
                        QTest::keyClick(shown, Qt::Key_Return);
                    stillOpen_ = shown->isVisible() ? shown : nullptr;
                },
                ModalWatch<QMessageBox>::Every)
    {}

    QList<SeenBox> boxes;

private:
    QPointer<QMessageBox> stillOpen_;
    ModalWatch<QMessageBox> watch_;
};
