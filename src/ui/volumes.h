#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

namespace talvino {

// A mounted volume as the drive box shows it.
struct Volume {
    std::string rootPath; // mount path, as bytes
    QString text; // the row of the drive box
};

// The volumes the drive box offers, in the order it shows them.
std::vector<Volume> mountedVolumes();

// The index of the volume that holds folder; -1 when none does.
int volumeIndexOf(const std::vector<Volume> &volumes, std::string_view folder);

} // namespace talvino
