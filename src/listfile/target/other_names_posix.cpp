#include "listfile/target/target_checks.h"

#include "common/descriptor_posix.h"
#include "common/mp3_extension.h"
#include "common/path.h"
#include "listfile/list_errors.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace talvino {

namespace {

// Reads count bytes at offset, from fd or, where fd was not opened for
// reading, from the same file opened again for reading; false where
// neither can be read.
bool readAt(int fd, unsigned char *bytes, std::size_t count, off_t offset)
{
    if (::pread(fd, bytes, count, offset) == ssize_t(count))
        return true;
    const posix::Descriptor again(
            posix::safeOpen(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK));
    return again.get() >= 0 && ::pread(again.get(), bytes, count, offset) == ssize_t(count);
}

// Whether the file's bytes are an MP3's: an ID3v2 header or the sync word
// of an MPEG audio frame (a layer, a bit rate and a sample rate that
// exist) at its start, or an ID3v1 tag in its last 128 bytes. A list of
// this program's starts with neither; a file that cannot be read is no
// MP3 known.
bool holdsMp3(int fd, const struct stat &file)
{
    unsigned char head[3] = {};
    if (file.st_size >= 3 && readAt(fd, head, 3, 0)) {
        if (std::memcmp(head, "ID3", 3) == 0)
            return true;
        const bool sync = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
        const bool layer = (head[1] & 0x06) != 0;
        const bool bitRate = (head[2] >> 4) != 0xF;
        const bool sampleRate = ((head[2] >> 2) & 0x3) != 0x3;
        if (sync && layer && bitRate && sampleRate)
            return true;
    }
    unsigned char marker[3] = {};
    return file.st_size >= 128 && readAt(fd, marker, 3, file.st_size - 128) && std::memcmp(marker, "TAG", 3) == 0;
}

// The path, within its file system, of what mount number id mounts: the
// fourth field of its line in /proc/self/mountinfo. Nothing where the
// system does not tell.
std::optional<std::string> mountSource(std::uint64_t id)
{
    FILE *table = std::fopen("/proc/self/mountinfo", "re");
    if (!table)
        return std::nullopt;
    std::optional<std::string> source;
    char *line = nullptr;
    std::size_t room = 0;
    while (!source && ::getline(&line, &room, table) > 0) {
        unsigned long long number = 0;
        char root[4096 + 1];
        if (std::sscanf(line, "%llu %*u %*s %4096s", &number, root) == 2 && number == id)
            source = root;
    }
    std::free(line);
    std::fclose(table);
    return source;
}

} // namespace

OtherNames otherNames(int fd, const struct stat &file, const std::string &path)
{
    OtherNames names;
    names.hardLinks = file.st_nlink > 1;
    struct statx mount {};
    if (::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &mount) == 0
        && (mount.stx_attributes_mask & mount.stx_attributes & STATX_ATTR_MOUNT_ROOT)) {
        names.mounted = true;
        const std::optional<std::string> source =
                (mount.stx_mask & STATX_MNT_ID) ? mountSource(mount.stx_mnt_id) : std::nullopt;
        if (!source)
            throw EFCreateError(path, cause::MountUnknown);
        // The table writes a blank, tab, line break and "\" as octal
        // escapes, none of which is in ".mp3".
        if (hasMp3Extension(lastName(*source)))
            throw EMp3TargetError(path);
    }
    if ((names.hardLinks || names.mounted) && holdsMp3(fd, file))
        throw EMp3TargetError(path);
    return names;
}

} // namespace talvino
