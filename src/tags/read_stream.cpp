#include "tags/read_stream.h"

#include "tags/frame_walk.h"

#include <vector>

#include <algorithm>
#include <cstring>
#include <limits>

namespace talvino {

namespace {

// The whole size of a version 2 tag whose header the bytes start with
// (header, frames and footer), else 0.
std::int64_t version2TagSize(const unsigned char *bytes, std::size_t count)
{
    if (count < 10 || std::memcmp(bytes, "ID3", 3) != 0)
        return 0;
    if (((bytes[6] | bytes[7] | bytes[8] | bytes[9]) & 0x80) != 0)
        return 0;
    const std::int64_t size = (std::int64_t(bytes[6]) << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9];
    const bool footer = (bytes[5] & 0x10) != 0;
    return 10 + size + (footer ? 10 : 0);
}

} // namespace

ReadStream::ReadStream(ReadHandle file)
    : file_(file)
{
    size_ = fileaccess::sizeOf(file_, error_);
    if (size_ < 0) {
        size_ = 0;
        return;
    }
    fillWindow(0);
    // The tag at the start is read whole, pictures and all; only what
    // TagLib reads beyond it is counted against the budget.
    budget_ += version2TagSize(window_.data(), windowLength_);
}

void ReadStream::noteTagHeader(const TagLib::ByteVector &block)
{
    const auto *bytes = reinterpret_cast<const unsigned char *>(block.data());
    tagBodySize_ = 0;
    if (block.size() == 10 && version2TagSize(bytes, 10) > 0) {
        tagBodyStart_ = position_ + 10;
        tagBodySize_ = (std::int64_t(bytes[6]) << 21) | (bytes[7] << 14) | (bytes[8] << 7) | bytes[9];
        tagVersion_ = bytes[3];
        tagFlags_ = bytes[5];
    }
}

std::size_t ReadStream::readAt(std::int64_t offset, void *buffer, std::size_t count)
{
    if (error_ != 0)
        return 0;
    const std::int64_t got = fileaccess::readAt(file_, buffer, count, offset, error_);
    return got < 0 ? 0 : std::size_t(got);
}

void ReadStream::fillWindow(std::int64_t offset)
{
    // A window at the end of the file holds the whole end, so that the
    // look for the version 1 tag, the APE footer and the last audio frame
    // is one read.
    std::int64_t start = offset;
    if (size_ - start < std::int64_t(WindowSize))
        start = std::max<std::int64_t>(0, size_ - std::int64_t(WindowSize));
    windowStart_ = start;
    windowLength_ = readAt(start, window_.data(), std::size_t(std::min<std::int64_t>(WindowSize, size_ - start)));
}

std::size_t ReadStream::peek(std::int64_t offset, unsigned char *buffer, std::size_t count)
{
    if (offset < 0 || offset >= size_)
        return 0;
    count = std::size_t(std::min<std::int64_t>(std::int64_t(count), size_ - offset));
    const auto inWindow = [&]() {
        return offset >= windowStart_ && offset + std::int64_t(count) <= windowStart_ + std::int64_t(windowLength_);
    };
    if (count <= WindowSize && !inWindow())
        fillWindow(offset);
    if (count <= WindowSize && inWindow()) {
        std::memcpy(buffer, window_.data() + (offset - windowStart_), count);
        return count;
    }
    return readAt(offset, buffer, count);
}

TagLib::FileName ReadStream::name() const
{
    // TagLib only shows it in its debug messages; the file has no name here.
#ifdef _WIN32
    return L"";
#else
    return "";
#endif
}

namespace {

// Whether TagLib finds an encoding it knows (0 to 3) where it reads a text
// frame's: after the data length a version 2.4 frame may carry, in the
// frame's data as decoded where the frame or its tag is unsynchronised.
bool encodingReadable(const unsigned char *data, std::size_t size, unsigned version, unsigned flags, unsigned format)
{
    const bool latest = framewalk::frameVersion(version) == 4;
    const std::size_t at = latest && (format & 0x01) != 0 ? 4 : 0;
    if (latest && ((format & 0x02) != 0 || (flags & 0x80) != 0)) {
        const std::vector<unsigned char> plain = framewalk::decodeUnsynchronised(data, size < 16 ? size : 16);
        return at >= plain.size() || plain[at] <= 3;
    }
    return at >= size || data[at] <= 3;
}

// The body of a tag with only the frames the fields come from, bytes
// giving its size bytes; fit is set to whether its frames fit it.
template <class Bytes>
TagLib::ByteVector fieldFrames(Bytes &bytes, std::size_t size, unsigned version, unsigned flags, bool &fit)
{
    TagLib::ByteVector block;
    const std::size_t start = framewalk::firstFrame(bytes, size, version, flags);
    if (start > 0) {
        block.resize(static_cast<unsigned int>(start));
        bytes.read(0, reinterpret_cast<unsigned char *>(block.data()), start);
    }
    bool badFrame = false;
    fit = framewalk::walk(bytes, size, version, flags, [&](const framewalk::Frame &frame) {
        if (!framewalk::isFieldFrame(frame, version))
            return;
        const unsigned int at = block.size();
        block.resize(static_cast<unsigned int>(at + frame.headerSize + frame.dataSize));
        bytes.read(frame.position, reinterpret_cast<unsigned char *>(block.data()) + at,
                   frame.headerSize + frame.dataSize);
        // Each of these frames starts with its text's encoding, 0 to 3;
        // TagLib would take any other byte for one of its four kinds
        // regardless. Such a frame is damaged and left out.
        if (!encodingReadable(reinterpret_cast<const unsigned char *>(block.data()) + at + frame.headerSize,
                              frame.dataSize, version, flags, frame.header[9])) {
            block.resize(at);
            badFrame = true;
        }
    });
    fit = fit && !badFrame;
    return block;
}

} // namespace

TagLib::ByteVector ReadStream::fieldFramesOfTag(std::int64_t available)
{
    TagLib::ByteVector block;
    if (tagVersion_ <= 3 && (tagFlags_ & 0x80) != 0) {
        // Unsynchronised as a whole: read whole and decoded to be walked,
        // the frames kept coded again, as TagLib decodes what it is given.
        std::vector<unsigned char> coded(static_cast<std::size_t>(available));
        coded.resize(peek(tagBodyStart_, coded.data(), coded.size()));
        const std::vector<unsigned char> plain = framewalk::decodeUnsynchronised(coded.data(), coded.size());
        framewalk::MemoryBytes bytes{plain.data(), plain.size()};
        const TagLib::ByteVector kept = fieldFrames(bytes, plain.size(), tagVersion_, tagFlags_, framesFit_);
        const std::vector<unsigned char> recoded =
                framewalk::encodeUnsynchronised(reinterpret_cast<const unsigned char *>(kept.data()), kept.size());
        block = TagLib::ByteVector(reinterpret_cast<const char *>(recoded.data()),
                                   static_cast<unsigned int>(recoded.size()));
    } else if (available <= SmallTag) {
        // A tag of text frames: read in one go, as any reader reads it.
        std::vector<unsigned char> body(static_cast<std::size_t>(available));
        body.resize(peek(tagBodyStart_, body.data(), body.size()));
        framewalk::MemoryBytes bytes{body.data(), body.size()};
        block = fieldFrames(bytes, body.size(), tagVersion_, tagFlags_, framesFit_);
    } else {
        // The body as the file holds it, through the window: frames that
        // lie far apart cost a read each, a picture between them none.
        struct StreamBytes {
            ReadStream &stream;
            std::int64_t start;
            std::size_t size;
            std::size_t read(std::size_t offset, unsigned char *buffer, std::size_t count)
            {
                if (offset >= size)
                    return 0;
                return stream.peek(start + std::int64_t(offset), buffer, std::min(count, size - offset));
            }
        } bytes{*this, tagBodyStart_, std::size_t(available)};
        block = fieldFrames(bytes, bytes.size, tagVersion_, tagFlags_, framesFit_);
    }
    // Padding ends TagLib's walk where the frames kept end; a footer flag
    // makes it leave out the last 10 bytes.
    const bool footer = (tagFlags_ & 0x10) != 0;
    block.resize(block.size() + 16 + (footer ? 10 : 0), '\0');
    return block;
}

TagLib::ByteVector ReadStream::readBlock(TagCount length)
{
    if (error_ != 0 || position_ >= size_ || budget_ <= 0)
        return {};
    // A version 2 tag's body right after its header, which TagLib reads
    // whole to parse it.
    if (position_ == tagBodyStart_ && std::int64_t(length) == tagBodySize_ && tagBodySize_ > 0) {
        const std::int64_t available = std::min(tagBodySize_, size_ - tagBodyStart_);
        TagLib::ByteVector block = fieldFramesOfTag(available);
        tagBodySize_ = 0;
        position_ += available;
        budget_ -= std::int64_t(block.size());
        return error_ != 0 ? TagLib::ByteVector() : block;
    }
    const std::int64_t wanted =
            std::min<std::int64_t>({std::int64_t(std::min<TagCount>(length, std::numeric_limits<unsigned int>::max())),
                                    size_ - position_, budget_});
    if (wanted <= 0)
        return {};
    TagLib::ByteVector block(static_cast<unsigned int>(wanted), '\0');
    const std::size_t got = peek(position_, reinterpret_cast<unsigned char *>(block.data()), std::size_t(wanted));
    if (got < std::size_t(wanted))
        block.resize(static_cast<unsigned int>(got));
    noteTagHeader(block);
    position_ += std::int64_t(got);
    budget_ -= std::int64_t(got);
    return block;
}

void ReadStream::seek(TagOffset offset, Position p)
{
    std::int64_t base = 0;
    if (p == Current)
        base = position_;
    else if (p == End)
        base = size_;
    const std::int64_t target = base + std::int64_t(offset);
    // As a file refuses it: a position before the start leaves it as it was.
    if (target >= 0)
        position_ = target;
}

TagOffset ReadStream::tell() const
{
    return TagOffset(std::min<std::int64_t>(position_, std::numeric_limits<TagOffset>::max()));
}

TagOffset ReadStream::length()
{
    return TagOffset(std::min<std::int64_t>(size_, std::numeric_limits<TagOffset>::max()));
}

} // namespace talvino
