#pragma once

#include <QStyledItemDelegate>

namespace talvino {

// Draws list rows at a fixed height, each indented by its level
// (the LevelRole of the row) times the indent step.
class TListRowDelegate : public QStyledItemDelegate {
public:
    static constexpr int LevelRole = Qt::UserRole + 1;

    TListRowDelegate(int rowHeight, int indentStep, QObject *parent);

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    int rowHeight_;
    int indentStep_;
};

} // namespace talvino
