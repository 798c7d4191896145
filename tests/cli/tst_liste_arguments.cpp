// talvino-liste's command line, read without starting the program: the
// words in, what they ask or the German words for what is wrong out.

#include "cli/liste_arguments.h"

#include <QTest>

namespace {

// What the words ask, in one line: "list FOLDER > OUTPUT" with " csv",
// " -r", " -w", " -p immer" and " -p nie" as set, "help", "version", or
// "wrong: PROBLEM".
QByteArray asked(const talvino::ListeArguments &arguments)
{
    using Action = talvino::ListeArguments::Action;
    // Only list goes on past the switch; the other actions are compared without folder, output or
    // options.
    switch (arguments.action) {
    case Action::help: return "help";
    case Action::version: return "version";
    case Action::usage: return "wrong: " + QByteArray::fromStdString(arguments.problem);
    case Action::list: break;
    }
    // Folder and output are printed even when not given, so the defaults "." and "-" are checked
    // in each list row.
    QByteArray line =
            "list " + QByteArray::fromStdString(arguments.folder) + " > " + QByteArray::fromStdString(arguments.output);
    // From here on only what differs from the default adds a word, in a fixed order whatever the
    // order given: "-wr" still ends in " -r -w". A plain "list . > -" therefore also says that no
    // option was set.
    if (arguments.format == talvino::ListFormat::csv)
        line += " csv";
    if (arguments.recursive)
        line += " -r";
    if (arguments.goOn)
        line += " -w";
    if (arguments.progress == talvino::ProgressShown::always)
        line += " -p immer";
    if (arguments.progress == talvino::ProgressShown::never)
        line += " -p nie";
    return line;
}

} // namespace

// One table feeds read(); the line without a program name has a test of its own, as read() puts
// that name first.
class TestListeArguments : public QObject {
    Q_OBJECT
private slots:
    void read_data();
    void read();
    void noWordsAtAll();
};

