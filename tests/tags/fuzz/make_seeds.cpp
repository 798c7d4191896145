// Writes the fuzz target's seed corpus (tests/tags/fuzz/seeds) into the
// folder given: one small file of each kind of tag the tests build, over a
// few audio frames. Run by hand when the kinds change. The seeds named
// found-* are inputs the fuzzer found that TagLib misread, kept as they are.

#include "../tag_bytes.h"

#include <QDir>
#include <QFile>

using namespace tagbytes;

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const QDir dir(QString::fromLocal8Bit(argv[1]));
    const QByteArray audio = cbrAudio(3);
    const QByteArray title = frame23("TIT2", latin1Text("Titel"));
    const QByteArray v1 = version1("Titel", "Interpret", "Album", "2001", "Kommentar", 9, 17);
    const QList<std::pair<const char *, QByteArray>> seeds{
            {"v22", tag(2, 0, frame22("TT2", latin1Text("Zwei")) + frame22("TCO", latin1Text("(17)")), 8) + audio},
            {"v23-utf16",
             tag(3, 0, frame23("TIT2", utf16Text("Gr\u00FC\u00DFe")) + frame23("TRCK", latin1Text("3/12")), 8) + audio},
            {"v23-unsync", tag(3, 0x80, unsynchronised(frame23("TIT2", latin1Text("\xFF\xE0\xFF"))), 4) + audio},
            {"v24-extended-picture", tag(4, 0x40,
                                         synchsafe(6) + QByteArray("\1\0", 2) + frame24("TIT2", utf8Text("A"))
                                                 + frame24("APIC", QByteArray("\0x\0\3\0", 5) + QByteArray(64, 'p'))
                                                 + frame24("TDRC", utf8Text("2004-05-01")),
                                         8) + xingAudio(100, 48000)},
            {"v23-v11", tag(3, 0, title, 8) + audio + v1},
            {"v1", audio + version1("Gr\xFC\xDF\x65", "Hello\0d", "", "1987", "", 0, 255)},
            {"none", audio},
            {"damaged-v23-v1", tag(3, 0, title + frame23("TPE1", latin1Text("x"), 5000)) + audio + v1},
            {"comments",
             tag(3, 0, frame23("COMM", commentText("d", "1")) + frame23("COMM", commentText("", "2")), 4) + audio},
            {"ape-v1", audio + ape({{"Title", "T"}, {"Track", "2/3"}}) + v1},
            {"ape-at-end", audio + ape({{"Title", QByteArray(22, 'a')}})},
            {"compressed", tag(4, 0, frame24("TIT2", utf8Text("A")).replace(9, 1, "\x09") + title, 4) + audio},
    };
    for (const auto &[name, bytes] : seeds) {
        QFile file(dir.filePath(QString::fromLatin1(name) + ".mp3"));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return 1;
    }
    return 0;
}
