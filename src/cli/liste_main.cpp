// talvino-liste [-o LISTFILE] [-f FORMAT] [-r] [-w] [FOLDER]: writes the list
// file of a folder's MP3 files, by default byte for byte what the window's
// "Liste erzeugen" writes.

#include "cli/liste_main.h"

#include "browse/folder_tree.h"
#include "cli/help_text.h"
#include "cli/liste_arguments.h"
#include "cli/liste_failure.h"
#include "cli/progress_line.h"
#include "command_line/command_line.h"
#include "common/io_error.h"
#include "common/path.h"
#include "listfile/list_errors.h"
#include "listfile/listed_tree.h"
#include "listfile/rows/make_list.h"
#include "listfile/target/list_target.h"
#include "listfile/write/list_writer.h"

#include <cstdlib>
#include <new>
#include <optional>

#ifndef _WIN32
#include "common/descriptor_posix.h"
#include "common/open_path_posix.h"

#include <cerrno>
#include <fcntl.h>
#endif

namespace talvino {

namespace {

// Whether a folder that was there is no longer: renamed or removed, as a
// long read of a tree may meet it. Windows reports that by its own code.
bool isFolderGone([[maybe_unused]] const std::string &folder)
{
#ifdef _WIN32
    return false;
#else
    const posix::Descriptor open(posix::openPath(folder, O_PATH | O_DIRECTORY));
    return open.get() < 0 && (errno == ENOENT || errno == ENOTDIR);
#endif
}

// Help and version on standard output; a failed write is an error, as the
// list's own.
int showText(const char *text)
{
    if (!writeText(StandardStream::output, text))
        return fail("-", EWriteError(cause::None).what());
    return EXIT_SUCCESS;
}

// What the list cannot show, said where a person reads it: how many of the
// files read have no tag the format reads (the list: version 1; the CSV:
// any).
void sayFilesWithoutTag(std::size_t count, std::size_t read, ListFormat format)
{
    if (count == 0 || !isTerminal(StandardStream::error))
        return;
    writeText(StandardStream::error, std::to_string(count) + " von " + std::to_string(read)
                                             + (read == 1    ? " Datei hat"
                                                : count == 1 ? " Dateien hat"
                                                             : " Dateien haben")
                                             + (format == ListFormat::csv ? " kein Tag.\n" : " kein ID3-V1-Tag.\n"));
}

// The list of the folder, written to its target. Failures of the folder, a
// file or the target are thrown; a folder or file left out with --weiter is
// named as it is met.
int writeList(const ListeArguments &arguments)
{
    // From the start: a dead share may already hang here.
    ProgressLine progress(arguments.progress);
    const std::string folder = resolveFolder(arguments.folder);
    std::optional<ListedTree> listed;
    try {
        listed.emplace(folder, arguments.recursive,
                       [&progress](std::size_t folders, std::size_t files) { progress.found(folders, files); });
    } catch (const Exception &e) {
        progress.end();
        return fail(folder, e.what());
    }
    // A folder that cannot be read stops the list, or with --weiter is
    // named and left out.
    bool leftOut = false;
    for (const TreeFolder &unread : listed->tree().folders) {
        if (unread.error == 0)
            continue;
        const std::string message = EInOutError(unread.error).what();
        if (!arguments.goOn) {
            progress.end();
            return fail(unread.path, message);
        }
        progress.say(failureLine(unread.path, message));
        leftOut = true;
    }

    // The target is checked before the long read, and never is an MP3.
    const ListSource &source = listed->source();
    const ListTarget target = checkListTarget(arguments.output, source);

    // A folder the read of the tree found, renamed or removed since: its
    // files are not found, their names are no less valid.
    const auto readError = [&source](std::size_t row, const EInOutError &e) {
        if (e.code() == iocode::PathNotFound && isFolderGone(source.folderPath(source.folderOf(row))))
            return EInOutError(iocode::FileNotFound);
        return e;
    };
    MadeList list;
    try {
        progress.startReading(source.rows());
        ListRequest request;
        request.format = arguments.format;
        request.progress = [&progress](std::size_t row) { progress.show(row + 1); };
        if (arguments.goOn) {
            request.unreadable = UnreadableFile::leaveOut;
            request.leftOut = [&](std::size_t row, const std::string &path, const EInOutError &e) {
                progress.say(failureLine(path, readError(row, e).what()));
            };
        }
        list = makeList(source, request);
    } catch (const EListReadError &e) {
        progress.end();
        return fail(e.path(), readError(e.row(), e).what());
    }
    progress.end();
    writeListFile(target, list.bytes);
    leftOut = leftOut || list.leftOut > 0;

    sayFilesWithoutTag(list.withoutTag, list.rows, arguments.format);
    return leftOut ? ExitFailure : EXIT_SUCCESS;
}

int run(int argc, char **argv)
{
    const ListeArguments arguments = readListeArguments(commandLineWords(argc, argv));
    switch (arguments.action) {
    case ListeArguments::Action::help: return showText(cliHelpText());
    case ListeArguments::Action::version: return showText(cliVersionText());
    case ListeArguments::Action::usage: return failUsage(arguments.problem);
    case ListeArguments::Action::list: break;
    }
    // A failure of the list file names it as given, any other the folder.
    try {
        return writeList(arguments);
    } catch (const EListTargetError &e) {
        return failListTarget(arguments.output, e);
    } catch (const Exception &e) {
        return fail(arguments.folder, e.what());
    } catch (const std::bad_alloc &) {
        return failShortOfMemory(arguments.folder.c_str());
    }
}

} // namespace

int listeMain(int argc, char **argv)
{
    prepareStandardStreams();
    // Short of memory even before the folder is known: reading the command
    // line, say.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        return failShortOfMemory("talvino-liste");
    }
}

} // namespace talvino
