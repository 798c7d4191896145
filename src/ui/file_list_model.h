#pragma once

#include <QAbstractListModel>

#include <string>
#include <vector>

namespace talvino {

// The rows of the file list: file names kept as their exact bytes, shown
// decoded from UTF-8 (replacement characters where a name is not UTF-8),
// with the characters that would hide or rearrange them made visible.
class FileListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    // A name as a row shows it.
    static QString shownName(const std::string &name);

    void setNames(std::vector<std::string> names);
    const std::vector<std::string> &names() const { return names_; }

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;

private:
    std::vector<std::string> names_;
};

} // namespace talvino
