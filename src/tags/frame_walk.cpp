#include "tags/frame_walk.h"

#include <cstdint>
#include <vector>

namespace talvino {

namespace {

std::uint32_t bigEndian(const unsigned char *bytes, std::size_t count)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < count; ++i)
        value = (value << 8) | bytes[i];
    return value;
}

std::uint32_t synchsafe(const unsigned char *bytes)
{
    return (std::uint32_t(bytes[0] & 0x7F) << 21) | (std::uint32_t(bytes[1] & 0x7F) << 14)
           | (std::uint32_t(bytes[2] & 0x7F) << 7) | std::uint32_t(bytes[3] & 0x7F);
}

bool validIdentifier(const unsigned char *id, std::size_t length)
{
    for (std::size_t i = 0; i < length; ++i)
        if ((id[i] < 'A' || id[i] > 'Z') && (id[i] < '0' || id[i] > '9'))
            return false;
    return true;
}

// The size of the frame whose header is at data[at], as TagLib reads it:
// version 2.4 counts in synchsafe numbers, except where iTunes wrote plain
// ones and only the plain size leads to another frame.
std::uint32_t frameSize(const unsigned char *data, std::size_t size, std::size_t at, unsigned version)
{
    if (version < 3)
        return bigEndian(data + at + 3, 3);
    if (version == 3)
        return bigEndian(data + at + 4, 4);
    const std::uint32_t safe = synchsafe(data + at + 4);
    if (safe <= 127)
        return safe;
    const auto identifierAt = [&](std::uint64_t offset) {
        return offset + 4 <= size && validIdentifier(data + offset, 4);
    };
    if (identifierAt(std::uint64_t(at) + safe + 10))
        return safe;
    const std::uint32_t plain = bigEndian(data + at + 4, 4);
    return identifierAt(std::uint64_t(at) + plain + 10) ? plain : safe;
}

bool walk(const unsigned char *data, std::size_t size, unsigned version, unsigned flags)
{
    const std::size_t headerSize = version < 3 ? 6 : 10;
    std::size_t position = 0;
    std::size_t end = size;
    if (version >= 3 && (flags & 0x40) != 0 && size >= 4) {
        // TagLib reads the extended header's size as synchsafe in both versions.
        const std::uint32_t extended = synchsafe(data);
        if (extended <= size)
            position = extended;
    }
    if (version == 4 && (flags & 0x10) != 0 && end >= 10)
        end -= 10;
    while (position + headerSize < end) {
        if (data[position] == 0)
            return true;
        const std::size_t idLength = version < 3 ? 3 : 4;
        std::size_t checked = idLength;
        // iTunes writes version 2.2 identifiers into version 2.3 tags.
        if (version == 3 && data[position + 3] == 0)
            checked = 3;
        if (!validIdentifier(data + position, checked))
            return false;
        const std::uint32_t length = frameSize(data, end, position, version);
        const bool dataLength = version == 4 && (data[position + 9] & 0x01) != 0;
        if (length <= (dataLength ? 4u : 0u) || headerSize + length > end - position)
            return false;
        position += headerSize + length;
    }
    return true;
}

} // namespace

bool framesFitTag(const unsigned char *body, std::size_t size, unsigned version, unsigned flags)
{
    if (version <= 3 && (flags & 0x80) != 0) {
        // Unsynchronised: every 0xFF 0x00 stands for 0xFF.
        std::vector<unsigned char> plain;
        plain.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            plain.push_back(body[i]);
            if (body[i] == 0xFF && i + 1 < size && body[i + 1] == 0)
                ++i;
        }
        return walk(plain.data(), plain.size(), version, flags);
    }
    return walk(body, size, version, flags);
}

} // namespace talvino
