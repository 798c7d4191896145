/*
 * Supplies Qt's accessibility layer with its own interfaces for two widget classes. The installed
 * factory is asked with a class name and an object, and answers with a plain window interface, a
 * drive box interface or null, which leaves the object to Qt's other factories. The drive box
 * interface keeps no state: each answer is read from the live combo box and its popup list.
 */
#include "ui/accessible_interfaces.h"

#include "ui/drive_combo_box.h"
#include "ui/frm_ident.h"

#include <QAbstractItemView>
#include <QAccessibleWidget>

namespace talvino {

namespace {

// The drive box as Qt's combo box presents it, with its own name: its
// current row is its value.
class DriveBoxAccessible : public QAccessibleWidget {
public:
    explicit DriveBoxAccessible(TDriveComboBox *box)
        : QAccessibleWidget(box, QAccessible::ComboBox)
    {}

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return comboBox()->currentText();
        // The name comes from the widget here, so the current row is reported only as the value.
        return QAccessibleWidget::text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.expandable = true;
        s.expanded = comboBox()->view()->isVisible();
        return s;
    }

    // The rows to choose from, as Qt's combo box gives them.
    int childCount() const override { return 1; }
    QAccessibleInterface *child(int index) const override
    {
        // The list view is the single child, and its own interface presents the rows.
        return index == 0 ? QAccessible::queryAccessibleInterface(comboBox()->view()) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return child && child->object() == comboBox()->view() ? 0 : -1;
    }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QStringList actionNames() const override { return {showMenuAction(), pressAction()}; }
    void doAction(const QString &action) override
    {
        if (action != showMenuAction() && action != pressAction())
            return;
        // Both actions toggle the popup, so pressing an open box closes it.
        if (comboBox()->view()->isVisible())
            comboBox()->hidePopup();
        else
            comboBox()->showPopup();
    }
    QStringList keyBindingsForAction(const QString &) const override { return {}; }

private:
    QComboBox *comboBox() const { return static_cast<QComboBox *>(widget()); }
};

// Qt keeps the interface returned here and deletes it. The casts rely on the class name matching
// the object's class.
QAccessibleInterface *interfaceFor(const QString &className, QObject *object)
{
    // Asked for the most derived class first: only these exact classes.
    if (className == QLatin1StringView(TFrmIdent::staticMetaObject.className()))
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    if (className == QLatin1StringView(TDriveComboBox::staticMetaObject.className()))
        return new DriveBoxAccessible(static_cast<TDriveComboBox *>(object));
    return nullptr;
}

} // namespace

void installAccessibleInterfaces()
{
    QAccessible::installFactory(interfaceFor);
}

} // namespace talvino
