#include "tags/frame_walk.h"

#include <cstring>
#include <vector>

namespace talvino {

bool framewalk::isFieldFrame(const Frame &frame, unsigned version)
{
    static constexpr const char *Version3[] = {"TIT2", "TPE1", "TALB", "TPE2", "COMM",
                                               "TYER", "TDRC", "TRCK", "TPOS", "TCON"};
    static constexpr const char *Version2[] = {"TT2", "TP1", "TAL", "TP2", "COM", "TYE", "TRK", "TPA", "TCO"};
    const auto *id = reinterpret_cast<const char *>(frame.header.data());
    if (version < 3 || (version == 3 && id[3] == '\0')) {
        for (const char *name : Version2)
            if (std::memcmp(id, name, 3) == 0)
                return true;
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

namespace {

struct MemoryBytes {
    const unsigned char *data;
    std::size_t size;
    std::size_t read(std::size_t offset, unsigned char *buffer, std::size_t count) const
    {
        if (offset >= size)
            return 0;
        const std::size_t got = count < size - offset ? count : size - offset;
        std::memcpy(buffer, data + offset, got);
        return got;
    }
};

} // namespace

bool framesFitTag(const unsigned char *body, std::size_t size, unsigned version, unsigned flags)
{
    const auto ignore = [](const framewalk::Frame &) {};
    if (version <= 3 && (flags & 0x80) != 0) {
        // Unsynchronised: every 0xFF 0x00 stands for 0xFF.
        std::vector<unsigned char> plain;
        plain.reserve(size);
        for (std::size_t i = 0; i < size; ++i) {
            plain.push_back(body[i]);
            if (body[i] == 0xFF && i + 1 < size && body[i + 1] == 0)
                ++i;
        }
        MemoryBytes bytes{plain.data(), plain.size()};
        return framewalk::walk(bytes, plain.size(), version, flags, ignore);
    }
    MemoryBytes bytes{body, size};
    return framewalk::walk(bytes, size, version, flags, ignore);
}

} // namespace talvino
