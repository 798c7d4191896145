#include "command_line/command_line.h"
#include "talvino_config.h"
#include "translation/german_translation.h"
#include "ui/frm_ident.h"
#include "ui/talvino_application.h"
#include "ui/window_arguments.h"
#include "ui/window_system_start.h"

#ifndef _WIN32
#include "ui/runtime_folder_posix.h"
#endif

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>

namespace {

// Help and version; a failed write is an error, as GNU tools have it.
int showText(const char *text)
{
    if (talvino::writeText(talvino::StandardStream::output, text))
        return EXIT_SUCCESS;
    talvino::writeText(talvino::StandardStream::error, "talvino: Stream-Write-Fehler.\n");
    return EXIT_FAILURE;
}

} // namespace

int main(int argc, char **argv)
{
    // Before anything opens a file: a closed standard error must not become
    // the X server's connection, and none that is an MP3 takes Qt's messages.
    talvino::prepareStandardStreams();
    // Help, version and wrong usage are answered before Qt looks for a
    // display: they work on a console without one.
    const talvino::WindowArguments arguments = talvino::readWindowArguments(talvino::commandLineWords(argc, argv));
    switch (arguments.action) {
    case talvino::WindowArguments::Action::help: return showText(talvino::windowHelpText());
    case talvino::WindowArguments::Action::version: return showText(talvino::windowVersionText());
    case talvino::WindowArguments::Action::usage:
        std::fprintf(stderr, "talvino: %s\n%s", arguments.problem.c_str(), talvino::windowUsageText());
        return 2;
    case talvino::WindowArguments::Action::open: break;
    }
#ifndef _WIN32
    talvino::providePrivateRuntimeFolder();
#endif

    // Qt takes its options from the words before "--" only; it may drop
    // them from argv, the folder has been read already.
    int qtArgc = int(std::min<std::size_t>(arguments.qtWordCount, std::size_t(argc)));
    std::unique_ptr<talvino::Application> started;
    {
        const talvino::WindowSystemStart start;
        started = std::make_unique<talvino::Application>(qtArgc, argv);
    }
    talvino::Application &application = *started;
    application.setTitle(QStringLiteral("TALVINO"));
    // The name screen readers announce and the window class the desktop
    // entry's StartupWMClass matches. It places nothing: Qt's settings are
    // never written, and the program keeps no files.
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
