#pragma once

#include <cstddef>

namespace talvino {

// Whether the frames of a version 2 tag fill it as they should: walked from
// the first frame (after any extended header) the way TagLib walks them,
// every frame has a valid identifier and data, and none runs past the end
// of the tag; padding (a NUL where the next frame would start) ends the walk
// without fault. body is what follows the 10-byte header, size bytes of it,
// as the file holds it; version and flags are the header's bytes 3 and 5.
bool framesFitTag(const unsigned char *body, std::size_t size, unsigned version, unsigned flags);

} // namespace talvino
