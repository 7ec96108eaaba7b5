// The device tree's JSON text: the predecessor's tree text and the configuration's "deviceTree"
// array, read into items and written back both ways (as QJsonArray and straight from the items).
#include "DeviceTree/ConfigTree.h"
#include "DeviceTree/JsonTextWriter.h"
#include "FuzzSupport.h"

#include <QJsonDocument>
#include <QtGlobal>

namespace {

void checkWrittenForms(const DeviceTree::ConfigTree& tree)
{
    const QJsonArray array = tree.toJson();
    QByteArray direct;
    JsonTextWriter writer(direct);
    tree.writeJson(writer);
    writer.finish();
    fuzz::require(direct == QJsonDocument(array).toJson(QJsonDocument::Indented),
                  "the text written from the items is the array's text");
    DeviceTree::ConfigTree again;
    again.importConfigRoot(array);
    fuzz::require(again.toJson() == array, "a saved tree reads back the same");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<int>(size));
    DeviceTree::ConfigTree legacy;
    if (legacy.importLegacyRoot(QString::fromUtf8(bytes)))
        checkWrittenForms(legacy);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (document.isArray()) {
        DeviceTree::ConfigTree tree;
        tree.importConfigRoot(document.array());
        checkWrittenForms(tree);
    }
    return 0;
}
