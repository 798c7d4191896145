#include "ui/talvino_application.h"

#include "common/error_text.h"
#include "common/exception.h"
#include "common/path.h"
#include "listfile/rows/make_list.h"
#include "ui/file_list_model.h"
#include "ui/message_boxes.h"

#include <QSettings>
#include <QWidget>

namespace talvino {

Application::Application(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Qt's file dialog keeps its history and layout in the user's settings;
    // the program stores nothing between runs.
#ifdef _WIN32
    // The native format is the registry, which the save dialog restores
    // itself; files of the other format go to a folder of this run, else
    // below the program's own file, where no folder can be made.
    const QString folder = settings_.isValid() ? settings_.path()
                                               : QCoreApplication::applicationFilePath() + QStringLiteral("/settings");
#else
    // A folder that no user, root included, can make: the settings stay in
    // memory while the dialog is open and are never written, so nothing is
    // left behind in TMPDIR or the home folder however the program ends
    // (a signal, the X server gone, a crash).
    const QString folder = QStringLiteral("/dev/null");
#endif
    for (const QSettings::Format format : {QSettings::NativeFormat, QSettings::IniFormat})
        QSettings::setPath(format, QSettings::UserScope, folder);
}

Application *Application::instance()
{
    return static_cast<Application *>(QCoreApplication::instance());
}

void Application::handleException(std::exception_ptr failure, const QString &subject)
{
    try {
        std::rethrow_exception(failure);
    } catch (const EAbort &) {
        return;
    } catch (const std::bad_alloc &) {
        showException("Zu wenig Arbeitsspeicher", subject);
    } catch (const EListReadError &e) {
        // Among thousands of rows the user must learn which file it was: its
        // name as the file list shows it.
        showException(e.what(), FileListModel::shownName(std::string(lastName(e.path()))));
    } catch (const Exception &e) {
        showException(e.what(), subject, e.cause());
    } catch (const std::exception &e) {
        showException(e.what(), subject);
    } catch (...) {
        showException("Unbekannter Fehler", subject);
    }
}

void Application::showException(std::string_view message, const QString &subject, std::string_view cause)
{
    if (QWidget *grabber = QWidget::mouseGrabber())
        grabber->releaseMouse();
    // The cause, where there is one, on the lines below the message.
    const std::string line = failureText(message, cause);
    QString text = QString::fromUtf8(line.data(), qsizetype(line.size()));
    if (!subject.isEmpty())
        text += u'\n' + subject;
    showMessageBox(mainForm_, QMessageBox::Critical, title_, text);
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
