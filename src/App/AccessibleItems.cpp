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

const QString scrollToAction = QStringLiteral("ScrollTo");

bool isPasswordField(const QObject* object)
{
    // TextInput.Normal is 0; NoEcho, Password and PasswordEchoOnEdit hide what was typed.
    const QVariant echoMode = object->property("echoMode");
    return echoMode.isValid() && echoMode.toInt() != 0;
}

// What the item's QML set through `Accessible` (Qt Quick's attached object is one of the item's
// children; its class has no public header).
QVariant attachedAccessibleProperty(const QQuickItem* item, const char* name)
{
    for (const QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child->property(name);
    }
    return {};
}

bool isFlickable(const QQuickItem* item)
{
    return item->inherits("QQuickFlickable");
}

// The item's bounds in `ancestor`'s coordinates.
QRectF boundsIn(const QQuickItem* item, const QQuickItem* ancestor)
{
    return item->mapRectToItem(ancestor, QRectF(0, 0, item->width(), item->height()));
}

// True when an ancestor that clips its children (a scrolling view's viewport) leaves nothing of
// the item to see.
bool isClippedAway(const QQuickItem* item)
{
    for (const QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (ancestor->clip() &&
            !QRectF(0, 0, ancestor->width(), ancestor->height()).intersects(boundsIn(item, ancestor)))
            return true;
    }
    return false;
}

bool isInFlickable(const QQuickItem* item)
{
    for (const QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (isFlickable(ancestor))
            return true;
    }
    return false;
}

// The least movement of one axis of a view that brings [begin, end) into [position, position + size),
// within the view's content.
qreal scrolledPosition(qreal position, qreal size, qreal begin, qreal end, qreal origin, qreal contentSize)
{
    qreal wanted = position;
    if (end - begin > size || begin < position)
        wanted = begin;
    else if (end > position + size)
        wanted = end - size;
    return qBound(origin, wanted, qMax(origin, origin + contentSize - size));
}

// Scrolls every view around the item, innermost first, so that the item is in view.
void scrollIntoView(QQuickItem* item)
{
    for (QQuickItem* ancestor = item->parentItem(); ancestor; ancestor = ancestor->parentItem()) {
        if (!isFlickable(ancestor))
            continue;
        auto* content = ancestor->property("contentItem").value<QQuickItem*>();
        if (!content)
            continue;
        const QRectF bounds = boundsIn(item, content);
        ancestor->setProperty("contentY", scrolledPosition(ancestor->property("contentY").toReal(),
                                                           ancestor->height(), bounds.top(), bounds.bottom(),
                                                           ancestor->property("originY").toReal(),
                                                           ancestor->property("contentHeight").toReal()));
        ancestor->setProperty("contentX", scrolledPosition(ancestor->property("contentX").toReal(),
                                                           ancestor->width(), bounds.left(), bounds.right(),
                                                           ancestor->property("originX").toReal(),
                                                           ancestor->property("contentWidth").toReal()));
    }
}

// Qt's description of one item (`m_qt`, kept in Qt's cache of descriptions under its own id), with
// the state and the text of a password field mended.
class MendedItem final : public QAccessibleInterface, public QAccessibleActionInterface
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
    QAccessible::Role role() const override
    {
        // Qt Quick Controls answer the role of the control's class (none for a plain Control, a
        // push button for every Button) whatever its QML sets: the role set there wins.
        if (m_item && m_item->inherits("QQuickControl")) {
            const int set = attachedAccessibleProperty(m_item, "role").toInt();
            if (set != QAccessible::NoRole)
                return static_cast<QAccessible::Role>(set);
        }
        return m_qt->role();
    }
    QColor foregroundColor() const override { return m_qt->foregroundColor(); }
    QColor backgroundColor() const override { return m_qt->backgroundColor(); }

    QString text(QAccessible::Text t) const override
    {
        if (m_item && isPasswordField(m_item)) {
            if (t == QAccessible::Value)
                return {};
            const QString label = m_item->property("accessibleName").toString();
            if (t == QAccessible::Name && !label.isEmpty())
                return label;
        }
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
        if (m_item && isClippedAway(m_item))
            state.offscreen = true;
        return state;
    }

    QStringList actionNames() const override
    {
        auto* qt = qtActions();
        QStringList names = qt ? qt->actionNames() : QStringList();
        if (m_item && isInFlickable(m_item))
            names.append(scrollToAction);
        return names;
    }
    void doAction(const QString& name) override
    {
        if (name == scrollToAction) {
            if (m_item)
                scrollIntoView(m_item);
            return;
        }
        if (auto* qt = qtActions())
            qt->doAction(name);
    }
    QStringList keyBindingsForAction(const QString& name) const override
    {
        auto* qt = qtActions();
        return qt && name != scrollToAction ? qt->keyBindingsForAction(name) : QStringList();
    }
    QString localizedActionName(const QString& name) const override
    {
        return name == scrollToAction ? name : QAccessibleActionInterface::localizedActionName(name);
    }
    QString localizedActionDescription(const QString& name) const override
    {
        return name == scrollToAction ? QStringLiteral("Scrolls the views around it until it is in view")
                                      : QAccessibleActionInterface::localizedActionDescription(name);
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        if ((type == QAccessible::TextInterface || type == QAccessible::EditableTextInterface) && m_item &&
            isPasswordField(m_item))
            return nullptr;
        if (type == QAccessible::ActionInterface)
            return qtActions() || (m_item && isInFlickable(m_item))
                       ? static_cast<QAccessibleActionInterface*>(this)
                       : nullptr;
        return m_qt->interface_cast(type);
    }

private:
    QAccessibleActionInterface* qtActions() const { return m_qt->actionInterface(); }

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
