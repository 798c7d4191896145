#pragma once

#include "tags/file_access.h"

#include <taglib.h>
#include <tiostream.h>

#include <array>
#include <cstdint>

namespace talvino {

// TagLib 1.13 counts offsets in long (32 bits on Windows) and sizes in
// unsigned long; 2.x in offset_t and size_t. This block is the only place
// that tells them apart.
#if TAGLIB_MAJOR_VERSION >= 2
using TagOffset = TagLib::offset_t;
using TagStart = TagLib::offset_t;
using TagCount = std::size_t;
#define TALVINO_FRAME_FACTORY_LAST 1 // MPEG::File(stream, readProperties, style, factory)
#else
using TagOffset = long;
using TagStart = unsigned long;
using TagCount = unsigned long;
#define TALVINO_FRAME_FACTORY_LAST 0 // MPEG::File(stream, factory, readProperties, style)
#endif

// TagLib's view of a file the program opened read-only: every read is a
// read at an offset (pread on POSIX), every write does nothing, so TagLib
// never opens, moves or changes a file itself. Small reads are served from
// one window of the file that is read in one go: TagLib asks for the same
// few bytes at the start and the end again and again. A read that fails
// ends all reading; error() keeps its I/O code for the caller.
//
// TagLib is handed each version 2 tag with only the frames the
// fields come from (see fieldFramesOfTag): a picture is never read, copied
// or kept, and nothing else TagLib would not turn into text is.
//
// What TagLib may ask for is bounded: never past the end of the file, and
// in all at most the version 2 tag the file starts with and ScanBudget
// bytes besides, so that a file of no audio, searched for a frame, is not
// read through to its end.
class ReadStream : public TagLib::IOStream {
public:
    static constexpr std::size_t WindowSize = 2048;
    static constexpr std::int64_t ScanBudget = 1 << 20;
    // A version 2 tag up to this size is read whole; a larger one (with a
    // picture, say) frame by frame, past what is not needed.
    static constexpr std::int64_t SmallTag = 64 * 1024;

    // Reads the size and the file's first window; a failure there leaves
    // error() set and the stream empty.
    explicit ReadStream(ReadHandle file);

    // The I/O code of the first read that failed, else 0.
    int error() const { return error_; }
    std::int64_t size() const { return size_; }
    // False once TagLib has read the frames of a version 2 tag and they do
    // not fit it (see framewalk::walk).
    bool framesFit() const { return framesFit_; }

    // Up to count bytes at offset into buffer, through the window and
    // outside the budget: the program's own look at the file. The count.
    std::size_t peek(std::int64_t offset, unsigned char *buffer, std::size_t count);

    TagLib::FileName name() const override;
    TagLib::ByteVector readBlock(TagCount length) override;
    void writeBlock(const TagLib::ByteVector &) override {}
    void insert(const TagLib::ByteVector &, TagStart, TagCount) override {}
    void removeBlock(TagStart, TagCount) override {}
    bool readOnly() const override { return true; }
    bool isOpen() const override { return true; }
    void seek(TagOffset offset, Position p = Beginning) override;
    void clear() override {}
    TagOffset tell() const override;
    TagOffset length() override;
    void truncate(TagOffset) override {}

private:
    // Reads into buffer, setting error_ on failure; the count read.
    std::size_t readAt(std::int64_t offset, void *buffer, std::size_t count);
    // The body of the version 2 tag at the start (available bytes of it)
    // with only the frames the fields come from, the rest left out unread:
    // what TagLib parses instead of the whole tag.
    TagLib::ByteVector fieldFramesOfTag(std::int64_t available);
    // Notes the tag header that block, just read at position_, may be.
    void noteTagHeader(const TagLib::ByteVector &block);
    // Makes the window hold offset (and as much after it as fits).
    void fillWindow(std::int64_t offset);

    ReadHandle file_;
    int error_ = 0;
    std::int64_t size_ = 0;
    std::int64_t position_ = 0;
    std::int64_t budget_ = ScanBudget;
    // The version 2 tag whose header TagLib has just read: where its body
    // starts, its size, its version and flags (size 0: none).
    std::int64_t tagBodyStart_ = 0;
    std::int64_t tagBodySize_ = 0;
    unsigned tagVersion_ = 0;
    unsigned tagFlags_ = 0;
    bool framesFit_ = true;
    std::int64_t windowStart_ = 0;
    std::size_t windowLength_ = 0;
    std::array<unsigned char, WindowSize> window_;
};

} // namespace talvino
