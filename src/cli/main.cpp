// talvino-liste [-o LISTFILE] [-f FORMAT] [-r] [-w] [FOLDER]: writes the list
// file of a folder's MP3 files, by default byte for byte what the window's
// "Liste erzeugen" writes.

#include "browse/folder_tree.h"
#include "command_line.h"
#include "common/error_text.h"
#include "common/path.h"
#include "help_text.h"
#include "listfile/csv_format.h"
#include "listfile/list_errors.h"
#include "listfile/list_target.h"
#include "listfile/list_writer.h"
#include "listfile/reader_count.h"
#include "listfile/tag_list.h"
#include "progress_line.h"
#include "tag/tag_file.h"
#include "tag/tag_folder.h"
#include "talvino_config.h"
#include "translation/german_translation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const char Usage[] = "Aufruf: talvino-liste [-o LISTENDATEI] [-f FORMAT] [-r] [-w] [ORDNER]\n"
                     "Schreibt die ID3-V1-Inhaltsinformationen der MP3-Dateien von ORDNER (sonst des\n"
                     "aktuellen Verzeichnisses) als Liste mit Semikola; ohne -o auf die Standardausgabe.\n"
                     "Mehr mit: talvino-liste --help\n";

// "path: message." on standard error, by the error box's rule for the dot.
std::string failureLine(const std::string &path, const std::string &message)
{
    return path + ": " + talvino::errorBoxText(message) + '\n';
}

int fail(const std::string &path, const std::string &message)
{
    talvino::writeText(talvino::StandardStream::error, failureLine(path, message));
    return ExitFailure;
}

// "path: Zu wenig Arbeitsspeicher." for a failure to get memory, without asking for any.
int failShortOfMemory(const char *path)
{
    std::fprintf(stderr, "%s: Zu wenig Arbeitsspeicher.\n", path);
    return ExitFailure;
}

// In the same encoding as every other message: the option may hold any
// letter.
int usageError(const QString &problem)
{
    talvino::writeText(talvino::StandardStream::error, "talvino-liste: " + problem.toStdString() + '\n' + Usage);
    return ExitUsage;
}

// The folder and list file exactly as given: the command line's words as
// commandLineWords has them.
// The grammar is that of the option parser, which has checked the words.
struct RawArguments {
    std::optional<std::string> output;
    std::vector<std::string> positional;
    // A one-letter name after two dashes ("--o"): the option parser takes
    // it for that letter's option, getopt and this program do not.
    std::optional<std::string> misspelt;
};

RawArguments scanRawArguments(const std::vector<std::string> &words)
{
    RawArguments raw;
    bool optionsEnded = false;
    const std::size_t argc = words.size();
    for (std::size_t i = 1; i < argc; ++i) {
        const std::string_view word(words[i]);
        if (optionsEnded || word == "-" || word.empty() || word.front() != '-') {
            raw.positional.emplace_back(word);
        } else if (word == "--") {
            optionsEnded = true;
        } else if (word.size() >= 3 && word.starts_with("--") && (word.size() == 3 || word[3] == '=')) {
            if (!raw.misspelt)
                raw.misspelt = std::string(word.substr(0, 3));
        } else if (word == "-o" || word == "--output") {
            if (i + 1 < argc)
                raw.output = words[++i];
        } else if (word.substr(0, 9) == "--output=") {
            raw.output = std::string(word.substr(9));
        } else if (word == "-f" || word == "--format") {
            ++i; // the format's name, read by the option parser
        } else if (word.substr(0, 2) == "--") {
            // a long option without a value of its own
        } else {
            // Short options may be joined ("-rw", "-rwo liste.csv"): -o
            // takes the rest of the word, or else the next word, as -f does.
            for (std::size_t k = 1; k < word.size(); ++k) {
                if (word[k] == 'o') {
                    if (k + 1 < word.size())
                        raw.output = std::string(word.substr(k + 1));
                    else if (i + 1 < argc)
                        raw.output = words[++i];
                    break;
                }
                if (word[k] == 'f') {
                    if (k + 1 == word.size())
                        ++i;
                    break;
                }
            }
        }
    }
    return raw;
}

// The words for the option parser, which reads text; the folder and list
// file are taken from the words themselves.
QStringList parserWords(const std::vector<std::string> &words)
{
    QStringList text;
    for (const std::string &word : words)
        text << QString::fromUtf8(word.data(), qsizetype(word.size()));
    return text;
}

// Help and version on standard output; a failed write is an error, as the
// list's own.
int showText(const char *text)
{
    if (!talvino::writeText(talvino::StandardStream::output, text))
        return fail("-", talvino::EWriteError().what());
    return EXIT_SUCCESS;
}

// Where the environment names no UTF-8 locale (LANG unset, C or POSIX: cron,
// a minimal system), Qt 6.8 and later switch the character type to UTF-8 on
// their own and say so on standard error, on every run. The program takes
// names and tags as bytes either way, and its standard error carries its own
// messages only: that notice is left out, while Qt starts.
QtMessageHandler qtMessageHandler = nullptr;

