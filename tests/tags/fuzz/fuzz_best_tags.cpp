// The fuzz target: any bytes as an MP3 file, read through the program's
// stream and best-tags reader from a descriptor, as a file on disk is read.

#include "common/exception.h"
#include "tags/best_tags.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const int file = ::memfd_create("fuzz.mp3", MFD_CLOEXEC);
    if (file < 0)
        std::abort();
    std::size_t done = 0;
    while (done < size) {
        const ssize_t wrote = ::write(file, data + done, size - done);
        if (wrote <= 0)
            std::abort();
        done += std::size_t(wrote);
    }
    try {
        const talvino::BestTags tags = talvino::readBestTags(file);
        // Every record says what it found or that it found nothing.
        if (tags.Tag.empty() != (tags.Hinweis == talvino::besttags::NoTag))
            std::abort();
    } catch (const talvino::Exception &) {
        // A read that fails is reported, as any read failure is.
    }
    ::close(file);
    return 0;
}
