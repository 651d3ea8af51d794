import QtQuick
import Kestro

// Shown in place of a season's episodes when they failed to load: what failed, why, and Retry.
// While a retry runs the slot above spins and Retry does nothing.
Item {
    id: view

    // The reason in the user's words (episodeLoadFailureReason).
    property string reason
    property bool retrying
    property var retryAction: null

    implicitWidth: column.implicitWidth
    implicitHeight: column.implicitHeight

    function retry() {
        if (!retrying && retryAction)
            retryAction()
    }

    Column {
        id: column
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(implicitWidth, view.width > 0 ? view.width : implicitWidth)

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 40
            height: 40
            Icon {
                objectName: "episodeErrorIcon"
                anchors.centerIn: parent
                visible: !view.retrying
                name: "cloud_off"
                size: 40
                color: Qt.rgba(0.58, 0.64, 0.72, 0.7)
            }
            // The small progress ring of a running retry.
            Rectangle {
                objectName: "episodeRetrySpinner"
                anchors.fill: parent
                anchors.margins: 8
                visible: view.retrying
                radius: width / 2
                color: "transparent"
                border.width: 2.5
                border.color: Qt.rgba(1, 1, 1, 0.25)
                Rectangle {
                    width: 6
                    height: 6
                    radius: 3
                    color: "white"
                    x: parent.width / 2 - 3
                    y: -2
                }
                RotationAnimation on rotation {
                    running: view.retrying
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                }
            }
        }
        Item { width: 1; height: 12 }
        Text {
            objectName: "episodeErrorTitle"
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("mediaServer.episodesLoadFailed")
            color: Theme.textStrong
            font.pixelSize: 15
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "episodeErrorReason"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, Math.max(view.width, 200))
            text: view.reason
            color: Theme.textTertiary
            font.pixelSize: 13
            wrapMode: Text.Wrap
            horizontalAlignment: Text.AlignHCenter
        }
        Item { width: 1; height: 16 }
        DialogActionButton {
            objectName: "episodeRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            label: qsTrId("common.retry")
            role: "primary"
            onPressed: view.retry()
            onActiveFocusChanged: {
                if (activeFocus)
                    Qt.callLater(() => {
                        if (view.visible)
                            EpisodeLoadErrors.ensureVisible(view)
                    })
            }
        }
    }
}
