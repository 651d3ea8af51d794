import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestro

FocusScope {
    id: page
    property QtObject viewModel

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, column.implicitHeight + 48)
        clip: true
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: column
            width: Math.min(560, scroller.width - 48)
            x: (scroller.width - width) / 2
            y: Math.max(24, (scroller.contentHeight - implicitHeight) / 2)
            spacing: 16

            // The red error mark: a circle with an exclamation mark.
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                width: 56
                height: 56
                radius: 28
                color: "transparent"
                border.color: Theme.error
                border.width: 4
                Text {
                    anchors.centerIn: parent
                    text: "!"
                    color: Theme.error
                    font.pixelSize: 32
                    font.bold: true
                }
            }

            Text {
                objectName: "storageFailureTitle"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTrId("app.storageError.title")
                color: Theme.textPrimary
                font.pixelSize: 24
                font.bold: true
            }

            Text {
                objectName: "storageFailureExplanation"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.viewModel ? page.viewModel.explanation : ""
                color: Theme.textSecondary
                font.pixelSize: 15
                lineHeight: 1.3
            }

            Text {
                objectName: "storageFailureStillFailing"
                visible: page.viewModel ? page.viewModel.retryFailed : false
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: qsTrId("app.storageError.stillFailing")
                color: Theme.warning
                font.pixelSize: 14
            }

            Text {
                objectName: "storageFailureErrorCode"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.viewModel ? page.viewModel.errorCodeLine : ""
                color: Theme.textTertiary
                font.pixelSize: 13
            }

            // Built anew when the set of buttons changes, so that Retry takes the focus again.
            Loader {
                id: buttons
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                focus: true
                sourceComponent: page.offersNewLibrary ? twoButtons : oneButton
            }

            // Fixed height, so the layout does not jump while an action runs.
            Item {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 32
                Layout.preferredHeight: 32
                BusyIndicator {
                    objectName: "storageFailureBusy"
                    anchors.fill: parent
                    running: page.viewModel ? page.viewModel.busy : false
                    visible: running
                }
            }
        }
    }

    readonly property bool offersNewLibrary: viewModel ? viewModel.offersNewLibrary : false
    readonly property bool busy: viewModel ? viewModel.busy : true

    component RetryButton: DialogActionButton {
        objectName: "retryButton"
        label: qsTrId("common.retry")
        role: "primary"
        autofocus: true
        onPressed: {
            if (!page.busy)
                page.viewModel.retry()
        }
    }
    Component {
        id: oneButton
        RetryButton {}
    }
    Component {
        id: twoButtons
        Row {
            spacing: 12
            RetryButton {}
            DialogActionButton {
                id: startNewButton
                objectName: "startNewLibraryButton"
                label: qsTrId("app.storageError.startNew")
                role: "neutral"
                onPressed: {
                    if (!page.busy)
                        page.viewModel.confirmNewLibrary()
                }
                Connections {
                    target: page
                    // Back from the confirmation, the focus returns to the button that opened it.
                    function onConfirmingNewLibraryChanged() {
                        if (!page.confirmingNewLibrary)
                            startNewButton.forceActiveFocus()
                    }
                }
            }
        }
    }

    readonly property bool confirmingNewLibrary: viewModel ? viewModel.confirmingNewLibrary : false

    // The confirmation over the page, with a barrier that takes every pointer event. Closed
    // any other way than by its confirm button (Cancel, Escape, back) is a no.
    Loader {
        id: confirmation
        anchors.fill: parent
        active: page.confirmingNewLibrary
        onLoaded: item.forceActiveFocus()
        sourceComponent: FocusScope {
            Keys.onPressed: (event) => {
                if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
                    event.accepted = true
                    page.viewModel.answerNewLibrary(false)
                }
            }
            Rectangle {
                anchors.fill: parent
                color: Qt.rgba(0, 0, 0, 0.54)
            }
            MouseArea {
                anchors.fill: parent
                acceptedButtons: Qt.AllButtons
                onWheel: (wheel) => { wheel.accepted = true }
            }
            ExitConfirmDialog {
                objectName: "startNewLibraryDialog"
                anchors.fill: parent
                focus: true
                title: qsTrId("app.storageError.startNewTitle")
                message: qsTrId("app.storageError.startNewMessage")
                cancelLabel: qsTrId("common.cancel")
                confirmLabel: qsTrId("app.storageError.startNewConfirm")
                cancelAction: () => page.viewModel.answerNewLibrary(false)
                confirmAction: () => page.viewModel.answerNewLibrary(true)
            }
        }
    }
}
