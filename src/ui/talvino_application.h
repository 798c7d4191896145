#pragma once

#include <QApplication>
#include <QPointer>
#include <QString>
#include <QTemporaryDir>

#include <exception>
#include <string_view>

namespace talvino {

// The application object: holds the application title and shows every
// failure that leaves an event handler in the error box.
class Application : public QApplication {
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    static Application *instance();

    // The application title: caption of the error box.
    void setTitle(const QString &title) { title_ = title; }

    // The window that owns the error box.
    void setMainForm(QWidget *form) { mainForm_ = form; }

    // Releases any mouse grab and shows the failure in the error box;
    // an EAbort is dropped silently. A file of the list that could not be
    // read is named below the message; so is subject, when given.
    void handleException(std::exception_ptr failure, const QString &subject = {});

    // The error box itself: critical icon, the title as caption, one OK.
    // The message line follows the error box's rule for the dot, as does
    // each line of the failure's cause below it; subject, when given, goes
    // on a line of its own below them.
    void showException(std::string_view message, const QString &subject = {}, std::string_view cause = {});

    // Last net only: every handler is bound through a wrapper that catches.
    bool notify(QObject *receiver, QEvent *event) override;

private:
    QString title_;
    QPointer<QWidget> mainForm_;
#ifdef _WIN32
    // Where Qt's own settings in files go for this run only; removed with
    // the application, so the program persists nothing.
    QTemporaryDir settings_;
#endif
};

} // namespace talvino
