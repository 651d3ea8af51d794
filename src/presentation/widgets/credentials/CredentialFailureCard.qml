import QtQuick
import Kestro

// Why a source's saved secret cannot be used, with the actions its status offers: re-enter,
// retry and back. It reports that a re-entry prompt was shown, as its probe does.
CredentialReentryShownProbe {
    id: card

    property bool isMediaServer
    property var reenterAction: null
    property var retryAction: null
    property var backAction: null
    // Replaces the status's title when given; appended to its message after a blank line.
    property string title
    property string detail
    // Key focus stays inside the card: the arrows move among its own buttons.
    property bool ownFocusScope

    readonly property string shownTitle: title.length > 0
                                         ? title : CredentialTexts.failureTitle(status, isMediaServer)
    readonly property string shownMessage: {
        const message = CredentialTexts.failureMessage(status, isMediaServer)
        return detail.length > 0 ? message + "\n\n" + detail : message
    }

    implicitWidth: box.width
    implicitHeight: box.height

    // Gives the key focus to the button the status puts it on.
    function takeFocus() {
        scope.forceActiveFocus()
    }

    function run(kind) {
        const action = kind === "reenter" ? reenterAction : kind === "retry" ? retryAction : backAction
        if (action)
            action()
    }

    FocusScope {
        id: scope
        anchors.fill: parent
        focus: true
        TVFocusTraversal.root: card.ownFocusScope

        Rectangle {
            id: box
            objectName: "credentialFailureBox"
            anchors.centerIn: parent
            width: Math.min(440, card.parent ? card.parent.width - 48 : 440)
            height: column.implicitHeight + 48
            radius: 20
            color: Theme.credentialCardBackground
            border.width: 1
            border.color: Qt.rgba(0, 0, 0, 0.4)

            Column {
                id: column
                x: 24
                y: 24
                width: box.width - 48

                Icon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: card.status === "unavailable" || card.status === "pending" ? "lock_clock"
                                                                                      : "key_off"
                    size: 36
                    color: Theme.credentialWarning
                }
                Item { width: 1; height: 12 }
                Text {
                    objectName: "credentialFailureTitle"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: card.shownTitle
                    color: "white"
                    font.pixelSize: 20
                    font.bold: true
                }
                Item { width: 1; height: 12 }
                Text {
                    objectName: "credentialFailureMessage"
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: card.shownMessage
                    color: Qt.rgba(1, 1, 1, 0.7)
                    font.pixelSize: 15
                }
                Item { width: 1; height: 24 }
                Item {
                    id: buttons
                    // The buttons in runs as wide as the column allows, 16 apart, the runs 12
                    // apart and each centred. Laid out once the Repeater's buttons changed,
                    // since itemAt tells no binding of them.
                    width: parent.width
                    function layout() {
                        const runs = [[]]
                        const runWidths = [0]
                        for (let i = 0; i < actions.count; ++i) {
                            const button = actions.itemAt(i)
                            if (!button)
                                continue
                            const run = runs.length - 1
                            const grown = runWidths[run] + (runs[run].length > 0 ? 16 : 0) + button.implicitWidth
                            if (runs[run].length > 0 && grown > width) {
                                runs.push([button])
                                runWidths.push(button.implicitWidth)
                            } else {
                                runs[run].push(button)
                                runWidths[run] = grown
                            }
                        }
                        let y = 0
                        for (let r = 0; r < runs.length; ++r) {
                            let x = Math.max(0, (width - runWidths[r]) / 2)
                            let runHeight = 0
                            for (const button of runs[r]) {
                                button.x = x
                                button.y = y
                                x += button.implicitWidth + 16
                                runHeight = Math.max(runHeight, button.implicitHeight)
                            }
                            if (runs[r].length > 0)
                                y += runHeight + 12
                        }
                        implicitHeight = Math.max(0, y - 12)
                    }
                    onWidthChanged: Qt.callLater(layout)
                    Repeater {
                        id: actions
                        onItemRemoved: Qt.callLater(buttons.layout)
                        model: CredentialTexts.failureActions(card.status, card.isMediaServer)
                        DialogActionButton {
                            required property var modelData
                            objectName: "credentialAction_" + modelData.kind
                            label: modelData.label
                            role: modelData.primary ? "primary" : "neutral"
                            autofocus: modelData.autofocus
                            focus: modelData.autofocus
                            onPressed: card.run(modelData.kind)
                            // Laid out at once as each button comes (a deferred call can come
                            // after the first key), and again when a label is measured anew.
                            Component.onCompleted: buttons.layout()
                            onImplicitWidthChanged: Qt.callLater(buttons.layout)
                            onImplicitHeightChanged: Qt.callLater(buttons.layout)
                        }
                    }
                }
            }
        }
    }
}
