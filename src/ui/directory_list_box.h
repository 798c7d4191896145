#pragma once

#include <QListWidget>

#include <string>
#include <vector>

namespace talvino {

// The folder list: the chain of folders from "/" down to the current folder,
// one indented row per level, then the current folder's subfolders.
// A double-click or Enter asks for the highlighted row to be opened.
class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int PathRole = Qt::UserRole;

    TDirectoryListBox(int rowHeight, QWidget *parent = nullptr);

    // The folder the rows show, as the system reported it.
    const std::string &directory() const { return directory_; }

    // Rebuilds the rows: the chain down to folder, then its subfolders in
    // the order given.
    void showFolder(const std::string &folder, const std::vector<std::string> &subfolders);

signals:
    void folderRequested(const QByteArray &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void requestCurrentRow();

    std::string directory_;
};

} // namespace talvino
