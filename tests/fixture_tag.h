#pragma once

// Tag fixtures that need no system calls: the ID3v1 block of a tag, the list
// line it gives, audio-like bytes before it.

#include <QByteArray>
#include <QList>

namespace fixtures {

// One field of exactly width bytes: value, then pad bytes.
inline QByteArray field(const QByteArray &value, int width, char pad)
{
    QByteArray f = value.left(width);
    f.append(QByteArray(width - f.size(), pad));
    return f;
}

struct Tag {
    QByteArray titel, interpret, album, jahr, kommentar;
    char pad = '\0';
    char genre = 12;

    QByteArray block() const
    {
        return "TAG" + field(titel, 30, pad) + field(interpret, 30, pad) + field(album, 30, pad) + field(jahr, 4, pad)
               + field(kommentar, 30, pad) + QByteArray(1, genre);
    }
    // The 128-byte list line the export writes for this tag.
    QByteArray line() const
    {
        return field(titel, 30, pad) + ';' + field(interpret, 30, pad) + ';' + field(album, 30, pad) + ';'
               + field(jahr, 4, pad) + ';' + field(kommentar, 30, pad);
    }
};

// The first line of every list, before the files' lines.
inline const QByteArray headerLine = "Titel;Interpret;Album;Jahr;Kommentar\r\n";

// A whole list: the header line, then the line of each tag in this order.
inline QByteArray listText(const QList<Tag> &tags)
{
    QByteArray text = headerLine;
    for (const Tag &tag : tags)
        text += tag.line() + "\r\n";
    return text;
}

// Audio-like bytes before the tag, so that the file is longer than the block.
inline QByteArray audio(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 37 + 11) & 0xFF);
    return bytes;
}

} // namespace fixtures
