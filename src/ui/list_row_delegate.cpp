#include "ui/list_row_delegate.h"

namespace talvino {

TListRowDelegate::TListRowDelegate(int rowHeight, int indentStep, QObject *parent)
    : QStyledItemDelegate(parent)
    , rowHeight_(rowHeight)
    , indentStep_(indentStep)
{
}

QSize TListRowDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &) const
{
    return {option.rect.width(), rowHeight_};
}

void TListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem indented(option);
    indented.rect.setLeft(option.rect.left() + index.data(LevelRole).toInt() * indentStep_);
    QStyledItemDelegate::paint(painter, indented, index);
}

} // namespace talvino
