#pragma once

// The CSV of files of every kind of tag: each file's name, bytes and the
// row the CSV gives it, for the list's tests and both programs' (Linux and
// Windows), so that all of them hold the CSV to the same rows.

#include "tags/tag_fixtures.h"

#include <QFile>
#include <QList>

namespace csvfixtures {

struct File {
    const char *what; // the test row's name
    QString name; // the file's name; the names sort as the list is
    QByteArray content;
    QByteArray row; // without its CR LF
};

inline const QByteArray head = "\xEF\xBB\xBF"
                               "Datei;Titel;Interpret;Album;Jahr;Kommentar;Titelnummer;Genre;Albuminterpret;CD;"
                               "Dauer;Bitrate;Tag;Hinweis\r\n";

inline QList<File> files()
{
    using namespace tagfixtures;
    // What a cell must quote or guard, in a title far beyond version 1's
    // 30 bytes and the few hundred a version 1 row can take at most.
    const QByteArray longTitle = "Sag \"Hallo\"; jetzt " + QByteArray("\xC3\xA4").repeated(400);
    const QByteArray cells = tag(4, 0,
                                 frame24("TIT2", utf8Text(longTitle)) + frame24("TPE1", utf8Text("=1+1"))
                                         + frame24("TALB", utf8Text("-")) + frame24("TPE2", utf8Text("@Gruppe")),
                                 8)
                             + cbrAudio(2500);
    return {
            {"version 2.2", "01 zwei-zwei.mp3", version22(),
             "01 zwei-zwei.mp3;Zwei Zwei;Künstler;Alt;1998;kurz;3;Rock;Diverse;1;0:00:24;128;ID3v2.2;"},
            {"version 2.3 UTF-16", "02 utf-16.mp3", version23Utf16(),
             "02 utf-16.mp3;Grüße 日本 🎵;Ärzte;Album;1999;Größe;7;Synthwave;;;0:00:12;128;ID3v2.3;"},
            {"version 2.3 unsynchronised", "03 unsynchronisiert.mp3", version23Unsynchronised(),
             "03 unsynchronisiert.mp3;Café ÿàÿ;ÿÿ;Preis 5€ „Gut“;;;;;;;0:00:02;128;ID3v2.3;"},
            {"version 2.4 UTF-8, extended header, picture", "04 utf-8.mp3", version24Utf8(),
             "04 utf-8.mp3;Erster / Zweiter;Band 🎸;;2004;;5;Rock / Synthwave;Sampler;2;0:04:00;160;ID3v2.4;"},
            {"version 2 and 1 merged", "05 beide.mp3", version2And1(),
             "05 beide.mp3;Langer Titel aus Version zwei;Interpret 1;Album 1;2001;Kommentar 1;4;Rock;;;0:00:00;128;"
             "ID3v2.3, ID3v1.1;"},
            {"version 1 only, Windows-1252", "06 nur v1.mp3", version1Only(),
             "06 nur v1.mp3;Grüße € „Hallo“;Hello;Album;1987;Ende;;;;;0:00:01;128;ID3v1;"},
            {"no tag", "07 ohne.mp3", noTag(), "07 ohne.mp3;;;;;;;;;;0:00:24;128;;kein Tag"},
            {"damaged version 2 over version 1", "08 beschädigt.mp3", damagedVersion2OverVersion1(),
             "08 beschädigt.mp3;Erster;V1 Interpret;;;;;Other;;;0:00:00;128;ID3v2.3, ID3v1;ID3v2.3-Tag beschädigt"},
            {"comment with a description before one without", "09 kommentar.mp3", commentWithoutDescription(),
             "09 kommentar.mp3;;;;;Schön;;;;;0:00:00;128;ID3v2.3;"},
            {"quotes, formulas and a long title", "10 zellen.mp3", cells,
             "10 zellen.mp3;\"Sag \"\"Hallo\"\"; jetzt " + QByteArray("\xC3\xA4").repeated(400)
                     + "\";'=1+1;'-;;;;;'@Gruppe;;0:01:00;128;ID3v2.4;"},
    };
}

// The CSV of a folder that holds every file above.
inline QByteArray csvOfAll()
{
    QByteArray csv = head;
    for (const File &file : files())
        csv += file.row + "\r\n";
    return csv;
}

// Writes every file above into folder.
inline bool writeAll(const QString &folder)
{
    for (const File &file : files()) {
        QFile out(folder + u'/' + file.name);
        if (!out.open(QIODevice::WriteOnly) || out.write(file.content) != file.content.size())
            return false;
    }
    return true;
}

} // namespace csvfixtures
