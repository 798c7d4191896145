/*
 * Builds the rows of a drive box from the mounted volumes and finds which of them holds a given
 * folder. Each usable volume becomes a pair of mount path and row text, where the text depends on
 * whether the volume is a network share, removable or neither. The list is sorted with the root in
 * front, and a folder is matched to the longest mount path above it.
 */
#include "ui/volumes.h"

#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>

namespace talvino {

namespace {

bool IsNetworkFileSystem(const QByteArray &type)
{
    static const QByteArrayList network{"nfs", "nfs4", "cifs", "smb3", "smbfs", "sshfs", "fuse.sshfs", "afs",
                                        "ncpfs", "9p", "ceph", "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs2"};
    return network.contains(type);
}

// Asks the kernel, not the medium: /sys/class/block/<device>/removable, or
// that of the disk a partition belongs to.
bool IsRemovable(const QByteArray &device)
{
    // Sources such as "tmpfs" or "server:/share" are no device nodes and have no entry to ask.
    if (!device.startsWith("/dev/"))
        return false;
    // Links are resolved first, so that a name such as /dev/mapper/x becomes the kernel's own name
    // for the device.
    const QString name = QFileInfo(QFile::decodeName(device)).canonicalFilePath().section(u'/', -1);
    if (name.isEmpty())
        return false;
    // A partition such as sdb1 has no flag of its own; its entry is a link into the folder of its
    // disk, so ".." leads to the flag of sdb.
    for (const QString &flag : {QStringLiteral("/sys/class/block/%1/removable"), QStringLiteral("/sys/class/block/%1/../removable")}) {
        QFile file(flag.arg(name));
        if (file.open(QIODevice::ReadOnly))
            return file.read(1) == "1";
    }
    return false;
}

} // namespace

QString VolumeRowText(const QStorageInfo &volume)
{
    const QString path = volume.rootPath();
    if (IsNetworkFileSystem(volume.fileSystemType()))
        return path + u' ' + QString::fromUtf8(volume.device());
    if (IsRemovable(volume.device()))
        return path;
    return path + QStringLiteral(" [") + volume.name() + u']';
}

std::vector<TVolume> MountedVolumes()
{
    std::vector<TVolume> volumes;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0)
            continue;
        volumes.push_back({QFile::encodeName(volume.rootPath()).toStdString(), VolumeRowText(volume)});
    }
    // Equal paths must stand side by side afterwards, since std::unique drops only neighbours.
    std::sort(volumes.begin(), volumes.end(), [](const TVolume &a, const TVolume &b) {
        if ((a.rootPath == "/") != (b.rootPath == "/"))
            return a.rootPath == "/";
        return a.rootPath < b.rootPath;
    });
    // A path mounted over twice shows once.
    volumes.erase(std::unique(volumes.begin(), volumes.end(),
                              [](const TVolume &a, const TVolume &b) { return a.rootPath == b.rootPath; }),
                  volumes.end());
    return volumes;
}

int VolumeIndexOf(const std::vector<TVolume> &volumes, std::string_view folder)
{
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const std::string &root = volumes[i].rootPath;
        // The "/" after the prefix keeps "/home" from holding "/homes/x". The root needs its own
        // case, as "/home" has an "h" at that place.
        const bool holds = root == "/" || folder == root
            || (folder.size() > root.size() && folder.substr(0, root.size()) == root && folder[root.size()] == '/');
        // For "/home/musik" both "/" and "/home" match, and the longer "/home" wins.
        if (holds && (best < 0 || root.size() > bestLength)) {
            best = int(i);
            bestLength = root.size();
        }
    }
    return best;
}

} // namespace talvino
