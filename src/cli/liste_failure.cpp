#include "cli/liste_failure.h"

#include "command_line/command_line.h"
#include "common/error_text.h"
#include "listfile/list_errors.h"

#include <cstdio>

namespace talvino {

namespace {

const char Usage[] = "Aufruf: talvino-liste [-o LISTENDATEI] [-f FORMAT] [-r] [-w] [ORDNER]\n"
                     "Schreibt die ID3-V1-Inhaltsinformationen der MP3-Dateien von ORDNER (sonst des\n"
                     "aktuellen Verzeichnisses) als Liste mit Semikola; ohne -o auf die Standardausgabe.\n"
                     "Mehr mit: talvino-liste --help\n";

} // namespace

std::string failureLine(const std::string &path, const std::string &message, const std::string &cause)
{
    // Only the folder can be given empty (an empty list name is wrong
    // usage): it is named so, not left out before the colon.
    const std::string named = path.empty() ? std::string("\"\" (leerer Ordnername)") : path;
    return named + ": " + failureText(message, cause) + '\n';
}

int fail(const std::string &path, const std::string &message, const std::string &cause)
{
    writeText(StandardStream::error, failureLine(path, message, cause));
    return ExitFailure;
}

int failListTarget(const std::string &listFile, const EListTargetError &error)
{
    if (dynamic_cast<const EReaderGone *>(&error))
        endByClosedPipe();
    // Shown, never used: a very long name is shortened in the middle, as
    // the message itself shows it.
    return fail(pathInMessage(listFile), error.what(), error.cause());
}

int failShortOfMemory(const char *path)
{
    std::fprintf(stderr, "%s: Zu wenig Arbeitsspeicher.\n", path);
    return ExitFailure;
}

// In the same encoding as every other message: the option may hold any
// letter.
int failUsage(const std::string &problem)
{
    writeText(StandardStream::error, "talvino-liste: " + problem + '\n' + Usage);
    return ExitUsage;
}

} // namespace talvino