void withoutLocaleNotice(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtWarningMsg && message.startsWith(QLatin1String("Detected locale \"")))
        return;
    qtMessageHandler(type, context, message);
}

int run(int argc, char **argv)
{
    const std::vector<std::string> words = talvino::commandLineWords(argc, argv);
    talvino::useNoEventLoop();
    qtMessageHandler = qInstallMessageHandler(withoutLocaleNotice);
    // Qt's application object would take options of its own from the
    // command line (-qmljsdebugger=..., also after "--"): it gets the
    // program's name alone, every other word is the program's.
    int qtArgc = 1;
    QCoreApplication application(qtArgc, argv);
    qInstallMessageHandler(qtMessageHandler);
    QCoreApplication::setApplicationName(QStringLiteral("talvino-liste"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TALVINO_VERSION));
    talvino::installGermanTranslation(application);

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
            "Schreibt die ID3-V1-Inhaltsinformationen der MP3-Dateien eines Ordners als Liste mit Semikola,\n"
            "dieselben Bytes wie \"Liste erzeugen\" in TALVINO."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("Schreibt die Liste in LISTENDATEI statt auf die Standardausgabe."),
                                    QStringLiteral("LISTENDATEI"));
    parser.addOption(output);
    const QCommandLineOption format({QStringLiteral("f"), QStringLiteral("format")},
                                    QStringLiteral("Das Format der Liste: liste (sonst) oder csv."),
                                    QStringLiteral("FORMAT"));
    parser.addOption(format);
    const QCommandLineOption recursive({QStringLiteral("r"), QStringLiteral("rekursiv")},
                                       QStringLiteral("Listet auch alle Unterordner."));
    parser.addOption(recursive);
    const QCommandLineOption goOn({QStringLiteral("w"), QStringLiteral("weiter")},
                                  QStringLiteral("Lässt Unlesbares aus, nennt es und macht weiter."));
    parser.addOption(goOn);
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    parser.addPositionalArgument(QStringLiteral("ORDNER"),
                                 QStringLiteral("Der Ordner; sonst das aktuelle Verzeichnis."),
                                 QStringLiteral("[ORDNER]"));

    const RawArguments raw = scanRawArguments(words);
    if (raw.misspelt)
        return usageError(QStringLiteral("unbekannte Option '%1'").arg(QString::fromStdString(*raw.misspelt)));
    if (!parser.parse(parserWords(words))) {
        const QStringList unknown = parser.unknownOptionNames();
        if (!unknown.isEmpty()) {
            // The parser names an option without its dashes: one for a
            // letter, two for a word, as the option is written.
            const QString dashes = unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
            return usageError(QStringLiteral("unbekannte Option '%1'").arg(dashes + unknown.first()));
        }
        // Else a value is missing: the parser's text names the option as written.
        const QString error = parser.errorText();
        return usageError(error.contains(QLatin1String("'-f'")) || error.contains(QLatin1String("'--format'"))
                                  ? QStringLiteral("-f braucht ein FORMAT: liste oder csv")
                                  : QStringLiteral("-o braucht den Namen der LISTENDATEI"));
    }
    if (parser.isSet(help) || parser.isSet(QStringLiteral("help-all")))
        return showText(talvino::cliHelpText());
    if (parser.isSet(version))
        return showText(talvino::cliVersionText());
    const QStringList folders = parser.positionalArguments();
    if (folders.size() > 1)
        return usageError(QStringLiteral("nur ein ORDNER ist erlaubt"));
    if (parser.isSet(output) && (!raw.output || raw.output->empty()))
        return usageError(QStringLiteral("-o braucht den Namen der LISTENDATEI"));

    bool csv = false;
    if (parser.isSet(format)) {
        const QString name = parser.value(format).toLower();
        if (name == QLatin1String("csv"))
            csv = true;
        else if (name != QLatin1String("liste"))
            return usageError(QStringLiteral("unbekanntes FORMAT '%1': liste oder csv").arg(parser.value(format)));
    }
    const bool goingOn = parser.isSet(goOn);

    const std::string given = raw.positional.empty() ? std::string(".") : raw.positional.front();
    try {
        const std::string folder = talvino::resolveFolder(given);
        talvino::FolderTree tree;
        try {
            tree = talvino::readFolderTree(folder, parser.isSet(recursive));
        } catch (const talvino::Exception &e) {
            return fail(folder, e.what());
        }
        // A folder that cannot be read stops the list, or with --weiter is
        // named and left out.
        bool leftOut = false;
        for (const talvino::TreeFolder &unread : tree.folders) {
            if (unread.error == 0)
                continue;
            const std::string message = talvino::EInOutError(unread.error).what();
            if (!goingOn)
                return fail(unread.path, message);
            talvino::writeText(talvino::StandardStream::error, failureLine(unread.path, message));
            leftOut = true;
        }

        // The target is checked before the long read, and never is an MP3.
        const talvino::ListTarget target = talvino::checkListTarget(raw.output.value_or("-"), tree);

        // The rows of every folder one after the other; row's folder is the
        // last one starting at or before it.
        std::vector<std::size_t> starts;
        starts.reserve(tree.folders.size());
        std::size_t rows = 0;
        std::size_t nameBytes = 0;
        for (const talvino::TreeFolder &listed : tree.folders) {
            starts.push_back(rows);
            rows += listed.mp3Files.size();
            for (const std::string &name : listed.mp3Files)
                nameBytes += listed.relative.size() + 1 + name.size();
        }
        const auto folderOf = [&](std::size_t row) -> const talvino::TreeFolder & {
            const std::size_t at =
                    std::size_t(std::upper_bound(starts.begin(), starts.end(), row) - starts.begin()) - 1;
            // A folder without files starts where the next one does.
            return tree.folders[at];
        };
        const auto nameOf = [&](std::size_t row) -> const std::string & {
            const std::size_t at =
                    std::size_t(std::upper_bound(starts.begin(), starts.end(), row) - starts.begin()) - 1;
            return tree.folders[at].mp3Files[row - starts[at]];
        };
        const auto pathOf = [&](std::size_t row) { return talvino::joinPath(folderOf(row).path, nameOf(row)); };

        // One folder is read relative to its descriptor, as the window reads
        // it: also where its path is too long for a file's full path.
        std::optional<talvino::TagFolder> single;
        if (tree.folders.size() == 1 && rows > 0 && talvino::freeDescriptors() >= 2)
            single.emplace(tree.folders.front().path);
        talvino::ListText list(csv ? 0 : rows);
        talvino::CsvText table(csv ? rows : 0, csv ? nameBytes : 0);
        std::atomic<std::size_t> withoutTag{0};
        std::vector<std::size_t> skipped;
        const talvino::TagRows tagRows{
                rows, pathOf,
                [&](std::size_t row, const talvino::TagBlock &block) {
                    if (!talvino::hasTagMarker(block))
                        withoutTag.fetch_add(1, std::memory_order_relaxed);
                    if (!csv) {
                        list.setLine(row, talvino::cutFields(block));
                        return;
                    }
                    const talvino::TreeFolder &in = folderOf(row);
                    const std::string &name = nameOf(row);
                    table.setRow(row, in.relative.empty() ? name : talvino::joinPath(in.relative, name), block);
                },
                [&](std::size_t row) {
                    return single ? single->readTagBlock(nameOf(row)) : talvino::readTagBlock(pathOf(row));
                }};
        try {
            talvino::ProgressLine progress(rows);
            talvino::readTagRows(
                    talvino::readerCountFor(rows), tagRows,
                    [&](std::size_t row) {
                        if (csv)
                            table.take(row);
                        progress.show(row + 1);
                    },
                    goingOn ? talvino::SkippedRow(
                            [&](std::size_t row, const std::string &path, const talvino::EInOutError &e) {
                                progress.say(failureLine(path, e.what()));
                                skipped.push_back(row);
                            })
                            : talvino::SkippedRow());
        } catch (const talvino::EListReadError &e) {
            return fail(e.path(), e.what());
        }
        if (!csv)
            list.dropLines(skipped);
        talvino::writeListFile(target, csv ? table.bytes() : list.bytes());
        leftOut = leftOut || !skipped.empty();

        // What the list cannot show, said where a person reads it.
        const std::size_t read = rows - skipped.size();
        if (const std::size_t count = withoutTag.load();
            count > 0 && talvino::isTerminal(talvino::StandardStream::error))
            talvino::writeText(talvino::StandardStream::error, std::to_string(count) + " von " + std::to_string(read)
                                                                       + (read == 1    ? " Datei hat"
                                                                          : count == 1 ? " Dateien hat"
                                                                                       : " Dateien haben")
                                                                       + " kein ID3-V1-Tag.\n");
        if (leftOut)
            return ExitFailure;
    } catch (const talvino::EReaderGone &e) {
        talvino::endByClosedPipe();
        return fail(raw.output.value_or("-"), e.what());
    } catch (const talvino::EMp3TargetError &e) {
        return fail(raw.output.value_or("-"), e.what());
    } catch (const talvino::EFCreateError &e) {
        return fail(raw.output.value_or("-"), e.what());
    } catch (const talvino::EWriteError &e) {
        return fail(raw.output.value_or("-"), e.what());
    } catch (const talvino::Exception &e) {
        return fail(given, e.what());
    } catch (const std::bad_alloc &) {
        return failShortOfMemory(given.c_str());
    }
    return EXIT_SUCCESS;
}

} // namespace

int main(int argc, char **argv)
{
    talvino::prepareStandardStreams();
    // Short of memory even before the folder is known: Qt's start, say.
    try {
        return run(argc, argv);
    } catch (const std::bad_alloc &) {
        return failShortOfMemory("talvino-liste");
    }
}
