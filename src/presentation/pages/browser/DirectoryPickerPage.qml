import QtQuick
import QtQuick.Controls.Basic
import Kestro

// Picks the destination folder of a copy or a move within one source. Its route closes with
// the chosen folder's path on confirm, with nothing on Cancel or back.
FocusScope {
    id: page
    objectName: "directoryPickerPage"

    property AppRoute route: null
    property string sourceId
    property string operation: "copy"
    property int itemCount: 1
    property var excludePaths: []
    property string initialPath: "/"
    readonly property alias model: pageModel

    TVFocusTraversal.root: true

    DirectoryPickerModel {
        id: pageModel
        sourceId: page.sourceId
        operation: page.operation
        itemCount: page.itemCount
        excludePaths: page.excludePaths
        initialPath: page.initialPath
    }
    Component.onCompleted: pageModel.start()

    function close(result) {
        if (page.route)
            Router.removeRoute(page.route, result)
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            page.close(undefined)
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scaffoldBackground
    }

    Column {
        anchors.fill: parent

        Item {
            width: parent.width
            height: 56
            TVFocusable {
                objectName: "pickerCancel"
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                width: 80
                height: 40
                borderRadius: 8
                focusScale: 1
                onSelect: page.close(undefined)
                Text {
                    anchors.centerIn: parent
                    text: qsTrId("common.cancel")
                    color: Theme.primary
                    font.pixelSize: 15
                }
            }
            Text {
                objectName: "pickerTitle"
                anchors.centerIn: parent
                text: pageModel.title
                color: Theme.textPrimary
                font.pixelSize: 18
                font.weight: Font.DemiBold
            }
        }

        TVFocusable {
            objectName: "pickerNewFolder"
            width: parent.width
            height: 52
            borderRadius: 8
            onSelect: pageModel.newFolder()
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 12
                Icon {
                    name: "create_new_folder"
                    size: 22
                    color: Theme.primary
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: qsTrId("fileOperations.newFolder")
                    color: Theme.primary
                    font.pixelSize: 15
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.divider
            }
        }

        Item {
            width: parent.width
            height: 44
            Icon {
                id: barIcon
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                name: "folder"
                size: 18
                color: Theme.textSecondary
            }
            ListView {
                objectName: "pickerCrumbs"
                anchors.left: barIcon.right
                anchors.leftMargin: 8
                anchors.right: parent.right
                height: parent.height
                orientation: ListView.Horizontal
                clip: true
                model: pageModel.crumbs
                delegate: Row {
                    required property var modelData
                    required property int index
                    height: ListView.view.height
                    Text {
                        visible: index > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: " / "
                        color: Theme.textTertiary
                        font.pixelSize: 14
                    }
                    TVFocusable {
                        objectName: "pickerCrumb_" + modelData.path
                        anchors.verticalCenter: parent.verticalCenter
                        width: crumbText.implicitWidth + 12
                        height: crumbText.implicitHeight + 8
                        borderRadius: 6
                        onSelect: pageModel.open(modelData.path)
                        Text {
                            id: crumbText
                            anchors.centerIn: parent
                            text: modelData.label
                            color: modelData.current ? Theme.textPrimary : Theme.primary
                            font.pixelSize: 14
                        }
                    }
                }
            }
        }

        Item {
            id: body
            width: parent.width
            height: page.height - 56 - 52 - 44 - bottomBar.height

            BusyIndicator {
                anchors.centerIn: parent
                visible: pageModel.isLoading
                running: visible
            }
            Column {
                objectName: "pickerError"
                anchors.centerIn: parent
                spacing: 12
                visible: !pageModel.isLoading && pageModel.hasError
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "error_outline"
                    size: 48
                    color: Theme.error
                }
                Text {
                    text: qsTrId("fileOperations.openFolderFailed")
                    color: Theme.textPrimary
                    font.pixelSize: 15
                }
                TVFocusable {
                    objectName: "pickerRetry"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: 100
                    height: 36
                    borderRadius: 8
                    onSelect: pageModel.retry()
                    Text {
                        anchors.centerIn: parent
                        text: qsTrId("common.retry")
                        color: Theme.primary
                        font.pixelSize: 14
                    }
                }
            }
            Column {
                objectName: "pickerEmpty"
                anchors.centerIn: parent
                spacing: 12
                visible: !pageModel.isLoading && !pageModel.hasError && pageModel.folders.length === 0
                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: "folder_open"
                    size: 64
                    color: Theme.textTertiary
                }
                Text {
                    text: qsTrId("browser.folderEmpty")
                    color: Theme.textSecondary
                    font.pixelSize: 15
                }
            }
            ListView {
                objectName: "pickerFolders"
                anchors.fill: parent
                visible: !pageModel.isLoading && !pageModel.hasError && pageModel.folders.length > 0
                clip: true
                model: visible ? pageModel.folders : []
                delegate: TVFocusable {
                    required property var modelData
                    required property int index
                    objectName: "pickerFolder_" + modelData.name
                    width: ListView.view.width
                    height: 52
                    autofocus: index === 0
                    onSelect: pageModel.open(modelData.path)
                    Icon {
                        id: folderIcon
                        x: 16
                        anchors.verticalCenter: parent.verticalCenter
                        name: "folder"
                        size: 24
                        color: Theme.folderPickerIcon
                    }
                    Text {
                        anchors.left: folderIcon.right
                        anchors.leftMargin: 12
                        anchors.right: chevron.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.name
                        color: Theme.textPrimary
                        font.pixelSize: 15
                        elide: Text.ElideRight
                    }
                    Icon {
                        id: chevron
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        name: "chevron_right"
                        size: 22
                        color: Theme.textTertiary
                    }
                }
            }
        }

        Rectangle {
            id: bottomBar
            width: parent.width
            height: bottomColumn.implicitHeight + 32
            color: Theme.surface
            Column {
                id: bottomColumn
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                Text {
                    text: qsTrId("fileOperations.currentLocation")
                    color: Theme.textSecondary
                    font.pixelSize: 12
                }
                Text {
                    objectName: "pickerLocation"
                    width: parent.width
                    text: pageModel.locationText
                    color: Theme.textPrimary
                    font.pixelSize: 14
                    elide: Text.ElideMiddle
                }
                TVFocusable {
                    objectName: "pickerConfirm"
                    width: parent.width
                    height: 50
                    borderRadius: 12
                    focusScale: 1.02
                    focusColor: "white"
                    onSelect: page.close(pageModel.currentPath)
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: Theme.primary
                    }
                    Text {
                        objectName: "pickerConfirmText"
                        anchors.centerIn: parent
                        text: pageModel.confirmText
                        color: "white"
                        font.pixelSize: 16
                    }
                }
            }
        }
    }
}
