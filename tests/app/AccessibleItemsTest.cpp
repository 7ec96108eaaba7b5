// What assistive technology is told about Quick items through the application's description of
// them: the role a control's QML sets, a password field's name, rows scrolled out of a view.
#include "AccessibleItems.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Qt's attached `Accessible` object of an item (its class has no public header).
QObject* attachedAccessible(QObject* item)
{
    for (QObject* child : item->children()) {
        if (qstrcmp(child->metaObject()->className(), "QQuickAccessibleAttached") == 0)
            return child;
    }
    return nullptr;
}

class AccessibleItemsTest : public testing::Test
{
protected:
    // Creates the QML document (its root a window) and answers the item of that objectName.
    QQuickItem* load(const QByteArray& qml, const char* objectName)
    {
        QQmlComponent component(&m_engine);
        component.setData("import QtQuick 2.15\nimport QtQuick.Controls 2.15\nimport QtQuick.Window 2.15\n"
                          "import \"qrc:/qml/style\"\nimport \"qrc:/qml/SmartWizardPage\"\n" +
                              qml,
                          QUrl("qrc:/test.qml"));
        m_root.reset(component.create());
        EXPECT_TRUE(m_root) << component.errorString().toStdString();
        return m_root ? m_root->findChild<QQuickItem*>(objectName) : nullptr;
    }
    static QAccessibleInterface* describe(QObject* item)
    {
        return QAccessible::queryAccessibleInterface(item);
    }

    QQmlEngine m_engine;
    std::unique_ptr<QObject> m_root;
};

struct RoleCase
{
    const char* name;
    const char* item; // QML of an item named "probe"
    // Sets the attached role to what Qt Quick Controls sets it to when assistive technology
    // starts (-1: leave it).
    int roleQtSetsOnStart;
    QAccessible::Role expected;
};

void PrintTo(const RoleCase& c, std::ostream* os)
{
    *os << c.name;
}

class Roles : public AccessibleItemsTest, public testing::WithParamInterface<RoleCase>
{};

TEST_P(Roles, AControlHasTheRoleItsQmlSets)
{
    const RoleCase& c = GetParam();
    QQuickItem* probe = load(QByteArray("Window { ") + c.item + " }", "probe");
    ASSERT_NE(probe, nullptr);
    if (c.roleQtSetsOnStart >= 0) {
        QObject* attached = attachedAccessible(probe);
        ASSERT_NE(attached, nullptr);
        attached->setProperty("role", c.roleQtSetsOnStart);
    }
    QAccessibleInterface* description = describe(probe);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->role(), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    AccessibleItems, Roles,
    testing::Values(RoleCase{"ButtonBuiltOnControl",
                             "Control { objectName: 'probe'; Accessible.role: Accessible.Button }", -1,
                             QAccessible::Button},
                    RoleCase{"HeadingBuiltOnButton",
                             "Button { objectName: 'probe'; Accessible.role: Accessible.ColumnHeader }", -1,
                             QAccessible::ColumnHeader},
                    RoleCase{"PlainButton", "Button { objectName: 'probe'; Accessible.name: 'OK' }", -1,
                             QAccessible::Button},
                    RoleCase{"CheckBox", "CheckBox { objectName: 'probe'; Accessible.name: 'Select all' }",
                             -1, QAccessible::CheckBox},
                    RoleCase{"CheckableStyleButton",
                             "ZentravoButton { objectName: 'probe'; text: 'Archive'; checkable: true }", -1,
                             QAccessible::CheckBox},
                    RoleCase{"RoundButtonAfterStart",
                             "ZentravoCircleButton { objectName: 'probe'; text: 'Cameras only' }",
                             QAccessible::NoRole, QAccessible::Button}));

TEST_F(AccessibleItemsTest, WizardColumnHeadingStaysAColumnHeaderAfterStart)
{
    QQuickItem* heading =
        load("Window { Item { HeaderCell { objectName: 'heading'; title: 'Status' } } }", "heading");
    ASSERT_NE(heading, nullptr);
    // The heading's button: the first accessible item inside the cell.
    QQuickItem* button = nullptr;
    for (QQuickItem* child : heading->childItems()) {
        if (child->inherits("QQuickButton"))
            button = child;
    }
    ASSERT_NE(button, nullptr);
    attachedAccessible(button)->setProperty("role", QAccessible::Button);
    EXPECT_EQ(describe(button)->role(), QAccessible::ColumnHeader);
    EXPECT_EQ(describe(button)->text(QAccessible::Name), "Status");
}

