// talvino-liste [-o LISTFILE] [FOLDER]: writes the list file of a folder's
// MP3 files, byte for byte what the window's "Liste erzeugen" writes.

#include "browse/folder_path.h"
#include "browse/mp3_folder.h"
#include "browse/name_order.h"
#include "command_line.h"
#include "common/error_text.h"
#include "help_text.h"
#include "listfile/list_errors.h"
#include "listfile/list_target.h"
#include "listfile/list_writer.h"
#include "listfile/tag_list.h"
#include "progress_line.h"
#include "talvino_config.h"
#include "translation/german_translation.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>

#include <cstdlib>
#include <new>
#include <optional>
#include <string_view>

namespace {

constexpr int ExitFailure = 1;
constexpr int ExitUsage = 2;

const char Usage[] = "Aufruf: talvino-liste [-o LISTENDATEI] [ORDNER]\n"
                     "Schreibt die ID3-V1-Inhaltsinformationen der MP3-Dateien von ORDNER (sonst des\n"
                     "aktuellen Verzeichnisses) als Liste mit Semikola; ohne -o auf die Standardausgabe.\n"
                     "Mehr mit: talvino-liste --help\n";

// "path: message." on standard error, by the error box's rule for the dot.
int fail(const std::string &path, const std::string &message)
{
    talvino::writeText(talvino::StandardStream::error, path + ": " + talvino::errorBoxText(message) + '\n');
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
        } else if (word.substr(0, 2) == "-o") {
            raw.output = std::string(word.substr(2));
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
        // The parser names an option without its dashes: one for a letter,
        // two for a word, as the option is written.
        const QString dashes =
                unknown.isEmpty() || unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--");
        return usageError(unknown.isEmpty() ? QStringLiteral("-o braucht den Namen der LISTENDATEI")
                                            : QStringLiteral("unbekannte Option '%1'").arg(dashes + unknown.first()));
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

    const std::string given = raw.positional.empty() ? std::string(".") : raw.positional.front();
    try {
        const std::string folder = talvino::resolveFolder(given);
        talvino::FolderEntries entries;
        try {
            entries = talvino::readFolder(folder);
        } catch (const talvino::Exception &e) {
            return fail(folder, e.what());
        }
        std::vector<std::string> names = std::move(entries.mp3Files);
        const talvino::NameOrder order;
        order.sort(names);

        // The target is checked before the long read, and never is an MP3.
        const talvino::ListTarget target = talvino::checkListTarget(raw.output.value_or("-"), folder, names);

        talvino::ListText list;
        try {
            talvino::ProgressLine progress(names.size());
            list = talvino::readTagList(folder, names, [&progress](std::size_t i) { progress.show(i + 1); });
        } catch (const talvino::EListReadError &e) {
            return fail(e.path(), e.what());
        }
        talvino::writeListFile(target, list.bytes());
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
