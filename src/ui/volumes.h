#pragma once

#include <QString>

#include <string>
#include <string_view>
#include <vector>

class QStorageInfo;

namespace talvino {

// A mounted volume as the drive box shows it.
struct Volume {
    std::string rootPath;  // mount path, as bytes
    QString text;          // the row of the drive box
};

// The row for one volume: the mount path, then for a network file system
// its share, for removable media nothing, else its name in brackets.
QString volumeRowText(const QStorageInfo &volume);

// The name of a disk volume: its label where it has one, else what file
// managers show for it: the machine's host name for the root, a size such
// as "500,1 GB Datenträger" (as GNOME's Files names it) for another disk.
QString volumeName(std::string_view rootPath, const QString &label, qint64 bytesTotal);

// Whether a person would choose this mount in the drive box: the root, and
// disks, removable media and network shares, but not the system's own
// mounts (/boot, /run, /proc, /sys, snap images, memory file systems...).
bool isVolumeToChoose(std::string_view rootPath, std::string_view fileSystemType, std::string_view device);

// The volumes to choose that are valid, ready and larger than 0 bytes: "/"
// first (also where it is no mount of its own), then the rest by path.
std::vector<Volume> mountedVolumes();

// The index of the volume holding folder: the longest mount path that is a
// path prefix of it; -1 when none is.
int volumeIndexOf(const std::vector<Volume> &volumes, std::string_view folder);

} // namespace talvino
