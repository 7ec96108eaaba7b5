#pragma once
// Small trees for the model tests: built from a compact text, described back as text, and
// every model and proxy watched by QAbstractItemModelTester.

#include "Config.h"
#include "ConfigSaver.h"
#include "DeviceTree/Manager.h"
#include "DeviceTree/SearchModel.h"
#include "DeviceTree/SearchProxyModel.h"
#include "DeviceTree/TreeProxies.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QStringList>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace treetest {

// The tree text: items separated by ",", children in "( )". "F:name" folder, "V:name" view
// (children are its channels, named), "D:name" device (children are its channels), "D:@addr"
// an unnamed device at that address, "C:name" a channel of the enclosing device or view.
QJsonArray treeFromText(const QString& text);
// The reverse of treeFromText for what a model shows (in its row order).
QString describe(const QAbstractItemModel& model, const QModelIndex& parent = QModelIndex());

// Collects the failures the model testers report (they log, and the test checks at the end).
class TesterFailures
{
public:
    TesterFailures();
    ~TesterFailures();
    QStringList lines() const;

private:
    QtMessageHandler m_previous;
};

// A manager over a config whose saves are counted, with a tester on every model and proxy.
class TreeFixture : public ::testing::Test
{
protected:
    TreeFixture();
    ~TreeFixture() override;
    void TearDown() override;

    void load(const QString& text);
    // Lets the event loop turn, so coalesced saves run.
    static void turnEventLoop();
    DeviceTree::Model& model() { return *m_manager.model(); }
    QModelIndex at(const QString& path) { return model().indexByPath(path); }
    QString tree() { return describe(model()); }

    TesterFailures m_failures;
    Config m_config;
    DeviceTree::Manager m_manager{&m_config};
    int m_saves = 0;
    ConfigSaver m_saver{[this] {
        ++m_saves;
        return true;
    }};
    std::vector<std::unique_ptr<QAbstractItemModelTester>> m_testers;
};

} // namespace treetest
