#include "ui/list_row_delegate.h"

#include <algorithm>

namespace talvino {

ListRowDelegate::ListRowDelegate(int rowHeight, int indentStep, QObject *parent)
    : QStyledItemDelegate(parent)
    , rowHeight_(rowHeight)
    , indentStep_(indentStep)
{}

int ListRowDelegate::indent(int level, int width) const
{
    const int deepest = std::max(deepestLevel_, level);
    const int most = width / 3;
    if (deepest * indentStep_ <= most)
        return level * indentStep_;
    // Steps shrink so that the whole staircase still fits.
    return deepest > 0 ? level * most / deepest : 0;
}

QSize ListRowDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // No width of its own: a list view stretches its rows to its width, and
    // a row as wide as the view would make room for a scroll bar sideways.
    return {1, rowHeight_};
}

void ListRowDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyleOptionViewItem indented(option);
    indented.rect.setLeft(option.rect.left() + indent(index.data(LevelRole).toInt(), option.rect.width()));
    QStyledItemDelegate::paint(painter, indented, index);
}

} // namespace talvino
