/*
 * Shows a folder's ancestors and subfolders as indented rows and asks by signal for another folder
 * to be opened. Enter and a left double-click both end in requestCurrentRow, which emits the path
 * stored in the current row. The list opens nothing itself: its rows change only when showFolder
 * is called with a folder and its subfolders.
 */
#include "ui/directory_list_box.h"

#include "browse/folder_path.h"
#include "common/path.h"
#include "ui/list_row_delegate.h"
#include "ui/shown_name.h"
#include "ui/shown_path.h"

#include <QFile>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyle>

namespace talvino {

TDirectoryListBox::TDirectoryListBox(int rowHeight, QWidget *parent)
    : QListWidget(parent)
{
    setSelectionMode(QAbstractItemView::SingleSelection);
    setUniformItemSizes(true);
    setItemDelegate(new ListRowDelegate(rowHeight, rowHeight / 2, this));
    setIconSize(QSize(rowHeight - 3, rowHeight - 3));
}

void TDirectoryListBox::showFolder(const std::string &folder, const std::vector<std::string> &subfolders)
{
    directory_ = folder;
    clear();
    const QIcon open = style()->standardIcon(QStyle::SP_DirOpenIcon);
    const QIcon closed = style()->standardIcon(QStyle::SP_DirClosedIcon);
    int level = 0;
    const auto addRow = [&](const QString &text, const std::string &path, const QIcon &icon, int rowLevel) {
        auto *item = new QListWidgetItem(icon, text, this);
        // Kept as bytes apart from the row's text, so that opening a row does not depend on how
        // its name is displayed.
        item->setData(PathRole, QByteArray::fromStdString(path));
        item->setToolTip(visibleName(shownPath(path)));
        item->setData(ListRowDelegate::LevelRole, rowLevel);
    };

    // The chain: the root, then each folder on the way down.
    for (const FolderStep &step : folderChain(directory_))
        addRow(visibleName(shownPath(step.name)), step.path, open, level++);
    // The subfolders are not added yet, so the last row is the current folder.
    setCurrentRow(count() - 1);

    // level is now one past the chain's last row: three chain rows use 0 to 2, leaving 3 for the
    // subfolders, or 2 as the deepest when there are none.
    static_cast<ListRowDelegate *>(itemDelegate())->setDeepestLevel(subfolders.empty() ? level - 1 : level);
    for (const std::string &name : subfolders)
        addRow(visibleName(shownPath(name)), joinPath(directory_, name), closed, level);
}

void TDirectoryListBox::requestCurrentRow()
{
    if (const QListWidgetItem *item = currentItem())
        emit folderRequested(item->data(PathRole).toByteArray());
}

void TDirectoryListBox::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        requestCurrentRow();
        return;
    }
    QListWidget::keyPressEvent(event);
}

void TDirectoryListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListWidget::mouseDoubleClickEvent(event);
    // A double-click on the empty space below the rows must not open the row that happens to be
    // current.
    if (event->button() == Qt::LeftButton && itemAt(event->position().toPoint()))
        requestCurrentRow();
}

} // namespace talvino
