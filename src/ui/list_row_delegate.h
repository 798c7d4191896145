#pragma once

#include <QStyledItemDelegate>

namespace talvino {

// Draws list rows at a fixed height, each indented by its level (the
// LevelRole of the row). Rows take the list's width: names too long for it
// are cut short, never scrolled sideways.
class ListRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int LevelRole = Qt::UserRole + 1;

    ListRowDelegate(int rowHeight, int indentStep, QObject *parent);

    // The deepest level the list shows now.
    void setDeepestLevel(int level) { deepestLevel_ = level; }

    // The indent of a row at level in a list width pixels wide: one step a
    // level, but the deepest row at most a third of the width, so that a row
    // deep in a long chain still shows its name.
    int indent(int level, int width) const;

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int rowHeight_;
    int indentStep_;
    int deepestLevel_ = 0;
};

} // namespace talvino
