// One pass over the words notes each option as it is met (Found); decide()
// then says what they ask. Folder and list file stay the bytes given; what a
// message quotes is read as UTF-8 text.

#include "cli/liste_arguments.h"

#include "common/ascii_case.h"
#include "common/utf8.h"

#include <algorithm>
#include <optional>
#include <string_view>

namespace talvino {

namespace {

const char OutputMissing[] = "-o braucht den Namen der LISTENDATEI";
const char FormatMissing[] = "-f braucht ein FORMAT: liste oder csv";
const char ProgressMissing[] = "-p braucht einen MODUS: immer, nie oder auto";

// What the words give, before it is decided what they ask.
struct Found {
    // The first "--" with one letter ("--o", "--o=x"): never the letter's
    // option, as in getopt; said before any other mistake.
    std::optional<std::string> misspelt;
    // The first option not known, as it is named.
    std::optional<std::string> unknown;
    // The last option that lacks its value ("-o", "--format", the "f" of
    // "-rf", named "-f"): "-f" and "--format" lack a FORMAT, "-p" and
    // "--fortschritt" a MODUS, "-o" and "--output" the name of the
    // LISTENDATEI.
    std::optional<std::string> missingValue;
    // The last option given a value it takes none of ("--rekursiv=1",
    // "-r=1"), as written before the "=".
    std::optional<std::string> unexpectedValue;
    // The bytes of the list file, of the format and of the progress mode.
    std::optional<std::string> output;
    std::optional<std::string> format;
    std::optional<std::string> progress;
    bool help = false;
    bool version = false;
    bool recursive = false;
    bool goOn = false;
    std::vector<std::string> folders;
};

// The letter that starts at bytes[i]: a well-formed sequence, else the one
// byte, which a message shows as U+FFFD.
std::string_view letterAt(std::string_view bytes, std::size_t i)
{
    return bytes.substr(i, std::max<std::size_t>(utf8SequenceAt(bytes, i).length, 1));
}

// Messages are UTF-8: each byte that starts no well-formed sequence shows as
// U+FFFD, and what follows it is read afresh.
std::string textOf(std::string_view bytes)
{
    std::string text;
    text.reserve(bytes.size());
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t length = utf8SequenceAt(bytes, i).length;
        text += length == 0 ? std::string_view("\xEF\xBF\xBD") : bytes.substr(i, length);
        i += std::max<std::size_t>(length, 1);
    }
    return text;
}

// An option as a message names it: its dashes, then its name as text.
std::string optionNamed(std::string_view dashes, std::string_view name)
{
    std::string named(dashes);
    named += textOf(name);
    return named;
}

// The letters a message shows: a byte that starts none is one.
std::size_t letterCount(std::string_view bytes)
{
    std::size_t count = 0;
    for (std::size_t i = 0; i < bytes.size(); i += letterAt(bytes, i).size())
        ++count;
    return count;
}

// Case as far as ASCII goes: no other letter lowers to one of "liste",
// "csv", "immer", "nie" or "auto".
bool namesWord(std::string_view given, std::string_view name)
{
    return std::equal(given.begin(), given.end(), name.begin(), name.end(),
                      [](char letter, char wanted) { return asciiLower(letter) == wanted; });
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
        found.format = joined ? std::optional(word.substr(assign + 1)) : nextWord(words, i, word, found);
    } else if (name == "fortschritt") {
        found.progress = joined ? std::optional(word.substr(assign + 1)) : nextWord(words, i, word, found);
    } else if (bool *flag = flagOf(name, found)) {
        *flag = true;
        if (joined)
            found.unexpectedValue = word.substr(0, assign);
    } else if (!found.unknown) {
        // A name of one letter is named with one dash, as a letter is.
        found.unknown = optionNamed(letterCount(name) == 1 ? "-" : "--", name);
    }
}

// Letters after one dash, joined or not: "-r", "-rw", "-rwo liste.csv",
// "-oliste.csv", "-fcsv", "-f=csv", "-pnie", "-p=nie".
void readShortOptions(const std::vector<std::string> &words, std::size_t &i, Found &found)
{
    const std::string &word = words[i];
    for (std::size_t at = 1; at < word.size(); ++at) {
        const char letter = word[at];
        if (letter == 'o' || letter == 'f' || letter == 'p') {
            // The rest of the word is the value, after an "=" for -f and -p
            // only: "-o=x" names the file "=x".
            const bool rest = at + 1 < word.size();
            const std::string option{'-', letter};
            if (letter == 'o') {
                found.output = rest ? std::optional(word.substr(at + 1)) : nextWord(words, i, option, found);
                return;
            }
            std::optional<std::string> &value = letter == 'f' ? found.format : found.progress;
            value = rest ? std::optional(word.substr(at + 1 + (word[at + 1] == '=' ? 1 : 0)))
                         : nextWord(words, i, option, found);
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
        // The whole letter, also where it takes more than one byte.
        if (!found.unknown)
            found.unknown = optionNamed("-", letterAt(word, at));
        if (letter == '=')
            return; // what follows is no option, and takes no word
    }
}

ListeArguments wrongCall(std::string problem)
{
    ListeArguments arguments;
    arguments.action = ListeArguments::Action::usage;
    arguments.problem = std::move(problem);
    return arguments;
}

// A wrong option first, then a missing value, a value where none belongs,
// then help, version, and what is wrong with the folder, the list file, the
// format and the progress mode, in that order.
ListeArguments decide(const Found &found)
{
    ListeArguments arguments;
    if (found.misspelt || found.unknown)
        return wrongCall("unbekannte Option '" + (found.misspelt ? *found.misspelt : *found.unknown) + "'");
    if (found.missingValue) {
        const std::string &option = *found.missingValue;
        if (option == "-f" || option == "--format")
            return wrongCall(FormatMissing);
        return wrongCall(option == "-p" || option == "--fortschritt" ? ProgressMissing : OutputMissing);
    }
    if (found.unexpectedValue)
        return wrongCall("unerwarteter Wert nach '" + textOf(*found.unexpectedValue) + "'");
    if (found.help) {
        arguments.action = ListeArguments::Action::help;
        return arguments;
    }
    if (found.version) {
        arguments.action = ListeArguments::Action::version;
        return arguments;
    }
    if (found.folders.size() > 1)
        return wrongCall("nur ein ORDNER ist erlaubt");
    if (found.output && found.output->empty())
        return wrongCall(OutputMissing);
    if (found.format) {
        const bool csv = namesWord(*found.format, "csv");
        if (!csv && !namesWord(*found.format, "liste"))
            return wrongCall("unbekanntes FORMAT '" + textOf(*found.format) + "': liste oder csv");
        arguments.format = csv ? ListFormat::csv : ListFormat::fixedWidth;
    }
    if (found.progress) {
        if (namesWord(*found.progress, "immer"))
            arguments.progress = ProgressShown::always;
        else if (namesWord(*found.progress, "nie"))
            arguments.progress = ProgressShown::never;
        else if (!namesWord(*found.progress, "auto"))
            return wrongCall("unbekannter MODUS '" + textOf(*found.progress) + "': immer, nie oder auto");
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
        return wrongCall(OutputMissing);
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
