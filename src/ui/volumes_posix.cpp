#include "ui/volumes.h"

#include "ui/volumes_posix.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QStorageInfo>
#include <QSysInfo>

#include <algorithm>

namespace talvino {

namespace {

bool isNetworkFileSystem(const QByteArray &type)
{
    static const QByteArrayList NetworkTypes{
            "nfs",   "nfs4", "cifs", "smb3",      "smbfs",          "sshfs", "fuse.sshfs", "afs",
            "ncpfs", "9p",   "ceph", "glusterfs", "fuse.glusterfs", "davfs", "fuse.davfs2"};
    return NetworkTypes.contains(type);
}

// Asks the kernel, not the medium: /sys/class/block/<device>/removable, or
// that of the disk a partition belongs to.
bool isRemovable(const QByteArray &device)
{
    if (!device.startsWith("/dev/"))
        return false;
    const QString name = QFileInfo(QFile::decodeName(device)).canonicalFilePath().section(u'/', -1);
    if (name.isEmpty())
        return false;
    for (const QString &flag :
         {QStringLiteral("/sys/class/block/%1/removable"), QStringLiteral("/sys/class/block/%1/../removable")}) {
        QFile file(flag.arg(name));
        if (file.open(QIODevice::ReadOnly))
            return file.read(1) == "1";
    }
    return false;
}

bool isNetworkFileSystem(std::string_view type)
{
    return isNetworkFileSystem(QByteArray(type.data(), qsizetype(type.size())));
}

// path is folder or lies below it.
bool isAtOrBelow(std::string_view path, std::string_view folder)
{
    return path == folder || (path.size() > folder.size() && path.starts_with(folder) && path[folder.size()] == '/');
}

// The row for one volume: the mount path, then for a network file system
// its share, for removable media nothing, else its name in brackets.
QString volumeRowText(const QStorageInfo &volume)
{
    const QString path = volume.rootPath();
    if (isNetworkFileSystem(volume.fileSystemType()))
        return path + u' ' + QString::fromUtf8(volume.device());
    if (isRemovable(volume.device()))
        return path;
    const QString name = posix::volumeName(QFile::encodeName(path).toStdString(), volume.name(), volume.bytesTotal());
    return path + QStringLiteral(" [") + name + u']';
}

} // namespace

bool posix::isVolumeToChoose(std::string_view rootPath, std::string_view fileSystemType, std::string_view device)
{
    if (rootPath == "/")
        return true;
    // Where desktops mount media, even under /run.
    static constexpr std::string_view MediaFolders[] = {"/run/media", "/media", "/mnt", "/home"};
    static constexpr std::string_view SystemFolders[] = {"/boot", "/efi", "/run", "/proc", "/sys", "/dev",
                                                         "/snap", "/var", "/usr", "/tmp",  "/etc"};
    bool inMedia = false;
    for (std::string_view folder : MediaFolders)
        inMedia = inMedia || isAtOrBelow(rootPath, folder);
    if (!inMedia) {
        for (std::string_view folder : SystemFolders)
            if (isAtOrBelow(rootPath, folder))
                return false;
    }
    // Images and memory are not volumes a person keeps music on.
    static constexpr std::string_view SystemTypes[] = {
            "squashfs",    "tmpfs",           "ramfs",      "devtmpfs",      "overlay", "autofs",     "efivarfs",
            "fuse.portal", "fuse.gvfsd-fuse", "fuse.lxcfs", "fuse.snapfuse", "nsfs",    "binfmt_misc"};
    for (std::string_view type : SystemTypes)
        if (fileSystemType == type)
            return false;
    if (isNetworkFileSystem(fileSystemType))
        return true;
    // Otherwise a disk: a block device, or a user's own mount under a media folder.
    return device.starts_with("/dev/") || inMedia;
}

QString posix::volumeName(std::string_view rootPath, const QString &label, qint64 bytesTotal)
{
    if (!label.isEmpty())
        return label;
    if (rootPath == "/") {
        const QString host = QSysInfo::machineHostName();
        return host.isEmpty() ? QStringLiteral("Computer") : host;
    }
    // Sizes in units of 1000, as the file manager counts them.
    return QLocale(QLocale::German, QLocale::Germany).formattedDataSize(bytesTotal, 1, QLocale::DataSizeSIFormat)
           + QStringLiteral(" Datenträger");
}

// The volumes to choose that are valid, ready and larger than 0 bytes: "/"
// first (also where it is no mount of its own), then the rest by path.
std::vector<Volume> mountedVolumes()
{
    std::vector<Volume> volumes;
    for (const QStorageInfo &volume : QStorageInfo::mountedVolumes()) {
        if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0)
            continue;
        const QByteArray rootPath = QFile::encodeName(volume.rootPath());
        if (!posix::isVolumeToChoose(rootPath.toStdString(), volume.fileSystemType().toStdString(),
                                     volume.device().toStdString()))
            continue;
        volumes.push_back({rootPath.toStdString(), volumeRowText(volume)});
    }
    std::sort(volumes.begin(), volumes.end(), [](const Volume &a, const Volume &b) {
        if ((a.rootPath == "/") != (b.rootPath == "/"))
            return a.rootPath == "/";
        return a.rootPath < b.rootPath;
    });
    // A path mounted over twice shows once.
    volumes.erase(std::unique(volumes.begin(), volumes.end(),
                              [](const Volume &a, const Volume &b) { return a.rootPath == b.rootPath; }),
                  volumes.end());
    // The root is always there to choose, even where it is no mount of its
    // own and so not among the mounted volumes (in a chroot).
    if (volumes.empty() || volumes.front().rootPath != "/") {
        const QStorageInfo root = QStorageInfo::root();
        const bool known = root.isValid() && root.rootPath() == QStringLiteral("/");
        volumes.insert(volumes.begin(), {"/", known ? volumeRowText(root) : QStringLiteral("/ []")});
    }
    return volumes;
}

// The longest mount path that is a path prefix of folder.
int volumeIndexOf(const std::vector<Volume> &volumes, std::string_view folder)
{
    int best = -1;
    std::size_t bestLength = 0;
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const std::string &root = volumes[i].rootPath;
        const bool holds = root == "/" || isAtOrBelow(folder, root);
        if (holds && (best < 0 || root.size() > bestLength)) {
            best = int(i);
            bestLength = root.size();
        }
    }
    return best;
}

} // namespace talvino
