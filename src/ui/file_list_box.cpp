#include "ui/file_list_box.h"

#include "common/path.h"
#include "ui/file_list_model.h"
#include "ui/list_row_delegate.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>

namespace talvino {

TFileListBox::TFileListBox(int rowHeight, QWidget *parent)
    : QListView(parent)
    , model_(new FileListModel(this))
{
    setModel(model_);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Every row has the same height: the view never measures 100,000 rows.
    setUniformItemSizes(true);
    setItemDelegate(new ListRowDelegate(rowHeight, 0, this));
}

void TFileListBox::showFiles(const std::string &folder, std::vector<std::string> names)
{
    folder_ = folder;
    model_->setNames(std::move(names));
    clearSelection();
    scrollToTop();
}

const std::vector<std::string> &TFileListBox::names() const
{
    return model_->names();
}

std::string TFileListBox::selectedName() const
{
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    if (selected.isEmpty())
        return {};
    return model_->names()[std::size_t(selected.first().row())];
}

std::string TFileListBox::selectedPath() const
{
    const std::string name = selectedName();
    return name.empty() ? name : joinPath(folder_, name);
}

void TFileListBox::selectRow(std::size_t row)
{
    if (row >= model_->names().size())
        return;
    const QModelIndex index = model_->index(int(row), 0);
    setCurrentIndex(index);
    selectionModel()->select(index, QItemSelectionModel::ClearAndSelect);
    scrollTo(index, QAbstractItemView::EnsureVisible);
}

void TFileListBox::keyPressEvent(QKeyEvent *event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier
        && !selectionModel()->selectedIndexes().isEmpty()) {
        // A held key opens the box once; the box takes the keys that follow.
        if (!event->isAutoRepeat())
            emit tagRequested();
        return;
    }
    QListView::keyPressEvent(event);
}

void TFileListBox::mouseDoubleClickEvent(QMouseEvent *event)
{
    QListView::mouseDoubleClickEvent(event);
    if (event->button() == Qt::LeftButton)
        emit tagRequested();
}

void TFileListBox::paintEvent(QPaintEvent *event)
{
    QListView::paintEvent(event);
    // The focus is drawn on the current row; a list without one (empty, or
    // clicked below its rows) shows it around itself, or the keyboard's
    // place could not be seen.
    if (!hasFocus() || currentIndex().isValid())
        return;
    QStylePainter painter(viewport());
    QStyleOptionFocusRect option;
    option.initFrom(this);
    option.rect = viewport()->rect();
    option.backgroundColor = palette().color(QPalette::Base);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

} // namespace talvino
