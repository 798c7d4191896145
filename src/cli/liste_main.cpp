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
#include "listfile/csv_format.h"
#include "listfile/list_errors.h"
#include "listfile/list_target.h"
#include "listfile/list_writer.h"
#include "listfile/reader_count.h"
#include "listfile/tag_list.h"
#include "tag/tag_file.h"
#include "tag/tag_folder.h"

#include <algorithm>
#include <atomic>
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
        return fail("-", EWriteError().what());
    return EXIT_SUCCESS;
}

// What the list cannot show, said where a person reads it: how many of the
// files read have no tag.
void sayFilesWithoutTag(std::size_t count, std::size_t read)
{
    if (count == 0 || !isTerminal(StandardStream::error))
        return;
    writeText(StandardStream::error, std::to_string(count) + " von " + std::to_string(read)
                                             + (read == 1    ? " Datei hat"
                                                : count == 1 ? " Dateien hat"
                                                             : " Dateien haben")
                                             + " kein ID3-V1-Tag.\n");
}

// The rows of every folder of a tree one after the other: a row's folder is
// the last one starting at or before it.
class TreeRows {
public:
    explicit TreeRows(const FolderTree &tree)
        : tree_(tree)
    {
        starts_.reserve(tree.folders.size());
        for (const TreeFolder &listed : tree.folders) {
            starts_.push_back(count_);
            count_ += listed.mp3Files.size();
            for (const std::string &name : listed.mp3Files)
                nameBytes_ += listed.relative.size() + 1 + name.size();
        }
    }

    std::size_t count() const { return count_; }
    // The bytes of every file's path below the folder given, with a separator.
    std::size_t nameBytes() const { return nameBytes_; }

    // A folder without files starts where the next one does.
    const TreeFolder &folderOf(std::size_t row) const { return tree_.folders[indexOf(row)]; }
    const std::string &nameOf(std::size_t row) const
    {
        const std::size_t at = indexOf(row);
        return tree_.folders[at].mp3Files[row - starts_[at]];
    }
    std::string pathOf(std::size_t row) const { return joinPath(folderOf(row).path, nameOf(row)); }

private:
    std::size_t indexOf(std::size_t row) const
    {
        return std::size_t(std::upper_bound(starts_.begin(), starts_.end(), row) - starts_.begin()) - 1;
    }

    const FolderTree &tree_;
    std::vector<std::size_t> starts_;
    std::size_t count_ = 0;
    std::size_t nameBytes_ = 0;
};

// The list of the folder, written to its target. Failures of the folder, a
// file or the target are thrown; a folder or file left out with --weiter is
// named as it is met.
int writeList(const ListeArguments &arguments)
{
    // From the start: a dead share may already hang here.
    ProgressLine progress(arguments.progress);
    const std::string folder = resolveFolder(arguments.folder);
    FolderTree tree;
    try {
        tree = readFolderTree(folder, arguments.recursive,
                              [&progress](std::size_t folders, std::size_t files) { progress.found(folders, files); });
    } catch (const Exception &e) {
        progress.end();
        return fail(folder, e.what());
    }
    // A folder that cannot be read stops the list, or with --weiter is
    // named and left out.
    bool leftOut = false;
    for (const TreeFolder &unread : tree.folders) {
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
    const ListTarget target = checkListTarget(arguments.output, tree);

    const TreeRows rows(tree);
    const bool csv = arguments.csv;
    // One folder is read relative to its descriptor, as the window reads
    // it: also where its path is too long for a file's full path.
    std::optional<TagFolder> single;
    if (tree.folders.size() == 1 && rows.count() > 0 && freeDescriptors() >= 2)
        single.emplace(tree.folders.front().path);
    ListText list(csv ? 0 : rows.count());
    CsvText table(csv ? rows.count() : 0, csv ? rows.nameBytes() : 0);
    std::atomic<std::size_t> withoutTag{0};
    std::vector<std::size_t> skipped;
    const auto keep = [&](std::size_t row, const TagBlock &block) {
        if (!hasTagMarker(block))
            withoutTag.fetch_add(1, std::memory_order_relaxed);
        if (!csv) {
            list.setLine(row, cutFields(block));
            return;
        }
        const TreeFolder &in = rows.folderOf(row);
        const std::string &name = rows.nameOf(row);
        table.setRow(row, in.relative.empty() ? name : joinPath(in.relative, name), block);
    };
    const auto readBlock = [&](std::size_t row) {
        try {
            return single ? single->readTagBlock(rows.nameOf(row)) : readTagBlock(rows.pathOf(row));
        } catch (const EInOutError &e) {
            // A folder the read of the tree found, renamed or removed since:
            // its files are not found, their names are no less valid.
            if (e.code() == iocode::PathNotFound && isFolderGone(rows.folderOf(row).path))
                throw EInOutError(iocode::FileNotFound);
            throw;
        }
    };
    const TagRows tagRows{rows.count(), [&rows](std::size_t row) { return rows.pathOf(row); }, keep, readBlock};
    try {
        progress.startReading(rows.count());
        readTagRows(
                readerCountFor(rows.count()), tagRows,
                [&](std::size_t row) {
                    if (csv)
                        table.take(row);
                    progress.show(row + 1);
                },
                arguments.goOn ? SkippedRow([&](std::size_t row, const std::string &path, const EInOutError &e) {
                    progress.say(failureLine(path, e.what()));
                    skipped.push_back(row);
                })
                               : SkippedRow());
    } catch (const EListReadError &e) {
        progress.end();
        return fail(e.path(), e.what());
    }
    progress.end();
    if (!csv)
        list.dropLines(skipped);
    writeListFile(target, csv ? table.bytes() : list.bytes());
    leftOut = leftOut || !skipped.empty();

    sayFilesWithoutTag(withoutTag.load(), rows.count() - skipped.size());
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
