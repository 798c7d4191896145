#include "ui/export_run.h"

#include "ui/progress_bar.h"

#include <QApplication>
#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>

#include <atomic>
#include <exception>
#include <system_error>
#include <thread>
#include <utility>

// The GUI thread runs an event loop of its own while the work runs on a
// thread beside it; the work touches no widget and hands what it has to say
// to the GUI thread as queued calls. One export runs at a time: nothing the
// user does reaches the window that could start another.

namespace talvino {

namespace {

bool isUserInput(const QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonRelease:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::NonClientAreaMouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Shortcut:
    case QEvent::ShortcutOverride:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletPress:
    case QEvent::TabletMove:
    case QEvent::TabletRelease:
    case QEvent::NativeGesture:
    case QEvent::Gesture:
    case QEvent::ContextMenu:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: return true;
    // A window manager's request to close (its close button, Alt+F4 where
    // it takes that key) is the user's input too.
    case QEvent::Close: return event->spontaneous();
    default: return false;
    }
}

// While it lives, no user input reaches any object of the program; Escape
// requests the stop.
class InputHold : public QObject {
public:
    explicit InputHold(std::stop_source stop)
        : stop_(std::move(stop))
    {
        qApp->installEventFilter(this);
    }
    ~InputHold() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::KeyPress && static_cast<const QKeyEvent *>(event)->key() == Qt::Key_Escape)
            stop_.request_stop();
        return isUserInput(event);
    }

private:
    std::stop_source stop_;
};

} // namespace

// What a walk has found so far: the counts are kept here, and one queued
// call at a time brings the latest to the bar.
struct ExportWork::FoundSoFar {
    std::atomic<std::size_t> folders{0};
    std::atomic<std::size_t> files{0};
    std::atomic<bool> queued{false};
};

ExportWork::ExportWork(TProgressBar *bar, std::stop_token stop)
    : bar_(bar)
    , stop_(std::move(stop))
    , minimum_(bar->minimum())
    , maximum_(bar->maximum())
    , width_(bar->contentsRect().width())
    , lastDrawn_(TProgressBar::drawnLength(bar->value(), minimum_, maximum_, width_))
    , found_(std::make_shared<FoundSoFar>())
{}

void ExportWork::progress(std::size_t row)
{
    const int position = int(row);
    const int drawn = TProgressBar::drawnLength(position, minimum_, maximum_, width_);
    if (drawn == lastDrawn_)
        return;
    lastDrawn_ = drawn;
    // The bar is only named here: the call runs on its thread.
    QMetaObject::invokeMethod(
            bar_, [bar = bar_, position]() { bar->setPosition(position); }, Qt::QueuedConnection);
}

void ExportWork::beginWalk()
{
    QMetaObject::invokeMethod(bar_, &TProgressBar::startWalk, Qt::QueuedConnection);
}

void ExportWork::found(std::size_t folders, std::size_t files)
{
    found_->folders.store(folders, std::memory_order_relaxed);
    found_->files.store(files, std::memory_order_relaxed);
    if (found_->queued.exchange(true))
        return;
    QMetaObject::invokeMethod(
            bar_,
            [bar = bar_, found = found_]() {
                found->queued.store(false);
                bar->showFound(found->folders.load(std::memory_order_relaxed),
                               found->files.load(std::memory_order_relaxed));
            },
            Qt::QueuedConnection);
}

void ExportWork::setTotal(std::size_t total)
{
    minimum_ = 0;
    maximum_ = int(total);
    lastDrawn_ = 0;
    QMetaObject::invokeMethod(
            bar_,
            [bar = bar_, maximum = maximum_]() {
                bar->setRange(0, maximum);
                bar->endWalk();
            },
            Qt::QueuedConnection);
}

void runExport(TProgressBar *bar, const std::function<void(ExportWork &)> &work)
{
    std::stop_source stop;
    ExportWork state(bar, stop.get_token());
    std::exception_ptr failure;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    {
        const InputHold hold(stop);
        QEventLoop loop;
        const auto run = [&]() {
            try {
                work(state);
            } catch (...) {
                failure = std::current_exception();
            }
        };
        try {
            const std::jthread worker([&]() {
                run();
                // After every step the work sent: queued calls arrive in the
                // order they were made.
                QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
            });
            loop.exec();
        } catch (const std::system_error &) {
            // No thread to be had: the work runs here, the window waits.
            run();
        }
        // Input that came up to the end goes too, not to the window after
        // the export: what the window system has handed over by now.
        QCoreApplication::processEvents();
    }
    QGuiApplication::restoreOverrideCursor();
    bar->endWalk();
    bar->setValue(0);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace talvino
