#pragma once

#include <QListWidget>

#include <string>
#include <vector>

namespace talvino {

class TNameOrder;

// The folder list: the chain of folders from "/" down to the current folder,
// one indented row per level, then the current folder's subfolders.
// A double-click or Enter asks for the highlighted row to be opened.
class TDirectoryListBox : public QListWidget {
    Q_OBJECT
public:
    static constexpr int PathRole = Qt::UserRole;

    TDirectoryListBox(const TNameOrder &order, int rowHeight, QWidget *parent = nullptr);

    // The current folder as the system reported it.
    const std::string &Directory() const { return directory_; }

    // Makes folder the working directory and takes the system's report of it
    // as the current folder. Returns false when it already is the current
    // folder; throws EInOutError when it cannot be entered, and then nothing
    // changes.
    bool ChangeTo(const std::string &folder);

    // Takes the working directory as it is now as the current folder.
    void TakeWorkingDirectory();

    // Rebuilds the rows: the chain down to the current folder, then its
    // subfolders in the program's order.
    void ShowFolder(std::vector<std::string> subfolders);

signals:
    void FolderRequested(const QByteArray &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void RequestCurrentRow();

    const TNameOrder &order_;
    std::string directory_;
};

} // namespace talvino
