/*
 * Offers volumes as rows and remembers a folder for each, with row number, volumes_ and
 * lastFolder_ sharing one index. showFolder moves the selection from the program's side, while
 * chooseRow turns the user's pick into volumeRequested.
 */
#include "ui/drive_combo_box.h"

#include "ui/shown_name.h"

namespace talvino {

TDriveComboBox::TDriveComboBox(QWidget *parent)
    : QComboBox(parent)
{
    setEditable(false);
    setVolumes(mountedVolumes());
    // activated comes only from the user's choice, so the setCurrentIndex call in showFolder
    // requests nothing.
    connect(this, &QComboBox::activated, this, &TDriveComboBox::chooseRow);
}

void TDriveComboBox::setVolumes(std::vector<Volume> volumes)
{
    volumes_ = std::move(volumes);
    lastFolder_.assign(volumes_.size(), std::string());
    chosen_ = -1;
    clear();
    for (const Volume &volume : volumes_)
        addItem(visibleName(volume.text));
}

void TDriveComboBox::showFolder(const std::string &folder)
{
    const int index = volumeIndexOf(volumes_, folder);
    // A folder on none of the listed volumes leaves the shown row as it was.
    if (index < 0)
        return;
    lastFolder_[std::size_t(index)] = folder;
    chosen_ = index;
    setCurrentIndex(index);
}

std::string TDriveComboBox::targetFolder(int index) const
{
    if (index < 0 || std::size_t(index) >= volumes_.size())
        return {};
    const std::string &last = lastFolder_[std::size_t(index)];
    return last.empty() ? volumes_[std::size_t(index)].rootPath : last;
}

void TDriveComboBox::chooseRow(int index)
{
    // Choosing the volume already chosen does nothing, even one that failed.
    if (index == chosen_)
        return;
    chosen_ = index;
    emit volumeRequested(index);
}

} // namespace talvino
