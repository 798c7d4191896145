#pragma once

#include "tag/tag_block.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

// The file step: what one file gives a list or the tag box, read with the
// file opened read-only and closed again on every path. One implementation
// per system (file_record_posix.cpp, file_record_windows.cpp). Every
// failure throws EInOutError, with the system's error mapped onto the
// program's I/O codes, at the first step that fails.

namespace talvino {

// What a format reads of a file beyond its tail block and size (a version
// 2 tag, the audio's length and bitrate): each format that needs more
// derives its own, which its detail reader makes and its rows read.
struct RecordDetails {
    virtual ~RecordDetails() = default;
};

// One file as the file step read it.
struct FileRecord {
    TagBlock block{}; // the last 128 bytes: the ID3v1 tail
    std::uint64_t size = 0; // the file's size in bytes
    std::unique_ptr<RecordDetails> details; // what a format's detail reader made; else none
};

// A file while the file step holds it open, read-only, by the descriptor
// (POSIX) or handle (Windows) it opened in the file's folder. A detail
// reader reads through it and neither writes nor closes it.
class OpenFile {
public:
#ifdef _WIN32
    using Native = void *; // a HANDLE
#else
    using Native = int;
#endif
    OpenFile(Native native, std::uint64_t size, const std::string &name)
        : native_(native)
        , size_(size)
        , name_(name)
    {}

    // For a library that reads through the system's own handle.
    Native native() const
    {
        return native_;
    }
    std::uint64_t size() const
    {
        return size_;
    }
    // Reads into buffer from offset: all of it, fewer bytes only where the
    // file ends. A failed read throws EInOutError as the file step's own.
    std::size_t readAt(std::uint64_t offset, std::span<unsigned char> buffer) const;

private:
    Native native_;
    std::uint64_t size_;
    const std::string &name_; // for the error code
};

// What a format needs beyond the tail and the size: run by the file step
// once both are read, on the open file, before it is closed; on whichever
// thread reads the file, many at once. What it returns becomes the
// record's details; an EInOutError it throws fails the file.
using DetailReader = std::function<std::unique_ptr<RecordDetails>(const OpenFile &file, const FileRecord &record)>;

// The record of the file at path.
FileRecord readFileRecord(const std::string &path, const DetailReader &details = {});

// A folder whose files' records are read by name. On POSIX it is held open
// and each file is opened relative to it: every name listed in the folder
// can be read, however long the folder's path, and all of them come from
// the one folder that was opened, also when it is renamed meanwhile. On
// Windows it is the folder's path.
class TagFolder {
public:
    // Opens folder. A folder that cannot be opened is no failure yet: each
    // read in it fails then as reading the file by its full path would.
    explicit TagFolder(const std::string &folder);
    ~TagFolder();
    TagFolder(const TagFolder &) = delete;
    TagFolder &operator=(const TagFolder &) = delete;

    // readFileRecord for the file name in the folder; name is one name, as
    // the folder lists it, so that a missing file is one that is not there
    // (code 2). Many threads may read at once.
    FileRecord readRecord(const std::string &name, const DetailReader &details = {}) const;

private:
    std::string folder_;
    int descriptor_ = -1; // POSIX: the open folder
    int openError_ = 0; // POSIX: why it could not be opened
};

} // namespace talvino
