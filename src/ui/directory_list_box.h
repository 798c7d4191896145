#pragma once

#include <QListWidget>

#include <string>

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

    // Makes folder the working directory and shows it. Returns false when it
    // already is the current folder; throws EInOutError when it cannot be
    // entered, and then nothing changes.
    bool OpenFolder(const std::string &folder);

    // Shows the working directory as it is now.
    void ShowWorkingDirectory();

signals:
    void FolderRequested(const QByteArray &path);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;

private:
    void Rebuild();
    void RequestCurrentRow();

    const TNameOrder &order_;
    std::string directory_;
};

} // namespace talvino
