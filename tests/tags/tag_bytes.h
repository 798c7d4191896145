#pragma once

// MP3 files made byte by byte for the tag tests, the fuzz seeds and the
// benchmark: version 2 frames and tags of each version, version 1 and APE
// tags, MPEG audio frames of a known length.

#include <QByteArray>
#include <QList>

#include <cstdint>
#include <initializer_list>

namespace tagbytes {

inline QByteArray chars(std::initializer_list<char> list)
{
    return QByteArray(list.begin(), qsizetype(list.size()));
}

inline QByteArray bigEndian(std::uint32_t value, int bytes)
{
    QByteArray out;
    for (int i = bytes - 1; i >= 0; --i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

inline QByteArray synchsafe(std::uint32_t value)
{
    return chars(
            {char((value >> 21) & 0x7F), char((value >> 14) & 0x7F), char((value >> 7) & 0x7F), char(value & 0x7F)});
}

inline QByteArray littleEndian(std::uint32_t value, int bytes)
{
    QByteArray out;
    for (int i = 0; i < bytes; ++i)
        out += char((value >> (8 * i)) & 0xFF);
    return out;
}

// Text frame payloads: the encoding byte, then the text.
inline QByteArray latin1Text(const QByteArray &bytes)
{
    return '\0' + bytes;
}
inline QByteArray utf8Text(const QByteArray &utf8)
{
    return '\3' + utf8;
}
// UTF-16 with a byte order mark, little or big endian.
inline QByteArray utf16Text(const QString &text, bool bigEndianOrder = false)
{
    QByteArray out("\1");
    out += bigEndianOrder ? QByteArray("\xFE\xFF", 2) : QByteArray("\xFF\xFE", 2);
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        out += bigEndianOrder ? chars({char(u >> 8), char(u & 0xFF)}) : chars({char(u & 0xFF), char(u >> 8)});
    }
    return out;
}

// A comment payload: encoding (Latin-1), language, description, text.
inline QByteArray commentText(const QByteArray &description, const QByteArray &text)
{
    return QByteArray("\0deu", 4) + description + '\0' + text;
}

// One frame of each version: identifier, size, flags, payload.
inline QByteArray frame22(const QByteArray &id, const QByteArray &payload)
{
    return id + bigEndian(std::uint32_t(payload.size()), 3) + payload;
}
inline QByteArray frame23(const QByteArray &id, const QByteArray &payload, std::uint32_t size = 0)
{
    return id + bigEndian(size ? size : std::uint32_t(payload.size()), 4) + QByteArray(2, '\0') + payload;
}
inline QByteArray frame24(const QByteArray &id, const QByteArray &payload, std::uint32_t size = 0)
{
    return id + synchsafe(size ? size : std::uint32_t(payload.size())) + QByteArray(2, '\0') + payload;
}

// A version 2 tag: header (version 2, 3 or 4, flags), the body, then
// padding NULs; size, where given, is what the header claims.
inline QByteArray tag(int version, int flags, const QByteArray &body, int padding = 0, std::int64_t size = -1)
{
    const std::uint32_t claimed = std::uint32_t(size >= 0 ? size : body.size() + padding);
    return QByteArray("ID3") + char(version) + '\0' + char(flags) + synchsafe(claimed) + body
           + QByteArray(padding, '\0');
}

// Unsynchronisation: a 0x00 after every 0xFF that a 0x00 or a byte of 0xE0
// or more follows, and after a last 0xFF.
inline QByteArray unsynchronised(const QByteArray &bytes)
{
    QByteArray out;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        out += bytes[i];
        if (uchar(bytes[i]) == 0xFF && (i + 1 == bytes.size() || uchar(bytes[i + 1]) >= 0xE0 || bytes[i + 1] == 0))
            out += '\0';
    }
    return out;
}

// A version 1 tag; track 0 makes it 1.0 (a 30-byte comment).
inline QByteArray version1(const QByteArray &title, const QByteArray &artist, const QByteArray &album,
                           const QByteArray &year, const QByteArray &comment, int track, int genre)
{
    const auto field = [](const QByteArray &v, int width) {
        return v.left(width) + QByteArray(width - qMin(width, int(v.size())), '\0');
    };
    QByteArray block = "TAG" + field(title, 30) + field(artist, 30) + field(album, 30) + field(year, 4);
    if (track > 0)
        block += field(comment, 28) + '\0' + char(track);
    else
        block += field(comment, 30);
    return block + char(genre);
}

// An APE version 2 tag with a header and a footer; items as key, value.
inline QByteArray ape(const QList<std::pair<QByteArray, QByteArray>> &items)
{
    QByteArray body;
    for (const auto &[key, value] : items)
        body += littleEndian(std::uint32_t(value.size()), 4) + littleEndian(0, 4) + key + '\0' + value;
    const auto block = [&](bool header) {
        const std::uint32_t flags = 0x80000000u | (header ? 0x20000000u : 0u);
        return QByteArray("APETAGEX") + littleEndian(2000, 4) + littleEndian(std::uint32_t(body.size() + 32), 4)
               + littleEndian(std::uint32_t(items.size()), 4) + littleEndian(flags, 4) + QByteArray(8, '\0');
    };
    return block(true) + body + block(false);
}

// MPEG-1 Layer III at 48 kHz, 128 kbit/s, stereo: 384-byte frames of 24 ms.
inline constexpr int FrameBytes = 384;
inline QByteArray mpegFrame()
{
    QByteArray frame("\xFF\xFB\x94\x00", 4);
    frame += QByteArray(FrameBytes - 4, '\x55');
    return frame;
}

// frames frames of constant bit rate: frames * 24 ms.
inline QByteArray cbrAudio(int frames)
{
    return mpegFrame().repeated(frames);
}

// A first frame that holds a Xing header (frames, bytes), then a few plain
// frames: the stream then lasts frames * 24 ms at bytes * 8 / length.
inline QByteArray xingAudio(std::uint32_t frames, std::uint32_t bytes)
{
    QByteArray first = mpegFrame();
    const QByteArray xing = "Xing" + bigEndian(3, 4) + bigEndian(frames, 4) + bigEndian(bytes, 4);
    first.replace(36, xing.size(), xing);
    return first + cbrAudio(3);
}

} // namespace tagbytes
