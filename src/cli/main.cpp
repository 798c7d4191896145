// talvino-liste [-o LISTFILE] [FOLDER]: writes the list file of a folder's
// MP3 files, byte for byte what the window's "Liste erzeugen" writes.

#include "browse/folder_path.h"
#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "common/error_text.h"
#include "listfile/list_errors.h"
#include "listfile/list_writer.h"
#include "listfile/tag_list.h"
#include "help_text.h"
#include "progress_line.h"
#include "talvino_config.h"
#include "translation/german_translation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unistd.h>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const char Usage[] = "Aufruf: talvino-liste [-o LISTENDATEI] [ORDNER]\n"
                     "Schreibt die ID3-V1-Inhaltsinformationen der MP3-Dateien von ORDNER (sonst des\n"
                     "aktuellen Verzeichnisses) als Liste mit Semikola; ohne -o auf die Standardausgabe.\n"
                     "Mehr mit: talvino-liste --help\n";

// "path: message." on standard error, by the error box's rule for the dot.
int Fail(const std::string &path, const std::string &message)
{
    std::fprintf(stderr, "%s: %s\n", path.c_str(), talvino::ErrorBoxText(message).c_str());
    return ExitFailure;
}

int UsageError(const QString &problem)
{
    std::fprintf(stderr, "talvino-liste: %s\n%s", problem.toLocal8Bit().constData(), Usage);
    return ExitUsage;
}

// The folder as the system names it: absolute, symlinks resolved, as the
// window's folder list shows it after entering it.
std::string ResolveFolder(const std::string &folder)
{
    std::unique_ptr<char, decltype(&::free)> resolved(::realpath(folder.c_str(), nullptr), &::free);
    if (!resolved)
        throw talvino::EInOutError(talvino::IoCodeFromErrno(errno, folder));
    return resolved.get();
}

bool WriteAll(int fd, std::string_view bytes)
{
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes.remove_prefix(std::size_t(written));
    }
    return true;
}

} // namespace

int main(int argc, char **argv)
{
    // A closed pipe is a write error to report, not a silent death.
    std::signal(SIGPIPE, SIG_IGN);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("talvino-liste"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALVINO_VERSION));
    talvino::InstallGermanTranslation(application);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Schreibt die ID3-V1-Inhaltsinformationen der MP3-Dateien eines Ordners als Liste mit Semikola,\n"
        "dieselben Bytes wie \"Liste erzeugen\" in TALVINO."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Schreibt die Liste in LISTENDATEI statt auf die Standardausgabe."),
                                    QStringLiteral("LISTENDATEI"));
    parser.addOption(output);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("ORDNER"), QStringLiteral("Der Ordner; sonst das aktuelle Verzeichnis."),
                                 QStringLiteral("[ORDNER]"));

    if (!parser.parse(QCoreApplication::arguments())) {
        const QStringList unknown = parser.unknownOptionNames();
        return UsageError(unknown.isEmpty() ? QStringLiteral("-o braucht den Namen der LISTENDATEI")
                                            : QStringLiteral("unbekannte Option '%1'").arg(unknown.first()));
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all"))) {
        std::fputs(talvino::ListeHelpText(), stdout);
        return EXIT_SUCCESS;
    }
    if (parser.isSet(version)) {
        std::fputs(talvino::ListeVersionText(), stdout);
        return EXIT_SUCCESS;
    }
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1)
        return UsageError(QStringLiteral("nur ein ORDNER ist erlaubt"));
    const QString target = parser.value(output);
    if (parser.isSet(output) && target.isEmpty())
        return UsageError(QStringLiteral("-o braucht den Namen der LISTENDATEI"));

    const std::string given = folders.isEmpty() ? std::string(".") : QFile::encodeName(folders.first()).toStdString();
    std::string folder;
    try {
        folder = ResolveFolder(given);
    } catch (const talvino::Exception &e) {
        return Fail(given, e.what());
    }

    int listError = 0;
    std::vector<std::string> names = talvino::ListMp3Files(folder, &listError);
    if (listError != 0)
        return Fail(folder, talvino::EInOutError(talvino::IoCodeFromErrno(listError, folder)).what());
    const talvino::TNameOrder order;
    order.Sort(names);

    talvino::TIdentDaten record;
    talvino::TListText list;
    try {
        talvino::TProgressLine progress(names.size());
        list = talvino::ReadTagList(folder, names, record, [&progress](std::size_t i) { progress.Show(i + 1); });
    } catch (const talvino::EListReadError &e) {
        return Fail(e.path(), e.what());
    }

    if (target.isEmpty()) {
        if (!WriteAll(STDOUT_FILENO, list.Bytes()))
            return Fail("-", talvino::EWriteError().what());
        return EXIT_SUCCESS;
    }
    try {
        talvino::WriteListFile(target, list.Bytes());
    } catch (const talvino::Exception &e) {
        return Fail(target.toStdString(), e.what());
    }
    return EXIT_SUCCESS;
}
