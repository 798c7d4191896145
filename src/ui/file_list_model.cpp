#include "ui/file_list_model.h"

#include "ui/shown_name.h"

namespace talvino {

QString FileListModel::shownName(const std::string &name)
{
    return visibleName(QString::fromUtf8(name.data(), qsizetype(name.size())));
}

void FileListModel::setNames(std::vector<std::string> names)
{
    beginResetModel();
    names_ = std::move(names);
    endResetModel();
}

int FileListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(names_.size());
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    // The tooltip shows a name the narrow list has to cut short.
    if ((role != Qt::DisplayRole && role != Qt::ToolTipRole) || !index.isValid()
        || std::size_t(index.row()) >= names_.size())
        return {};
    // Decoded only for the rows on screen, so a large folder costs no text.
    return shownName(names_[std::size_t(index.row())]);
}

} // namespace talvino
