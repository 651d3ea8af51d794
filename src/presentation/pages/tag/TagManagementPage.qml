import QtQuick
import QtQuick.Controls.Basic
import Kestro

// "Manage Tags": every tag with its colour and usage; "+" creates one, a row's menu edits or
// deletes it. The list follows the tag manager.
FocusScope {
    id: page
    objectName: "tagManagementPage"

    // Given by the router.
    property AppRoute route: null
    readonly property alias model: pageModel

    TagManagementPageModel { id: pageModel }
    Component.onCompleted: pageModel.start()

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

    Item {
        id: appBar
        width: parent.width
        height: 64
        TVFocusable {
            id: back
            objectName: "tagManagementBack"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            onSelect: Router.pop()
            Icon {
                anchors.centerIn: parent
                name: "arrow_back"
                size: 22
                color: Theme.textPrimary
            }
        }
        Text {
            anchors.left: back.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            text: qsTrId("tag.manageTags")
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
        TVFocusable {
            objectName: "tagManagementAdd"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            onSelect: pageModel.openCreateDialog()
            Icon {
                anchors.centerIn: parent
                name: "add"
                size: 24
                color: Theme.textPrimary
            }
        }
    }

    Item {
        anchors.top: appBar.bottom
        anchors.bottom: parent.bottom
        width: parent.width

        BusyIndicator {
            anchors.centerIn: parent
            visible: pageModel.loading
            running: visible
        }

        Loader {
            anchors.centerIn: parent
            active: !pageModel.loading && pageModel.tags.length === 0
            sourceComponent: Column {
                objectName: "tagManagementEmpty"
                spacing: 16
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "label_outline"
                    size: 64
                    color: Theme.textTertiary
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: qsTrId("tag.noTags")
                    color: Theme.textSecondary
                    font.pixelSize: 16
                }
                TVFocusable {
                    objectName: "tagManagementCreateFirst"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: firstRow.implicitWidth + 32
                    height: 44
                    onSelect: pageModel.openCreateDialog()
                    Component.onCompleted: forceActiveFocus()
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: Theme.primary
                    }
                    Row {
                        id: firstRow
                        anchors.centerIn: parent
                        spacing: 8
                        Icon { name: "add"; size: 20; color: Theme.white }
                        Text { text: qsTrId("tag.createFirst"); color: Theme.white; font.pixelSize: 15 }
                    }
                }
            }
        }

        ListView {
            id: list
            objectName: "tagManagementList"
            anchors.fill: parent
            anchors.margins: 16
            visible: !pageModel.loading && pageModel.tags.length > 0
            model: pageModel.tags
            spacing: 10
            clip: true
            focus: true
            // The arrows move the focus between cards, not the view's current index.
            currentIndex: -1
            keyNavigationEnabled: false
            onVisibleChanged: if (visible) list.forceActiveFocus()
            delegate: TagListItem {
                required property var modelData
                required property int index
                objectName: "tagRow_" + index
                width: list.width
                name: modelData.name
                colorHex: modelData.colorHex
                usageText: modelData.usageText
                autofocus: index === 0
                onActivated: pageModel.openRowMenu(modelData.id)
            }
        }
    }
}
