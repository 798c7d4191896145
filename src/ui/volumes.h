#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace talvino {

// A mounted volume as the drive box shows it.
struct Volume {
    std::string rootPath;  // mount path, as bytes
    QString text;          // the row of the drive box
};

// The volumes to choose that are valid, ready and larger than 0 bytes: "/"
// first (also where it is no mount of its own), then the rest by path.
std::vector<Volume> mountedVolumes();

// The index of the volume holding folder: the longest mount path that is a
// path prefix of it; -1 when none is.
int volumeIndexOf(const std::vector<Volume> &volumes, std::string_view folder);

} // namespace talvino
