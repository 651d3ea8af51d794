import QtQuick
import QtQuick.Controls
import Kestro

// The root navigator: page routes in a StackView, dialogs and sheets in a layer above it.
// RouterViewController decides every step; this file carries the StackView calls out.
FocusScope {
    id: view

    function useTransition(kind) {
        // The style's transitions are kept the first time, before any is swapped out. The
        // controller's first call comes before Component.onCompleted.
        if (!defaults.saved) {
            defaults.pushEnter = stack.pushEnter
            defaults.pushExit = stack.pushExit
            defaults.popEnter = stack.popEnter
            defaults.popExit = stack.popExit
            defaults.replaceEnter = stack.replaceEnter
            defaults.replaceExit = stack.replaceExit
            defaults.saved = true
        }
        if (kind === "fade") {
            stack.pushEnter = fadeIn
            stack.pushExit = holdUnder
            stack.popEnter = holdUnder
            stack.popExit = fadeOut
            stack.replaceEnter = fadeIn
            stack.replaceExit = holdUnder
        } else {
            stack.pushEnter = defaults.pushEnter
            stack.pushExit = defaults.pushExit
            stack.popEnter = defaults.popEnter
            stack.popExit = defaults.popExit
            stack.replaceEnter = defaults.replaceEnter
            stack.replaceExit = defaults.replaceExit
        }
    }

    function operationFor(kind, immediate) {
        return immediate || kind === "none" ? StackView.Immediate : StackView.Transition
    }

    RouterViewController {
        id: controller
        view: view
        stackView: stack
        modalLayer: modalLayer
        pageHost: pageHostComponent
        modalHost: modalHostComponent

        onPushRequested: (item, transition, immediate) => {
            if (!item)
                return
            view.useTransition(transition)
            stack.push(item, {}, view.operationFor(transition, immediate))
        }
        onPopRequested: (target, transition, immediate) => {
            if (!target)
                return
            view.useTransition(transition)
            stack.pop(target, view.operationFor(transition, immediate))
        }
        onReplaceRequested: (target, item, transition, immediate) => {
            if (!item)
                return
            view.useTransition(transition)
            stack.replace(target, item, {}, view.operationFor(transition, immediate))
        }
    }

    StackView {
        id: stack
        objectName: "routerStack"
        anchors.fill: parent
        focus: true
    }

    // The platform's standard transitions, kept to switch back after a fading page.
    QtObject {
        id: defaults
        property bool saved: false
        property Transition pushEnter
        property Transition pushExit
        property Transition popEnter
        property Transition popExit
        property Transition replaceEnter
        property Transition replaceExit
    }

    Transition {
        id: fadeIn
        NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 300 }
    }
    Transition {
        id: fadeOut
        NumberAnimation { property: "opacity"; from: 1; to: 0; duration: 300 }
    }
    // The page below stays in view while the page above fades.
    Transition {
        id: holdUnder
        PauseAnimation { duration: 300 }
    }

    // The current snack bar, over the pages and under the dialogs: docked along the bottom edge,
    // or floating as a card above it.
    Rectangle {
        id: snackBar
        objectName: "routerSnackBar"

        readonly property QtObject queue: controller.snackBars
        readonly property bool floating: visible && queue.current.floating

        visible: queue !== null && queue.showing
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: floating ? 16 : 0
        width: floating ? Math.min(parent.width - 32, 600) : parent.width
        height: Math.max(48, snackBarText.implicitHeight + 28)
        radius: floating ? Theme.snackBarTheme.radius : 0
        // The tone's colour, or the plain bar's.
        readonly property string tone: visible ? queue.current.tone : "plain"
        color: tone === "error" ? Theme.error : tone === "success" ? Theme.success
             : tone === "warning" ? Theme.warning : Theme.snackBarTheme.background

        Text {
            id: snackBarText
            objectName: "routerSnackBarText"
            anchors.verticalCenter: parent.verticalCenter
            anchors.left: parent.left
            anchors.right: snackBarAction.visible ? snackBarAction.left : parent.right
            anchors.margins: 16
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            color: snackBar.tone === "plain" ? Theme.snackBarTheme.text
                 : snackBar.tone === "warning" ? Theme.black : Theme.white
            text: snackBar.visible ? snackBar.queue.current.text : ""
        }
        Text {
            id: snackBarAction
            objectName: "routerSnackBarAction"
            visible: snackBar.visible && snackBar.queue.current.actionLabel.length > 0
            anchors.verticalCenter: parent.verticalCenter
            anchors.right: parent.right
            anchors.rightMargin: 16
            text: visible ? snackBar.queue.current.actionLabel : ""
            color: Theme.primary
            font.pixelSize: 14
            font.weight: Font.DemiBold
            MouseArea {
                anchors.fill: parent
                anchors.margins: -8
                onClicked: snackBar.queue.runCurrentAction()
            }
        }
    }

    Item {
        id: modalLayer
        objectName: "routerModalLayer"
        anchors.fill: parent
    }

    Component {
        id: pageHostComponent
        RoutePageHost {}
    }
    Component {
        id: modalHostComponent
        RouteModalHost {}
    }
}
