#pragma once

#include <QString>

#include <string_view>

namespace talvino::posix {

// The name of a disk volume: its label where it has one, else what file
// managers show for it: the machine's host name for the root, a size such
// as "500,1 GB Datenträger" (as GNOME's Files names it) for another disk.
QString volumeName(std::string_view rootPath, const QString &label, qint64 bytesTotal);

// Whether a person would choose this mount in the drive box: the root, and
// disks, removable media and network shares, but not the system's own
// mounts (/boot, /run, /proc, /sys, snap images, memory file systems...).
bool isVolumeToChoose(std::string_view rootPath, std::string_view fileSystemType, std::string_view device);

} // namespace talvino::posix
