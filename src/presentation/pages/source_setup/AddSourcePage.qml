import QtQuick
import QtQuick.Controls.Basic
import Kestro

// Adds a source or creates a playlist: the discovered servers and the type grid, or the form of
// a picked type or server. Back (the leading button, Escape or the remote's back) steps from a
// form to the grid, and closes the page from the grid.
FocusScope {
    id: page
    objectName: "addSourcePage"

    // The form on show, {url, properties, title}, or null for the main view.
    property var form: null
    readonly property alias model: model
    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wide: !tvLayout && Window.width >= 600
    readonly property real sideMargin: tvLayout ? 48 : wide ? 32 : 20
    readonly property var grid: model.gridLayout(Window.width, Window.height)

    AddSourcePageModel { id: model }

    // The scan starts once the page has drawn its first frame.
    property bool scanAfterFrame: true
    Connections {
        target: page.Window.window
        enabled: page.scanAfterFrame
        function onFrameSwapped() {
            page.scanAfterFrame = false
            model.start()
        }
    }
    Component.onCompleted: if (page.Window.window) page.Window.window.update()

    function openForm(view) {
        page.form = view
        formLoader.setSource(view.url, view.properties)
    }
    function closeForm() {
        formLoader.source = ""
        page.form = null
        Qt.callLater(() => { const first = cards.itemAt(0); if (first) first.forceActiveFocus() })
    }
    function back() {
        if (page.form)
            page.closeForm()
        else
            Router.pop()
    }
    function openPlaylistDialog() {
        Router.openModal("CreatePlaylistDialog", { "create": (name) => model.createPlaylist(name) },
                         { "barrierColor": Theme.modalBarrier, "barrierDismissible": true })
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            page.back()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Item {
        id: bar
        width: parent.width
        height: 56

        MediaServerFormStop {
            id: backButton
            objectName: "addSourceBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            activeFocusOnTab: true
            onTap: page.back()
            Rectangle {
                anchors.fill: parent
                radius: 24
                color: "transparent"
                border.color: "white"
                border.width: backButton.isFocused && page.tvLayout ? 3 : 0
            }
            Icon {
                anchors.centerIn: parent
                name: page.form ? "arrow_back" : "close"
                color: Theme.textPrimary
            }
        }
        Text {
            objectName: "addSourceTitle"
            anchors.left: backButton.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: page.form ? page.form.title : qsTrId("sources.addSource")
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        BusyIndicator {
            objectName: "scanSpinner"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            width: 20
            height: 20
            visible: !page.form && model.isScanning
            running: visible
        }
        MediaServerFormStop {
            id: rescan
            objectName: "rescanButton"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            visible: !page.form && !model.isScanning
            activeFocusOnTab: true
            onTap: model.rescan()
            Rectangle {
                anchors.fill: parent
                radius: 24
                color: "transparent"
                border.color: "white"
                border.width: rescan.isFocused && page.tvLayout ? 3 : 0
            }
            Icon {
                anchors.centerIn: parent
                name: "refresh"
                color: Theme.textPrimary
            }
            HoverHandler { id: rescanHover }
            ToolTip.visible: rescanHover.hovered
            ToolTip.text: qsTrId("sources.rescanNetwork")
        }
    }

    Flickable {
        id: mainView
        objectName: "addSourceMain"
        y: bar.height
        width: parent.width
        height: parent.height - bar.height
        visible: !page.form
        clip: true
        contentHeight: main.height + (page.tvLayout ? 64 : 48)

        FocusScope {
            width: mainView.width
            height: mainView.contentHeight
            focus: !page.form

        Column {
            id: main
            x: page.sideMargin
            y: page.tvLayout ? 24 : 16
            width: mainView.width - 2 * page.sideMargin

            SourceSectionTitle {
                width: parent.width
                title: qsTrId("sources.discoveredServers")
                icon: "wifi_find"
                trailing: model.isScanning ? scanChip : null
            }
            ScanningStateCard {
                objectName: "scanningCard"
                width: parent.width
                visible: model.servers.length === 0
                progress: model.progress
                isScanning: model.isScanning
                networkPrefixes: model.networkPrefixes
            }
            Column {
                width: parent.width
                spacing: 12
                Repeater {
                    model: page.model.servers
                    DiscoveredServerCard {
                        required property var modelData
                        required property int index
                        objectName: "serverCard" + index
                        width: main.width
                        host: modelData.host
                        port: modelData.port
                        serverType: modelData.serverType
                        name: modelData.name
                        serverInfo: modelData.serverInfo
                        onPressed: page.openForm(page.model.serverForm(index))
                    }
                }
            }
            SourceSectionTitle {
                width: parent.width
                title: qsTrId("sources.addManually")
                icon: "add_circle_outline"
            }
            Grid {
                id: typeGrid
                objectName: "typeGrid"
                width: parent.width
                columns: page.grid.columns
                spacing: page.grid.spacing
                readonly property real cardWidth: (width - (columns - 1) * spacing) / columns
                Repeater {
                    id: cards
                    model: page.model.typeCards
                    SourceTypeSelectionCard {
                        required property var modelData
                        required property int index
                        objectName: "typeCard_" + modelData.sourceType
                        width: typeGrid.cardWidth
                        height: typeGrid.cardWidth / page.grid.ratio
                        sourceType: modelData.sourceType
                        title: modelData.title
                        description: modelData.description
                        autofocus: index === 0
                        focus: index === 0
                        onTap: {
                            if (modelData.sourceType === "playlist")
                                page.openPlaylistDialog()
                            else
                                page.openForm(page.model.typeForm(modelData.sourceType))
                        }
                    }
                }
            }
        }
        }
    }

    Flickable {
        id: formView
        objectName: "addSourceForm"
        y: bar.height
        width: parent.width
        height: parent.height - bar.height
        visible: page.form !== null
        clip: true
        contentHeight: formLoader.height + (page.tvLayout ? 64 : 48)

        FocusScope {
            width: formView.width
            height: formView.contentHeight
            focus: page.form !== null
            Loader {
                id: formLoader
                x: page.sideMargin
                y: page.tvLayout ? 24 : 16
                width: formView.width - 2 * page.sideMargin
                focus: true
                onLoaded: item.forceActiveFocus()
            }
        }
        Connections {
            target: formLoader.item
            ignoreUnknownSignals: true
            function onCancelled() { page.closeForm() }
            function onSaved() { Router.pop() }
        }
    }

    Component {
        id: scanChip
        Row {
            spacing: 8
            Canvas {
                id: ring
                readonly property real value: model.progress / 100
                anchors.verticalCenter: parent.verticalCenter
                width: 14
                height: 14
                onValueChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.lineWidth = 2
                    ctx.strokeStyle = Theme.primary
                    ctx.beginPath()
                    ctx.arc(7, 7, 6, -Math.PI / 2, -Math.PI / 2 + 2 * Math.PI * value)
                    ctx.stroke()
                }
            }
            Text {
                objectName: "scanProgressText"
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("sources.scanning").arg(model.progress)
                color: Theme.textTertiary
                font.pixelSize: 12
            }
        }
    }
}
