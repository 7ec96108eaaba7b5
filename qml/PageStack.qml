import QtQuick 2.15
import QtQuick.Controls 2.15
import Main 1.0

// The pages of the main window. A page offers init(data) and cleanup().
StackView {
    id: pages
    property int pageId: PageId.Empty

    // Documents of the pages; an id without one, or whose document is not part of this build,
    // shows the empty page.
    readonly property var routes: {
        var table = {}
        table[PageId.Video] = "./Pages/PageVideo.qml"
        table[PageId.CloudInformation] = "./Pages/PageCloudInformation.qml"
        table[PageId.Maintenance] = "./Pages/PageMaintenance.qml"
        table[PageId.NetworkSettings] = "./Pages/PageNetworkSettings.qml"
        table[PageId.USER_DATABASE] = "./Pages/PageDatabaseUser.qml"
        table[PageId.TIME_SETTINGS] = "./Pages/PageTimeSettings.qml"
        table[PageId.DIGITAL_CHANNEL] = "./Pages/DigitalChannels/PageDigitalChannel.qml"
        table[PageId.ChangePassword] = "./Pages/PageChangePassword.qml"
        table[PageId.Service] = "./Pages/PageService.qml"
        table[PageId.WIFI_SETTINGS] = "./Pages/PageWifiSettings.qml"
        table[PageId.StorageManagement] = "./Pages/PageStorageManagement.qml"
        table[PageId.RecordSettings] = "./Pages/PageRecordSettings.qml"
        table[PageId.EDIT_DIGITAL_CHANNEL] = "./Pages/DigitalChannels/PageEditDigitChannel.qml"
        table[PageId.VideoOverlay] = "./Pages/PageVideoOverlay.qml"
        table[PageId.OperatingMode] = "./Pages/PageOperatingModeSettings.qml"
        table[PageId.AlarmMotion] = "./Pages/PageAlarmMotion.qml"
        return table
    }

    // A routed page whose document is not part of this build yet shows a page that says so.
    function componentFor(id) {
        var source = routes[id]
        if (source === undefined)
            return null
        var component = Qt.createComponent(Qt.resolvedUrl(source), Component.PreferSynchronous)
        if (component.status !== Component.Ready) {
            console.log("Page not available: " + source)
            return { component: Qt.resolvedUrl("./Pages/PageUnavailable.qml"),
                     properties: { pageName: source.replace(/^.*\//, "").replace(".qml", "") } }
        }
        return { component: component, properties: {} }
    }

    function showPage(id, data) {
        if (currentItem && currentItem.cleanup)
            currentItem.cleanup()
        var page = componentFor(id)
        if (!page) {
            pages.pageId = PageId.Empty
            clear(StackView.Immediate)
            push(Qt.resolvedUrl("./Pages/PageEmpty.qml"), {}, StackView.Immediate)
        } else {
            pages.pageId = id
            push(page.component, page.properties, StackView.Immediate)
        }
        var given = id === PageId.Video ? 0 : (id === PageId.ChangePassword ? undefined : data)
        if (currentItem && currentItem.init)
            currentItem.init(given)
    }

    // The digital-channel pages move between the list and the edit page themselves.
    Connections {
        target: typeof modelChannelList !== "undefined" ? modelChannelList : null
        ignoreUnknownSignals: true
        function onShowPage(pageId, data) { pages.showPage(pageId, data) }
    }

    Component.onCompleted: showPage(PageId.Empty, undefined)
    Component.onDestruction: if (currentItem && currentItem.cleanup) currentItem.cleanup()
}
