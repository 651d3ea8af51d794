import QtQuick
import Kestro

// A media list that failed to load: the error, the message and a Retry button. The two fixed
// texts are English in every language.
Item {
    id: state

    property string message
    property string retryLabel: "Retry"
    signal retry()

    Column {
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12

        Rectangle {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 72
            height: 72
            radius: 36
            color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.12)
            Icon {
                anchors.centerIn: parent
                name: "error_outline"
                size: 36
                color: Theme.error
            }
        }
        Text {
            objectName: "errorStateTitle"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: "Something went wrong"
            color: Theme.textPrimary
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        Text {
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: state.message
            color: Theme.textSecondary
            font.pixelSize: 14
        }
        DialogActionButton {
            objectName: "errorStateRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            width: 160
            label: state.retryLabel
            role: "primary"
            onPressed: state.retry()
        }
    }
}
