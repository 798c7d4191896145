#include "cli/command_line.h"
#include "talvino_config.h"
#include "translation/german_translation.h"
#include "ui/frm_ident.h"
#include "ui/talvino_application.h"
#include "ui/window_arguments.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

int main(int argc, char **argv)
{
    // Help, version and wrong usage are answered before Qt looks for a
    // display: they work on a console without one.
    const talvino::WindowArguments arguments = talvino::readWindowArguments(talvino::commandLineWords(argc, argv));
    switch (arguments.action) {
    case talvino::WindowArguments::Action::help: std::fputs(talvino::windowHelpText(), stdout); return EXIT_SUCCESS;
    case talvino::WindowArguments::Action::version:
        std::fputs(talvino::windowVersionText(), stdout);
        return EXIT_SUCCESS;
    case talvino::WindowArguments::Action::usage:
        std::fprintf(stderr, "talvino: %s\n%s", arguments.problem.c_str(), talvino::windowUsageText());
        return 2;
    case talvino::WindowArguments::Action::open: break;
    }

    talvino::Application application(argc, argv);
    application.setTitle(QStringLiteral("TALVINO"));
    // The name screen readers announce and the window class the desktop
    // entry's StartupWMClass matches. It places nothing: Qt's settings go to
    // the run's own temporary folder, and the program keeps no files.
    application.setApplicationName(QStringLiteral("TALVINO"));
    application.setApplicationVersion(QStringLiteral(TALVINO_VERSION));
    application.setDesktopFileName(QStringLiteral("talvino"));
    // Qt's own dialogs and menus speak German, as the window does.
    talvino::installGermanTranslation(application);

    std::unique_ptr<talvino::TFrmIdent> mainWindow;
    try {
        mainWindow = std::make_unique<talvino::TFrmIdent>(nullptr, arguments.folder);
    } catch (const std::exception &e) {
        // The window cannot be built (no folder can be entered, no memory):
        // say why where it can be seen, then end.
        std::fprintf(stderr, "talvino: %s\n", e.what());
        application.handleException(std::current_exception());
        return 1;
    }
    application.setMainForm(mainWindow.get());
    mainWindow->show();
    // Take the keyboard at once, also where no window manager hands it over.
    mainWindow->activateWindow();
    return application.exec();
}
