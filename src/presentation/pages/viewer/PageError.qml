import QtQuick
import Kestro

// A picture that did not load: a broken-image icon, the message and a retry button. It tells
// the page its retry while it stands, so that select on the page retries too.
Item {
    id: error

    property string message
    property string retryLabel
    property var retryAction: null
    property var registerAction: null
    property var unregisterAction: null

    function register() {
        if (registerAction)
            registerAction(retryAction)
    }
    onRetryActionChanged: register()
    onRegisterActionChanged: register()
    Component.onCompleted: register()
    Component.onDestruction: {
        if (unregisterAction)
            unregisterAction()
    }

    Column {
        anchors.centerIn: parent
        spacing: 12

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "broken_image"
            size: 48
            color: Qt.rgba(1, 1, 1, 0.54)
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: error.message
            color: Qt.rgba(1, 1, 1, 0.7)
        }
        Text {
            objectName: "pageErrorRetry"
            anchors.horizontalCenter: parent.horizontalCenter
            text: error.retryLabel
            color: Theme.primary
            font.weight: Font.DemiBold

            TapHandler {
                onTapped: {
                    if (error.retryAction)
                        error.retryAction()
                }
            }
        }
    }
}
