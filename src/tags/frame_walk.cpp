/*
 * Picks the frames whose text can be read as stored, serves an in-memory tag to the frame walk,
 * and converts bytes to and from unsynchronised form.
 */
#include "tags/frame_walk.h"

#include <cstring>
#include <vector>

namespace talvino {

bool framewalk::isFieldFrame(const Frame &frame, unsigned tagVersion)
{
    const unsigned version = frameVersion(tagVersion);
    static constexpr const char *Version3[] = {"TIT2", "TPE1", "TALB", "TPE2", "COMM",
                                               "TYER", "TDRC", "TRCK", "TPOS", "TCON"};
    static constexpr const char *Version2[] = {"TT2", "TP1", "TAL", "TP2", "COM", "TYE", "TRK", "TPA", "TCO"};
    const auto *id = reinterpret_cast<const char *>(frame.header.data());
    // A 2.3 tag can hold "TT2" plus a NUL, which the four-letter list would miss.
    if (version < 3 || (version == 3 && id[3] == '\0')) {
        for (const char *name : Version2)
            if (std::memcmp(id, name, 3) == 0)
                return true;
        // For version 2.2 the walk fills only six header bytes, so byte 9 must not be read.
        return false;
    }
    // Compressed or encrypted: its bytes are not its text.
    const unsigned format = frame.header[9];
    if (version == 3 ? (format & 0xC0) != 0 : (format & 0x0C) != 0)
        return false;
    for (const char *name : Version3)
        if (std::memcmp(id, name, 4) == 0)
            return true;
    return false;
}

std::size_t framewalk::MemoryBytes::read(std::size_t offset, unsigned char *buffer, std::size_t count) const
{
    if (offset >= size)
        return 0;
    // With offset below size the subtraction cannot wrap; 10 bytes asked at 95 of 100 give 5.
    const std::size_t got = count < size - offset ? count : size - offset;
    std::memcpy(buffer, data + offset, got);
    return got;
}

std::vector<unsigned char> framewalk::decodeUnsynchronised(const unsigned char *bytes, std::size_t size)
{
    std::vector<unsigned char> plain;
    plain.reserve(size);
    for (std::size_t i = 0; i < size; ++i) {
        plain.push_back(bytes[i]);
        // Drops a single zero: FF 00 00 becomes FF 00.
        if (bytes[i] == 0xFF && i + 1 < size && bytes[i + 1] == 0)
            ++i;
    }
    return plain;
}

std::vector<unsigned char> framewalk::encodeUnsynchronised(const unsigned char *bytes, std::size_t size)
{
    std::vector<unsigned char> coded;
    coded.reserve(size + size / 8);
    for (std::size_t i = 0; i < size; ++i) {
        coded.push_back(bytes[i]);
        // Tests source bytes, not inserted ones: FF FF 00 becomes FF 00 FF 00 00, which decodes
        // back to FF FF 00.
        if (bytes[i] == 0xFF && (i + 1 == size || bytes[i + 1] == 0 || bytes[i + 1] >= 0xE0))
            coded.push_back(0);
    }
    return coded;
}

} // namespace talvino
