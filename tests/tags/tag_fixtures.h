#pragma once

// Whole MP3 files of each kind of tag, made byte by byte: read by the tag
// tests and, through the CSV, by the list's and the programs' tests.

#include "tags/tag_bytes.h"

#include <QString>

namespace tagfixtures {

using namespace tagbytes;

// Latin-1 bytes of a string literal with embedded NULs.
template <std::size_t N>
QByteArray bytes(const char (&text)[N])
{
    return QByteArray(text, N - 1);
}

inline QByteArray version22()
{
    return tag(2, 0,
               frame22("TT2", latin1Text("Zwei Zwei")) + frame22("TP1", latin1Text("K\xFCnstler"))
                       + frame22("TAL", latin1Text("Alt")) + frame22("TP2", latin1Text("Diverse"))
                       + frame22("TYE", latin1Text("1998")) + frame22("TRK", latin1Text("3/12"))
                       + frame22("TPA", latin1Text("1/2")) + frame22("TCO", latin1Text("(17)"))
                       + frame22("COM", commentText("", "kurz")),
               64)
           + cbrAudio(1000);
}

inline QByteArray version23Utf16()
{
    return tag(3, 0,
               frame23("TIT2", utf16Text(QString::fromUtf8("Grüße 日本 🎵")))
                       + frame23("TPE1", utf16Text(QString::fromUtf8("Ärzte"), true))
                       + frame23("TALB", utf16Text("Album")) + frame23("TYER", latin1Text("1999"))
                       + frame23("TRCK", latin1Text("07")) + frame23("TCON", latin1Text("Synthwave"))
                       + frame23("COMM", '\1' + QByteArray("eng") + utf16Text("").mid(1) + QByteArray(2, '\0')
                                                 + utf16Text(QString::fromUtf8("Größe")).mid(1)),
               256)
           + cbrAudio(500);
}

// ISO-8859-1 frames holding 0x80-0x9F, read as Windows-1252; 0xFF followed
// by 0xE0 is unsynchronised.
inline QByteArray version23Unsynchronised()
{
    return tag(3, 0x80,
               unsynchronised(frame23("TIT2", latin1Text("Caf\xE9 \xFF\xE0\xFF"))
                              + frame23("TALB", latin1Text("Preis 5\x80 \x84Gut\x93"))
                              + frame23("TPE1", latin1Text("\xFF\xFF"))),
               16)
           + cbrAudio(100);
}

inline QByteArray version24Utf8()
{
    // Extended header: its size (6, itself included), one flag byte.
    const QByteArray extended = synchsafe(6) + QByteArray("\1\0", 2);
    const QByteArray picture = QByteArray("\0image/jpeg\0\3Vorne\0", 19) + QByteArray(5000, '\xD8');
    return tag(4, 0x40,
               extended + frame24("TIT2", utf8Text(bytes("Erster\0Zweiter"))) + frame24("APIC", picture)
                       + frame24("TPE1", utf8Text("Band 🎸")) + frame24("TDRC", utf8Text("2004-05-01"))
                       + frame24("TRCK", utf8Text("5/10")) + frame24("TPOS", utf8Text("2"))
                       + frame24("TPE2", utf8Text("Sampler")) + frame24("TCON", utf8Text(bytes("17\0Synthwave"))),
               100)
           + xingAudio(10000, 4800000);
}

// Each field from the first tag that holds it.
inline QByteArray version2And1()
{
    return tag(3, 0, frame23("TIT2", latin1Text("Langer Titel aus Version zwei")) + frame23("TRCK", latin1Text("4")),
               32)
           + cbrAudio(10) + version1("Kurz", "Interpret 1", "Album 1", "2001", "Kommentar 1", 9, 17);
}

// Windows-1252; what follows a NUL is another tagger's junk.
inline QByteArray version1Only()
{
    return cbrAudio(50)
           + version1("Gr\xFC\xDF\x65 \x80 \x84Hallo\x93", bytes("Hello\0d Long Title"), "Album  ", "1987", "Ende", 0,
                      255);
}

inline QByteArray noTag()
{
    return cbrAudio(1000);
}

// The second frame claims more than the tag holds: the first is read.
inline QByteArray damagedVersion2OverVersion1()
{
    return tag(3, 0,
               frame23("TIT2", latin1Text("Erster")) + frame23("TPE1", latin1Text("weg"), 5000) + QByteArray(20, 'x'))
           + cbrAudio(10) + version1("V1 Titel", "V1 Interpret", "", "", "", 0, 12);
}

// A comment with a description before the one without.
inline QByteArray commentWithoutDescription()
{
    return tag(3, 0,
               frame23("COMM", commentText("iTunNORM", " 0000 0000")) + frame23("COMM", commentText("", "Sch\xF6n")),
               10)
           + cbrAudio(10);
}

} // namespace tagfixtures
