#include "ui/talvino_application.h"

#include "common/error_text.h"
#include "common/exception.h"
#include "ui/message_boxes.h"

#include <QSettings>
#include <QWidget>

namespace talvino {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    const QString folder = settings_.isValid() ? settings_.path() : QStringLiteral("/nonexistent");
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

Application *Application::instance()
{
    return static_cast<Application *>(QCoreApplication::instance());
}

void Application::handleException(std::exception_ptr failure)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort &) {
        return;
    } catch (const std::bad_alloc &) {
        showException("Zu wenig Arbeitsspeicher");
    } catch (const std::exception &e) {
        showException(e.what());
    } catch (...) {
        showException("Unbekannter Fehler");
    }
}

void Application::showException(std::string_view message)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    const std::string text = errorBoxText(message);
    showMessageBox(mainForm_, QMessageBox::Critical, title_, QString::fromUtf8(text.data(), qsizetype(text.size())));
}

bool Application::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException(std::current_exception());
        return false;
    }
}

} // namespace talvino
