import QtQuick
import QtQuick.Controls.Basic
import Kestro

// One exit record: its reason and time, the signal and fault address, and the decoded text
// read off the UI thread.
SettingsDialogFrame {
    id: dialog
    objectName: "crashDetailDialog"

    property string summaryText
    property string signalLine
    property string severity
    property string decodedTextPath

    maxWidth: 640
    maxHeight: 0.8 * (parent ? parent.height : 600)
    title: qsTrId("settings.diagnostics.crashDetail")
    contentHeight: 10000

    readonly property bool tvLayout: DeviceUtils.isTV(width, height)

    CrashDetailModel {
        id: detailModel
        decodedTextPath: dialog.decodedTextPath
    }
    Component.onCompleted: detailModel.start()

    DialogCloseButton {
        objectName: "crashDetailClose"
        x: dialog.bodyWidth - width
        y: -height - 16
        focus: detailModel.text.length === 0
        onSelect: dialog.close(undefined)
    }
    Column {
        id: head
        width: dialog.bodyWidth
        spacing: 6
        Text {
            objectName: "crashDetailSummary"
            width: parent.width
            wrapMode: Text.Wrap
            text: dialog.summaryText
            color: dialog.severityColor(dialog.severity)
            font.family: "monospace"
            font.weight: Font.DemiBold
        }
        Text {
            objectName: "crashDetailSignal"
            visible: dialog.signalLine.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            text: dialog.signalLine
            color: Theme.textSecondary
            font.family: "monospace"
            font.pixelSize: 12
        }
    }
    Item {
        y: head.height + 12
        width: dialog.bodyWidth
        height: dialog.bodyHeight - y
        BusyIndicator {
            anchors.centerIn: parent
            visible: detailModel.loading
            running: visible
        }
        RemoteScrollableText {
            objectName: "crashDetailText"
            anchors.fill: parent
            visible: !detailModel.loading && detailModel.text.length > 0
            focus: visible
            fontSize: dialog.tvLayout ? 14 : 12
            text: detailModel.text
        }
        Text {
            objectName: "crashDetailRawOnly"
            visible: !detailModel.loading && detailModel.text.length === 0
            text: qsTrId("settings.diagnostics.rawOnly")
            color: Theme.textSecondary
            font.pixelSize: 14
        }
    }
}
