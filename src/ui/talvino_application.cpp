#include "ui/talvino_application.h"

#include "common/error_text.h"
#include "common/exception.h"
#include "ui/message_boxes.h"

#include <QSettings>
#include <QWidget>

namespace talvino {

TApplication::TApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    const QString folder = settings_.isValid() ? settings_.path() : QStringLiteral("/nonexistent");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

TApplication *TApplication::instance()
{
    return static_cast<TApplication *>(QCoreApplication::instance());
}

void TApplication::HandleException(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort &) {
        return;
    } catch (const std::bad_alloc &) {
        ShowException("Zu wenig Arbeitsspeicher");
    } catch (const std::exception &e) {
        ShowException(e.what());
    } catch (...) {
        ShowException("Unbekannter Fehler");
    }
}

void TApplication::ShowException(std::string_view message)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    const std::string text = ErrorBoxText(message);
    ShowMessageBox(mainForm_, QMessageBox::Critical, title_, QString::fromUtf8(text.data(), qsizetype(text.size())));
}

bool TApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

} // namespace talvino
