#include "AccessibleItems.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <memory>

namespace {

// Set while Qt's own description of an item is made, so that the factory below stands aside.
thread_local bool t_makingQtDescription = false;

bool isPasswordField(const QObject* object)
{
    // TextInput.Normal is 0; NoEcho, Password and PasswordEchoOnEdit hide what was typed.
    const QVariant echoMode = object->property("echoMode");
    return echoMode.isValid() && echoMode.toInt() != 0;
}

// Qt's description of one item (`m_qt`, kept in Qt's cache of descriptions under its own id), with
// the state and the text of a password field mended.
class MendedItem final : public QAccessibleInterface
{
public:
    MendedItem(QQuickItem* item, QAccessibleInterface* qt)
        : m_item(item), m_qt(qt), m_qtId(QAccessible::uniqueId(qt))
    {}
    // Qt's cache knows the item by this description now; the one it made first goes with it.
    ~MendedItem() override { QAccessible::deleteAccessibleInterface(m_qtId); }

    bool isValid() const override { return m_item && m_qt->isValid(); }
    QObject* object() const override { return m_item; }
    QWindow* window() const override { return m_qt->window(); }
    QVector<QPair<QAccessibleInterface*, QAccessible::Relation>>
    relations(QAccessible::Relation match) const override
    {
        return m_qt->relations(match);
    }
    QAccessibleInterface* focusChild() const override { return m_qt->focusChild(); }
    QAccessibleInterface* childAt(int x, int y) const override { return m_qt->childAt(x, y); }
    QAccessibleInterface* parent() const override { return m_qt->parent(); }
    QAccessibleInterface* child(int index) const override { return m_qt->child(index); }
    int childCount() const override { return m_qt->childCount(); }
    int indexOfChild(const QAccessibleInterface* child) const override { return m_qt->indexOfChild(child); }
    void setText(QAccessible::Text t, const QString& text) override { m_qt->setText(t, text); }
    QRect rect() const override { return m_qt->rect(); }
    QAccessible::Role role() const override { return m_qt->role(); }
    QColor foregroundColor() const override { return m_qt->foregroundColor(); }
    QColor backgroundColor() const override { return m_qt->backgroundColor(); }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value && m_item && isPasswordField(m_item))
            return {};
        return m_qt->text(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State state = m_qt->state();
        if (m_item && !m_item->isEnabled()) {
            state.disabled = true;
            state.focusable = false;
        }
        if (m_item && isPasswordField(m_item))
            state.passwordEdit = true;
        return state;
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if ((type == QAccessible::TextInterface || type == QAccessible::EditableTextInterface) && m_item &&
            isPasswordField(m_item))
            return nullptr;
        return m_qt->interface_cast(type);
    }

private:
    QPointer<QQuickItem> m_item;
    QAccessibleInterface* m_qt;
    QAccessible::Id m_qtId;
};

QAccessibleInterface* mendedItemFactory(const QString&, QObject* object)
{
    auto* item = qobject_cast<QQuickItem*>(object);
    if (t_makingQtDescription || !item)
        return nullptr;
    QAccessibleInterface* qt = nullptr;
    {
        t_makingQtDescription = true;
        qt = QAccessible::queryAccessibleInterface(object);
        t_makingQtDescription = false;
    }
    // Items that are not accessible (no role of their own) have no description at all.
    if (!qt)
        return nullptr;
    return new MendedItem(item, qt);
}

} // namespace

namespace AccessibleItems {

void install()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    // Qt Quick installs its own factory when the module is first imported; factories installed later
    // are asked first, so the module is imported once here before ours goes in.
    {
        QQmlEngine engine;
        QQmlComponent component(&engine);
        component.setData("import QtQuick 2.15\nItem {}", QUrl());
        std::unique_ptr<QObject> item(component.create());
    }
    QAccessible::installFactory(&mendedItemFactory);
}

} // namespace AccessibleItems
