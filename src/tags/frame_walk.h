#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace talvino {

// The frames of a version 2 tag, walked the way TagLib walks them: from
// the first frame (after any extended header), each frame's header giving
// the next one's place, until padding (a NUL where a frame would start) or
// the end. The walk fails at a frame without a valid identifier or data, or
// one that runs past the end of the tag.
namespace framewalk {

// A frame as the walk finds it: where its header starts (counted from the
// end of the tag's 10-byte header), the header's size and the data's.
struct Frame {
    std::size_t position = 0;
    std::size_t headerSize = 0;
    std::size_t dataSize = 0;
    std::array<unsigned char, 10> header{};
};

// Whether a frame is one the list's fields come from (title, artists,
// album, comment, year, track, disc, genre) and is stored plainly, neither
// compressed nor encrypted.
bool isFieldFrame(const Frame &frame, unsigned version);

// Where the frames start: after the extended header, if the tag has one
// (TagLib reads its size as synchsafe, whatever the version). 0 where an
// extended header claims more than the tag holds.
template <class Bytes>
std::size_t firstFrame(Bytes &bytes, std::size_t size, unsigned version, unsigned flags);

// Walks the frames of the tag body, size bytes that bytes.read(offset,
// buffer, count) gives, calling onFrame(frame) for each; version and flags
// are the tag header's bytes 3 and 5 (a footer flag leaves the last 10
// bytes out, in any version, as in TagLib). True when the
// walk ends at padding or the end, false at a frame that does not fit.
template <class Bytes, class OnFrame>
bool walk(Bytes &bytes, std::size_t size, unsigned version, unsigned flags, OnFrame onFrame);

// Bytes held in memory, for walk.
struct MemoryBytes {
    const unsigned char *data;
    std::size_t size;
    std::size_t read(std::size_t offset, unsigned char *buffer, std::size_t count) const;
};

// Unsynchronisation, which version 2.3 and before apply to the whole tag:
// decode drops the 0x00 after each 0xFF, encode puts one after each 0xFF
// that a 0x00, a byte of 0xE0 or more, or the end follows.
std::vector<unsigned char> decodeUnsynchronised(const unsigned char *bytes, std::size_t size);
std::vector<unsigned char> encodeUnsynchronised(const unsigned char *bytes, std::size_t size);

} // namespace framewalk

// ---------------------------------------------------------------------------

namespace framewalk {

inline std::uint32_t bigEndian(const unsigned char *bytes, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

inline std::uint32_t synchsafe(const unsigned char *bytes)
{
    return (std::uint32_t(bytes[0] & 0x7F) << 21) | (std::uint32_t(bytes[1] & 0x7F) << 14)
           | (std::uint32_t(bytes[2] & 0x7F) << 7) | std::uint32_t(bytes[3] & 0x7F);
}

inline bool validIdentifier(const unsigned char *id, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if ((id[i] < 'A' || id[i] > 'Z') && (id[i] < '0' || id[i] > '9'))
            return false;
    return true;
}

// The version whose frame layout a tag's frames have, as TagLib reads
// them: 2.2's for anything below 3, 2.4's for anything above 4.
inline unsigned frameVersion(unsigned version)
{
    return version < 3 ? 2 : version > 4 ? 4 : version;
}

template <class Bytes>
std::size_t firstFrame(Bytes &bytes, std::size_t size, unsigned, unsigned flags)
{
    if ((flags & 0x40) == 0 || size < 4)
        return 0;
    unsigned char length[4];
    if (bytes.read(0, length, 4) < 4)
        return 0;
    const std::uint32_t extended = synchsafe(length);
    return extended <= size ? extended : 0;
}

template <class Bytes, class OnFrame>
bool walk(Bytes &bytes, std::size_t size, unsigned tagVersion, unsigned flags, OnFrame onFrame)
{
    const unsigned version = frameVersion(tagVersion);
    const std::size_t headerSize = version < 3 ? 6 : 10;
    std::size_t end = size;
    if ((flags & 0x10) != 0 && end >= 10)
        end -= 10;
    // version 2.4 counts in synchsafe numbers, except where iTunes wrote
    // plain ones and only the plain size leads to another frame.
    const auto identifierAt = [&](std::uint64_t offset) {
        unsigned char id[4];
        return offset + 4 <= end && bytes.read(std::size_t(offset), id, 4) == 4 && validIdentifier(id, 4);
    };
    Frame frame;
    frame.headerSize = headerSize;
    for (std::size_t position = firstFrame(bytes, size, version, flags); position + headerSize < end;) {
        if (bytes.read(position, frame.header.data(), headerSize) < headerSize)
            return false;
        if (frame.header[0] == 0)
            return true;
        // iTunes writes version 2.2 identifiers into version 2.3 tags.
        const std::size_t checked = version < 3 || (version == 3 && frame.header[3] == 0) ? 3 : 4;
        if (!validIdentifier(frame.header.data(), checked))
            return false;
        std::uint32_t length = 0;
        if (version < 3) {
            length = bigEndian(frame.header.data() + 3, 3);
        } else if (version == 3) {
            length = bigEndian(frame.header.data() + 4, 4);
        } else {
            length = synchsafe(frame.header.data() + 4);
            if (length > 127 && !identifierAt(std::uint64_t(position) + length + 10)) {
                const std::uint32_t plain = bigEndian(frame.header.data() + 4, 4);
                if (identifierAt(std::uint64_t(position) + plain + 10))
                    length = plain;
            }
        }
        const bool dataLength = version == 4 && (frame.header[9] & 0x01) != 0;
        if (length <= (dataLength ? 4u : 0u) || headerSize + length > end - position)
            return false;
        frame.position = position;
        frame.dataSize = length;
        onFrame(frame);
        position += headerSize + length;
    }
    return true;
}

} // namespace framewalk

} // namespace talvino
