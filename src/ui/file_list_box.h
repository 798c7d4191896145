#pragma once

#include <QListView>

#include <cstddef>
#include <string>
#include <vector>

namespace talvino {

class FileListModel;

// The file list: the MP3 files of one folder in the program's order, at
// most one row selected.
class TFileListBox : public QListView {
    Q_OBJECT
public:
    TFileListBox(int rowHeight, QWidget *parent = nullptr);

    // Shows the names of folder's MP3 files in the order given, none
    // selected.
    void showFiles(const std::string &folder, std::vector<std::string> names);

    // The folder the files are in, and their names.
    const std::string &folder() const { return folder_; }
    const std::vector<std::string> &names() const;

    // The selected file's name, or as a full path; empty when no row is
    // selected.
    std::string selectedName() const;
    std::string selectedPath() const;

    // Selects row, makes it the current row and scrolls it into view.
    void selectRow(std::size_t row);

signals:
    // A double-click anywhere on the list, as the user sees it, or Enter on
    // a selected file: the tag is asked for.
    void tagRequested();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    FileListModel *model_;
    std::string folder_;
};

} // namespace talvino
