import QtQuick
import Kestro

// The full-screen frame of the viewers: the page's body on black with the top bar above it and
// an optional bottom bar below, both fading out together when the controls hide (and taking no
// clicks then). The body holds the focus and passes its keys to `keyHandler`.
FocusScope {
    id: frame

    property string title
    property Component actions: null
    property Component bottomBar: null
    property QtObject keyHandler: null
    property bool autoHide: false
    // A tap on the body shows or hides the controls.
    property bool tapToggles: false
    default property alias content: body.data
    readonly property alias chrome: chrome

    signal back()

    Rectangle {
        anchors.fill: parent
        color: "black"
    }
    ViewerChrome {
        id: chrome
        objectName: "fullscreen-viewer"
        anchors.fill: parent
        focus: true
        topBar: topBarScope
        keyHandler: frame.keyHandler
        autoHide: frame.autoHide

        Item {
            id: body
            anchors.fill: parent
        }
        TapHandler {
            enabled: frame.tapToggles
            onTapped: chrome.toggleControls()
        }
        FocusScope {
            id: topBarScope
            objectName: "viewer-top-bar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: topBar.implicitHeight
            opacity: chrome.controlsVisible ? 1 : 0
            enabled: chrome.controlsVisible
            Behavior on opacity { NumberAnimation { duration: 220 } }

            ViewerTopBar {
                id: topBar
                anchors.fill: parent
                title: frame.title
                actions: frame.actions
                onBack: frame.back()
            }
        }
        Loader {
            objectName: "viewerBottomBar"
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            sourceComponent: frame.bottomBar
            opacity: chrome.controlsVisible ? 1 : 0
            enabled: chrome.controlsVisible
            Behavior on opacity { NumberAnimation { duration: 220 } }
        }
    }
}
