import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The stored abnormal exits, newest first, each opening its detail.
SettingsDialogFrame {
    id: dialog
    objectName: "crashRecordsDialog"

    maxWidth: 480
    maxHeight: 0.8 * (parent ? parent.height : 600)
    title: qsTrId("settings.diagnostics.crashRecords")
    contentHeight: recordsModel.rows.length > 0 ? records.implicitHeight : 160

    CrashRecordsModel {
        id: recordsModel
    }
    Component.onCompleted: recordsModel.start()

    DialogCloseButton {
        objectName: "crashRecordsClose"
        x: dialog.bodyWidth - width
        y: -height - 16
        // The first record takes the focus when there is one.
        focus: recordsModel.rows.length === 0
        onSelect: dialog.close(undefined)
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: recordsModel.loading
        running: visible
    }
    Column {
        anchors.centerIn: parent
        visible: !recordsModel.loading && recordsModel.rows.length === 0
        spacing: 12
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "check_circle"
            color: Theme.success
        }
        Text {
            objectName: "crashRecordsEmpty"
            text: qsTrId("settings.diagnostics.noCrashRecords")
            color: Theme.textSecondary
            font.pixelSize: 14
        }
    }
    Flickable {
        width: dialog.bodyWidth
        height: dialog.bodyHeight
        contentHeight: records.implicitHeight
        clip: true
        visible: recordsModel.rows.length > 0

        Column {
            id: records
            width: dialog.bodyWidth
            Repeater {
                model: recordsModel.rows
                FocusableListTile {
                    id: recordRow
                    required property var modelData
                    required property int index
                    objectName: "crashRecord_" + index
                    width: records.width
                    autofocus: index === 0
                    title: modelData.title
                    subtitle: modelData.subtitle
                    titleBold: true
                    titleColor: dialog.severityColor(modelData.severity)
                    leading: Component {
                        Rectangle {
                            width: 8
                            height: 8
                            radius: 4
                            color: dialog.severityColor(recordRow.modelData.severity)
                        }
                    }
                    onTap: {
                        dialog.close(undefined)
                        recordsModel.openDetail(recordRow.index)
                    }
                }
            }
        }
    }
}