TEST_F(AccessibleItemsTest, PasswordFieldIsNamedAfterItsLabelAndGivesNoText)
{
    QQuickItem* root = load("Window { ZentravoTextField { objectName: 'field'; echoMode: TextInput.Password; "
                            "accessibleName: 'New password:'; text: 'secret-7731' } }",
                            "field");
    ASSERT_NE(root, nullptr);
    QQuickItem* field = nullptr;
    for (QQuickItem* child : root->childItems()) {
        if (child->inherits("QQuickTextField"))
            field = child;
    }
    ASSERT_NE(field, nullptr);
    // What Qt Quick sets when assistive technology starts; it hides the field's Accessible.name.
    attachedAccessible(field)->setProperty("passwordEdit", true);
    QAccessibleInterface* description = describe(field);
    ASSERT_NE(description, nullptr);
    EXPECT_EQ(description->text(QAccessible::Name), "New password:");
    EXPECT_TRUE(description->state().passwordEdit);
    for (const QAccessible::Text kind : {QAccessible::Name, QAccessible::Value, QAccessible::Description})
        EXPECT_FALSE(description->text(kind).contains("secret")) << kind;
    EXPECT_EQ(description->textInterface(), nullptr);
}

// The wait layer's text is read out, and follows the message the layer is given meanwhile.
TEST_F(AccessibleItemsTest, WaitLayerTextIsReadable)
{
    QQuickItem* layer = load("import \"qrc:/qml\"\n"
                             "Window { PopupWait { objectName: 'layer'; width: 400; height: 300 } }",
                             "layer");
    ASSERT_NE(layer, nullptr);
    for (const QString message : {QStringLiteral("Waiting for the wizard's work on the devices to end..."),
                                  QStringLiteral("Connecting")}) {
        QMetaObject::invokeMethod(layer, "show", Q_ARG(QVariant, message), Q_ARG(QVariant, QVariant()),
                                  Q_ARG(QVariant, QString()), Q_ARG(QVariant, false),
                                  Q_ARG(QVariant, QStringLiteral("journey")));
        auto* text = layer->findChild<QQuickItem*>("waitMessage");
        ASSERT_NE(text, nullptr);
        QAccessibleInterface* description = describe(text);
        ASSERT_NE(description, nullptr) << "assistive technology does not see the text";
        EXPECT_EQ(description->role(), QAccessible::StaticText);
        EXPECT_EQ(description->text(QAccessible::Name), message);
    }
}

TEST_F(AccessibleItemsTest, RowOutOfViewIsOffscreenUntilScrolledTo)
{
    QQuickItem* list =
        load("Window { width: 300; height: 300; visible: true\n"
             "  ListView { objectName: 'list'; width: 200; height: 100; clip: true; cacheBuffer: 1000\n"
             "    model: 20\n"
             "    delegate: Item { objectName: 'row' + index; width: 200; height: 40\n"
             "      Accessible.role: Accessible.ListItem; Accessible.name: 'row ' + index } } }",
             "list");
    ASSERT_NE(list, nullptr);
    const auto row = [list](const QString& name) -> QQuickItem* {
        for (QQuickItem* item : list->property("contentItem").value<QQuickItem*>()->childItems()) {
            if (item->objectName() == name)
                return item;
        }
        return nullptr;
    };
    // Rows beyond the view are made in the background, within the view's cache.
    ASSERT_TRUE(QTest::qWaitFor([&] { return row("row5") != nullptr; }, 5000));
    QQuickItem* first = row("row0");
    QQuickItem* sixth = row("row5");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(sixth, nullptr);
    EXPECT_FALSE(describe(first)->state().offscreen);
    EXPECT_TRUE(describe(sixth)->state().offscreen) << "the row lies below the list's bottom edge";

    QAccessibleActionInterface* actions = describe(sixth)->actionInterface();
    ASSERT_NE(actions, nullptr);
    ASSERT_TRUE(actions->actionNames().contains("ScrollTo"));
    actions->doAction("ScrollTo");
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 5 * 40 + 40 - 100)
        << "the least scroll that shows it";
    EXPECT_FALSE(describe(sixth)->state().offscreen);
    EXPECT_TRUE(describe(first)->state().offscreen);

    describe(first)->actionInterface()->doAction("ScrollTo");
    EXPECT_DOUBLE_EQ(list->property("contentY").toReal(), 0);
    EXPECT_FALSE(describe(first)->state().offscreen);
}

} // namespace

int main(int argc, char** argv)
{
    // The shown window of the list test is drawn without OpenGL on the offscreen platform.
    qputenv("QT_QUICK_BACKEND", "software");
    QGuiApplication app(argc, argv);
    // As a screen reader on the bus makes it: Qt Quick then describes the items it creates.
    QAccessible::setActive(true);
    AccessibleItems::install();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
