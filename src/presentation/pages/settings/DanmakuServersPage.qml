import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The comment servers: the built-ins and the user's own in one list, as the repository's
// stream gives them. A built-in only switches on and off; a user server opens its edit dialog
// and, on a long press, its menu. "+" adds a server, and takes the focus while the list is
// empty or failed.
FocusScope {
    id: page
    objectName: "danmakuServersPage"

    // Given by the router.
    property AppRoute route: null
    readonly property alias model: pageModel

    DanmakuServersPageModel {
        id: pageModel
        onPhaseChanged: page.placeFocus()
    }
    Component.onCompleted: {
        pageModel.start()
        page.placeFocus()
    }

    function placeFocus() {
        if (pageModel.phase === "empty" || pageModel.phase === "failed")
            addButton.forceActiveFocus()
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    SettingsAppBar {
        id: appBar
        objectName: "danmakuServers"
        title: qsTrId("danmaku.servers.title")
    }
    TVFocusable {
        id: addButton
        objectName: "danmakuServersAdd"
        z: 3
        anchors.right: parent.right
        anchors.rightMargin: 12
        anchors.verticalCenter: appBar.verticalCenter
        width: 40
        height: 40
        borderRadius: 10
        focusScale: 1
        onSelect: pageModel.addServer()
        ToolTip.visible: addHover.hovered
        ToolTip.text: qsTrId("danmaku.servers.addServer")
        HoverHandler { id: addHover }
        Icon {
            anchors.centerIn: parent
            name: "add"
            color: Theme.textPrimary
        }
    }

    Item {
        id: body
        y: appBar.height
        width: parent.width
        height: parent.height - appBar.height

        BusyIndicator {
            anchors.centerIn: parent
            visible: pageModel.phase === "loading"
            running: visible
        }
        Text {
            objectName: "danmakuServersNotice"
            anchors.centerIn: parent
            visible: pageModel.phase === "empty" || pageModel.phase === "failed"
            text: pageModel.phase === "failed" ? qsTrId("danmaku.servers.loadFailed")
                                               : qsTrId("danmaku.servers.addServer")
            color: Theme.textPrimary
            opacity: 0.5
            font.pixelSize: 14
        }

        ListView {
            id: list
            objectName: "danmakuServersList"
            anchors.fill: parent
            anchors.margins: 16
            visible: pageModel.phase === "list"
            model: pageModel.servers
            spacing: 8
            clip: true
            focus: true
            // The arrows move the focus between rows, not the view's current index.
            currentIndex: -1
            keyNavigationEnabled: false
            delegate: FocusableListTile {
                id: row
                required property int index
                required property string key
                required property string serverTitle
                required property string serverSubtitle
                required property bool builtin
                required property bool serverEnabled
                objectName: "danmakuServer_" + index
                width: list.width
                autofocus: index === 0
                title: row.serverTitle
                subtitle: row.serverSubtitle
                leading: Component {
                    Icon {
                        objectName: "danmakuServerIcon"
                        name: row.builtin ? "verified" : "dns"
                        color: row.serverEnabled ? Theme.primary : Theme.textPrimary
                        opacity: row.serverEnabled ? 1 : 0.4
                    }
                }
                trailing: Component {
                    Row {
                        spacing: 4
                        FocusableSwitch {
                            objectName: row.objectName + "Switch"
                            anchors.verticalCenter: parent.verticalCenter
                            // Only the pointer reaches it: the row is the focus stop.
                            activeFocusOnTab: false
                            value: row.serverEnabled
                            onToggled: (value) => pageModel.setEnabled(row.key, value)
                        }
                        Item {
                            objectName: row.objectName + "Delete"
                            visible: !row.builtin
                            anchors.verticalCenter: parent.verticalCenter
                            width: 40
                            height: 40
                            ToolTip.visible: deleteArea.containsMouse
                            ToolTip.text: qsTrId("common.delete")
                            Icon {
                                anchors.centerIn: parent
                                name: "delete"
                                color: Theme.error
                            }
                            MouseArea {
                                id: deleteArea
                                anchors.fill: parent
                                hoverEnabled: true
                                onClicked: pageModel.confirmDelete(row.key)
                            }
                        }
                    }
                }
                Rectangle {
                    z: -1
                    anchors.fill: parent
                    radius: 12
                    color: Theme.surface
                }
                onTap: pageModel.choose(row.key)
                onLongPress: if (!row.builtin) pageModel.showActions(row.key)
            }
        }
    }
}
