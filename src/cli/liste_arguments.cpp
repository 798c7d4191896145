// One pass over the words notes each option as it is met (Found); decide()
// then says what they ask. Folder and list file stay the bytes given; what a
// message quotes is read as UTF-8 text.

#include "cli/liste_arguments.h"

#include <QString>

#include <optional>
#include <string_view>

namespace talvino {

namespace {

const char OutputMissing[] = "-o braucht den Namen der LISTENDATEI";
const char FormatMissing[] = "-f braucht ein FORMAT: liste oder csv";

// What the words give, before it is decided what they ask.
struct Found {
    // The first "--" with one letter ("--o", "--o=x"): never the letter's
    // option, as in getopt; said before any other mistake.
    std::optional<QString> misspelt;
    // The first option not known, as it is named.
    std::optional<QString> unknown;
    // The last option that lacks its value ("-o", "--format", the "f" of
    // "-rf", named "-f"): "-f" and "--format" lack a FORMAT, "-o" and
    // "--output" the name of the LISTENDATEI.
    std::optional<std::string> missingValue;
    // The last option given a value it takes none of ("--rekursiv=1",
    // "-r=1"), as written before the "=".
    std::optional<std::string> unexpectedValue;
    // The list file's bytes, and the format as text.
    std::optional<std::string> output;
    std::optional<QString> format;
    bool help = false;
    bool version = false;
    bool recursive = false;
    bool goOn = false;
    std::vector<std::string> folders;
};

// Messages are UTF-8: a byte that is none shows as U+FFFD.
QString textOf(std::string_view bytes)
{
    return QString::fromUtf8(bytes.data(), qsizetype(bytes.size()));
}

// The next word as the value of the option named option; none left, the
// option lacks it.
std::optional<std::string> nextWord(const std::vector<std::string> &words, std::size_t &i, std::string option,
                                    Found &found)
{
    if (i + 1 < words.size())
        return words[++i];
    found.missingValue = std::move(option);
    return std::nullopt;
}

// The option of a name that takes no value, or none.
bool *flagOf(std::string_view name, Found &found)
{
    if (name == "rekursiv")
        return &found.recursive;
    if (name == "weiter")
        return &found.goOn;
    if (name == "help" || name == "help-all")
        return &found.help;
    if (name == "version")
        return &found.version;
    return nullptr;
}

// The option of a letter that takes no value, or none.
bool *flagOf(char letter, Found &found)
{
    switch (letter) {
    case 'r': return &found.recursive;
    case 'w': return &found.goOn;
    case 'h': return &found.help;
#ifdef _WIN32
    case '?': return &found.help; // as Windows programs have it
#endif
    case 'v': return &found.version;
    default: return nullptr;
    }
}

// "--name", "--name=value", "--name value".
void readLongOption(const std::vector<std::string> &words, std::size_t &i, Found &found)
{
    const std::string &word = words[i];
    // Two dashes and one byte, alone or before "=".
    if (word.size() == 3 || word[3] == '=') {
        if (!found.misspelt)
            found.misspelt = textOf(std::string_view(word).substr(0, 3));
        return;
    }
    const std::size_t assign = word.find('=');
    const std::string_view name = std::string_view(word).substr(2, assign == std::string::npos ? assign : assign - 2);
    const bool joined = assign != std::string::npos;
    if (name == "output") {
        found.output = joined ? std::optional(word.substr(assign + 1)) : nextWord(words, i, word, found);
    } else if (name == "format") {
        if (joined)
            found.format = textOf(word).mid(qsizetype(assign + 1));
        else if (const std::optional<std::string> value = nextWord(words, i, word, found))
            found.format = textOf(*value);
    } else if (bool *flag = flagOf(name, found)) {
        *flag = true;
        if (joined)
            found.unexpectedValue = word.substr(0, assign);
    } else if (!found.unknown) {
        // A name of one letter is named with one dash, as a letter is.
        const QString text = textOf(word).mid(2).section(u'=', 0, 0);
        found.unknown = (text.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + text;
    }
}

// Letters after one dash, joined or not: "-r", "-rw", "-rwo liste.csv",
// "-oliste.csv", "-fcsv", "-f=csv".
void readShortOptions(const std::vector<std::string> &words, std::size_t &i, Found &found)
{
    const std::string &word = words[i];
    for (std::size_t at = 1; at < word.size(); ++at) {
        const char letter = word[at];
        if (letter == 'o' || letter == 'f') {
            // The rest of the word is the value, after an "=" for -f only:
            // "-o=x" names the file "=x".
            const bool rest = at + 1 < word.size();
            const std::string option{'-', letter};
            if (letter == 'o')
                found.output = rest ? std::optional(word.substr(at + 1)) : nextWord(words, i, option, found);
            else if (rest)
                found.format = textOf(word).mid(qsizetype(at + 1 + (word[at + 1] == '=' ? 1 : 0)));
            else if (const std::optional<std::string> value = nextWord(words, i, option, found))
                found.format = textOf(*value);
            return;
        }
        if (bool *flag = flagOf(letter, found)) {
            *flag = true;
            // "-r=1": a value for an option that takes none.
            if (at + 1 < word.size() && word[at + 1] == '=') {
                found.unexpectedValue = std::string{'-', letter};
                return;
            }
            continue;
        }
        // Only known letters come before: the letter is one UTF-16 unit of
        // the word's text at the same place.
        if (!found.unknown)
            found.unknown = QStringLiteral("-") + textOf(word).mid(qsizetype(at), 1);
        if (letter == '=')
            return; // what follows is no option, and takes no word
    }
}

ListeArguments wrongCall(const QString &problem)
{
    ListeArguments arguments;
    arguments.action = ListeArguments::Action::usage;
    arguments.problem = problem.toStdString();
    return arguments;
}

// A wrong option first, then a missing value, a value where none belongs,
// then help, version, and what is
// wrong with the folder, the list file and the format, in that order.
ListeArguments decide(const Found &found)
{
    ListeArguments arguments;
    if (found.misspelt || found.unknown)
        return wrongCall(
                QStringLiteral("unbekannte Option '%1'").arg(found.misspelt ? *found.misspelt : *found.unknown));
    if (found.missingValue) {
        const bool format = *found.missingValue == "-f" || *found.missingValue == "--format";
        return wrongCall(QString::fromUtf8(format ? FormatMissing : OutputMissing));
    }
    if (found.unexpectedValue)
        return wrongCall(QStringLiteral("unerwarteter Wert nach '%1'").arg(textOf(*found.unexpectedValue)));
    if (found.help) {
        arguments.action = ListeArguments::Action::help;
        return arguments;
    }
    if (found.version) {
        arguments.action = ListeArguments::Action::version;
        return arguments;
    }
    if (found.folders.size() > 1)
        return wrongCall(QStringLiteral("nur ein ORDNER ist erlaubt"));
    if (found.output && found.output->empty())
        return wrongCall(QString::fromUtf8(OutputMissing));
    if (found.format) {
        const QString name = found.format->toLower();
        if (name != QLatin1String("csv") && name != QLatin1String("liste"))
            return wrongCall(QStringLiteral("unbekanntes FORMAT '%1': liste oder csv").arg(*found.format));
        arguments.format = name == QLatin1String("csv") ? ListFormat::csv : ListFormat::fixedWidth;
    }
    if (!found.folders.empty())
        arguments.folder = found.folders.front();
    if (found.output)
        arguments.output = *found.output;
    arguments.recursive = found.recursive;
    arguments.goOn = found.goOn;
    return arguments;
}

} // namespace

ListeArguments readListeArguments(const std::vector<std::string> &words)
{
    // No words at all, not even the program's name: the command line could
    // not be read.
    if (words.empty())
        return wrongCall(QString::fromUtf8(OutputMissing));
    Found found;
    bool optionsEnded = false;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string &word = words[i];
        if (optionsEnded || word.size() < 2 || word.front() != '-')
            found.folders.push_back(word);
        else if (word == "--")
            optionsEnded = true;
        else if (word.starts_with("--"))
            readLongOption(words, i, found);
        else
            readShortOptions(words, i, found);
    }
    return decide(found);
}

} // namespace talvino
