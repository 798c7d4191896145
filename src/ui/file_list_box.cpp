#include "ui/file_list_box.h"

#include "browse/folder_path.h"
#include "ui/file_list_model.h"
#include "ui/list_row_delegate.h"

#include <QMouseEvent>


namespace talvino {

TFileListBox::TFileListBox(int rowHeight, QWidget *parent)
    : QListView(parent)
    , model_(new TFileListModel(this))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row has the same height: the view never measures 100,000 rows.
    setUniformItemSizes(true);
    setItemDelegate(new TListRowDelegate(rowHeight, 0, this));
}

void TFileListBox::ShowFiles(const std::string &folder, std::vector<std::string> names)
{
    folder_ = folder;
    model_->SetNames(std::move(names));
    clearSelection();
    scrollToTop();
}

const std::vector<std::string> &TFileListBox::Names() const
{
    return model_->Names();
}

std::string TFileListBox::SelectedPath() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {};
    return JoinPath(folder_, model_->Names()[std::size_t(selected.first().row())]);
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit DoubleClicked();
}

} // namespace talvino
