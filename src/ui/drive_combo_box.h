#pragma once

#include "ui/volumes.h"

#include <QComboBox>

#include <string>
#include <vector>

namespace talvino {

// The drive box: the mounted volumes, showing the one that holds the
// current folder. It remembers the folder last opened on each volume.
class TDriveComboBox : public QComboBox {
    Q_OBJECT
public:
    // Lists the mounted volumes.
    explicit TDriveComboBox(QWidget *parent = nullptr);

    // Shows these volumes instead; what was remembered is forgotten.
    void setVolumes(std::vector<Volume> volumes);

    // Shows the volume that holds folder and remembers folder for it.
    void showFolder(const std::string &folder);

    // The folder to open when volume index is chosen: the one last opened on
    // it in this run, or else its mount path.
    std::string targetFolder(int index) const;

signals:
    // The user chose a volume other than the current one.
    void volumeRequested(int index);

private:
    void chooseRow(int index);

    std::vector<Volume> volumes_;
    std::vector<std::string> lastFolder_;
    int chosen_ = -1;
};

} // namespace talvino