void TestListeArguments::read_data()
{
    QTest::addColumn<QByteArrayList>("words");
    QTest::addColumn<QByteArray>("expected");
    // The typed parameters turn braces and literals into exactly the types of the two columns,
    // which a bare literal after << would not have.
    const auto row = [](const char *name, const QByteArrayList &words, const QByteArray &expected) {
        QTest::newRow(name) << words << expected;
    };
    const QByteArray outputMissing = "wrong: -o braucht den Namen der LISTENDATEI";
    const QByteArray formatMissing = "wrong: -f braucht ein FORMAT: liste oder csv";
    const QByteArray progressMissing = "wrong: -p braucht einen MODUS: immer, nie oder auto";

    row("nothing: the working directory", {}, "list . > -");
    row("a folder", {"musik"}, "list musik > -");
    row("a list file", {"-o", "liste.csv", "musik"}, "list musik > liste.csv");
    row("--output", {"--output", "liste.csv"}, "list . > liste.csv");
    row("--output=", {"--output=liste.csv"}, "list . > liste.csv");
    row("-o joined", {"-oliste.csv"}, "list . > liste.csv");
    // After a joined -o everything is the name, the = too. With -f and -p below, a leading = is
    // dropped instead.
    row("-o joined keeps an =", {"-o=liste.csv"}, "list . > =liste.csv");
    row("-o - is standard output", {"-o", "-"}, "list . > -");
    row("the last -o counts", {"-o", "a.csv", "-o", "b.csv"}, "list . > b.csv");
    // The word after -o is its value whatever it looks like, so this asks for no help.
    row("a list file that looks like an option", {"-o", "--help"}, "list . > --help");
    row("-f csv", {"-f", "csv"}, "list . > - csv");
    row("-f joined", {"-fcsv"}, "list . > - csv");
    row("-f=", {"-f=csv"}, "list . > - csv");
    row("--format=, any letter case", {"--format=CSV"}, "list . > - csv");
    row("--format liste", {"--format", "Liste"}, "list . > -");
    row("the last -f counts", {"-f", "csv", "-f", "liste"}, "list . > -");
    row("-p immer", {"-p", "immer"}, "list . > - -p immer");
    row("-p joined", {"-pnie"}, "list . > - -p nie");
    row("-p=", {"-p=immer"}, "list . > - -p immer");
    row("--fortschritt=, any letter case", {"--fortschritt=NIE"}, "list . > - -p nie");
    row("--fortschritt auto", {"--fortschritt", "Auto"}, "list . > -");
    row("the last -p counts", {"-p", "nie", "--fortschritt=auto"}, "list . > -");
    // r and w take no value, so reading goes on to p, which takes the rest of the word, "immer".
    row("-p joined after letters", {"-rwpimmer", "musik"}, "list musik > - -r -w -p immer");
    row("-r -w", {"-r", "-w"}, "list . > - -r -w");
    row("long names", {"--rekursiv", "--weiter"}, "list . > - -r -w");
    row("letters joined", {"-wr"}, "list . > - -r -w");
    // Here o is the last letter, so its value is the next word and "musik" remains as the folder.
    row("letters joined with -o", {"-rwo", "liste.csv", "musik"}, "list musik > liste.csv -r -w");
    row("options after the folder", {"musik", "-r"}, "list musik > - -r");
    row("- is a folder", {"-"}, "list - > -");
    row("after -- every word is the folder", {"--", "-o"}, "list -o > -");
    // The first -- ends the options; the second is then a word like any other.
    row("-- once more", {"--", "--"}, "list -- > -");
    // Qt programs know this word as an option of Qt's own. After -- it must arrive whole as the
    // folder; without -- it is read as joined letters and fails at the q, as a row below shows.
    row("an option of Qt's after --", {"--", "-qmljsdebugger=port:1"}, "list -qmljsdebugger=port:1 > -");
    // Latin-1 "älter" and "über.csv".
    row("names that are not UTF-8 keep their bytes", {"-o", "\374ber.csv", "\344lter"}, "list \344lter > \374ber.csv");

    row("--help", {"--help"}, "help");
    row("-h", {"-h"}, "help");
    row("--help-all", {"--help-all"}, "help");
    row("help before version", {"--version", "-h"}, "help");
    row("help in joined letters", {"-rh"}, "help");
    // Help wins over mistakes that would each be an error alone, even when it is the last word.
    row("help before two folders and a format not known", {"a", "b", "-f", "xml", "--help"}, "help");
#ifdef _WIN32
    row("-? on Windows", {"-?"}, "help");
#else
    row("-?", {"-?"}, "wrong: unbekannte Option '-?'");
#endif
    row("--version", {"--version"}, "version");
    row("-v", {"-v"}, "version");

    row("an unknown letter", {"-x"}, "wrong: unbekannte Option '-x'");
    // Only the letter at fault is named, not the whole word: r is known, x is not.
    row("an unknown letter joined", {"-rx"}, "wrong: unbekannte Option '-x'");
    row("an unknown word", {"--ordner"}, "wrong: unbekannte Option '--ordner'");
    row("an unknown word with a value", {"--ordner=musik"}, "wrong: unbekannte Option '--ordner'");
    row("an unknown word with letters beyond ASCII", {"--größe"}, "wrong: unbekannte Option '--größe'");
    // Shown as U+FFFD, as every message is UTF-8.
    row("a letter that is no UTF-8", {"-\xFF"}, "wrong: unbekannte Option '-\xEF\xBF\xBD'");
    // A letter of more than one byte is named whole, and is one letter.
    row("an unknown letter beyond ASCII", {"-r\u00E4"}, "wrong: unbekannte Option '-\u00E4'");
    // This letter takes two UTF-16 units and four UTF-8 bytes, so cutting by either would name
    // half of it.
    row("an unknown letter beyond 16 bits", {"-\U0001F3B5"}, "wrong: unbekannte Option '-\U0001F3B5'");
    // A name of one letter is shown with one dash though two were typed, and without its value.
    // The known letters below, as in --o, keep both dashes.
    row("an unknown word of one letter beyond ASCII", {"--\u00E4=1"}, "wrong: unbekannte Option '-\u00E4'");
    // Each byte that starts no sequence is one U+FFFD; the next is read afresh.
    row("an unknown word that is no UTF-8", {"--\xC3x\xFF"}, "wrong: unbekannte Option '--\xEF\xBF\xBDx\xEF\xBF\xBD'");
    row("two dashes and a letter cut off", {"--\xC3"}, "wrong: unbekannte Option '--\xEF\xBF\xBD'");
    row("the first unknown is named", {"-x", "--ordner"}, "wrong: unbekannte Option '-x'");
    row("an option of Qt's", {"-qmljsdebugger=port:1"}, "wrong: unbekannte Option '-q'");
    row("--o", {"--o", "x"}, "wrong: unbekannte Option '--o'");
    row("--o=", {"--o=x"}, "wrong: unbekannte Option '--o'");
    row("--r", {"--r"}, "wrong: unbekannte Option '--r'");
    // From here some rows hold two mistakes and fix which one is reported. A known letter after
    // two dashes comes before an unknown option, even one that stands earlier in the line.
    row("--o before any other mistake", {"-x", "--o"}, "wrong: unbekannte Option '--o'");
    row("two folders", {"a", "b"}, "wrong: nur ein ORDNER ist erlaubt");
    row("-o without a name", {"-o"}, outputMissing);
    row("--output without a name", {"--output"}, outputMissing);
    row("joined -o without a name", {"-ro"}, outputMissing);
    row("joined -f without a format", {"-rf"}, formatMissing);
    // The first -o has its value, so the message must be about the f that ends the last word.
    row("joined -f without a format after -o", {"-rwo", "liste.csv", "-wf"}, formatMissing);
    row("-o with an empty name", {"-o", ""}, outputMissing);
    row("--output= with an empty name", {"--output="}, outputMissing);
    row("-f without a name", {"-f"}, formatMissing);
    row("--format without a name", {"--format"}, formatMissing);
    row("-f without a name after -o", {"-o", "liste.csv", "-f"}, formatMissing);
    // An unknown option is reported before a missing value.
    row("an unknown option before a missing value", {"-x", "-o"}, "wrong: unbekannte Option '-x'");
    row("a value for --rekursiv", {"--rekursiv=1"}, "wrong: unerwarteter Wert nach '--rekursiv'");
    row("a value for -w", {"-w=ja"}, "wrong: unerwarteter Wert nach '-w'");
    row("a value for a joined letter", {"-rw=ja", "musik"}, "wrong: unerwarteter Wert nach '-w'");
    // A missing value comes before an unexpected one, although -r=1 is read first.
    row("a missing value before a value where none belongs", {"-r=1", "-o"}, outputMissing);
    row("a format not known", {"-f", "xml"}, "wrong: unbekanntes FORMAT 'xml': liste oder csv");
    // An empty format is an unknown format, and an empty mode below an unknown mode, whereas an
    // empty list file counts as a missing name.
    row("an empty format", {"--format="}, "wrong: unbekanntes FORMAT '': liste oder csv");
    row("a format that is no UTF-8", {"-fc\xE4sv"}, "wrong: unbekanntes FORMAT 'c\xEF\xBF\xBDsv': liste oder csv");
    // Letter case as far as ASCII goes: a dotted capital I is no "i".
    row("a format in a case beyond ASCII", {"-f", "L\u0130STE"},
        "wrong: unbekanntes FORMAT 'L\u0130STE': liste oder csv");
    row("an empty list file before a format not known", {"-o", "", "-f", "xml"}, outputMissing);
    row("-p without a mode", {"-p"}, progressMissing);
    row("--fortschritt without a mode", {"--fortschritt"}, progressMissing);
    row("joined -p without a mode", {"-rp"}, progressMissing);
    row("a mode not known", {"-p", "ja"}, "wrong: unbekannter MODUS 'ja': immer, nie oder auto");
    row("an empty mode", {"--fortschritt="}, "wrong: unbekannter MODUS '': immer, nie oder auto");
    // The format is judged before the mode, whatever their order on the line.
    row("a format not known before a mode not known", {"-p", "ja", "-f", "xml"},
        "wrong: unbekanntes FORMAT 'xml': liste oder csv");
}

void TestListeArguments::read()
{
    QFETCH(QByteArrayList, words);
    QFETCH(QByteArray, expected);
    // The program's name takes the first place, as in argv; the row's words follow it.
    std::vector<std::string> line{"talvino-liste"};
    // The bytes are copied unchanged, so the words that are not UTF-8 reach the reader as written
    // in the table.
    for (const QByteArray &word : words)
        line.push_back(word.toStdString());
    QCOMPARE(asked(talvino::readListeArguments(line)), expected);
}

// An empty line must be a usage error, not the listing of "." that the program's name alone asks
// for.
void TestListeArguments::noWordsAtAll()
{
    // Not even the program's name: the command line could not be read.
    QCOMPARE(asked(talvino::readListeArguments({})), "wrong: -o braucht den Namen der LISTENDATEI");
}

// Needs no display. The words tested come from the table, not from this program's own command
// line.
QTEST_GUILESS_MAIN(TestListeArguments)
#include "tst_liste_arguments.moc"
