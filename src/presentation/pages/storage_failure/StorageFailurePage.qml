import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts

FocusScope {
    id: page
    property QtObject viewModel

    readonly property color backgroundColor: "#0F172A"
    readonly property color surfaceColor: "#1E293B"
    readonly property color textColor: "#F8FAFC"
    readonly property color secondaryTextColor: "#CBD5E1"
    readonly property color mutedTextColor: "#94A3B8"
    readonly property color errorColor: "#EF4444"
    readonly property color warningColor: "#FBBF24"
    readonly property color primaryColor: "#3B82F6"
    readonly property color neutralColor: "#334155"

    Rectangle {
        anchors.fill: parent
        color: page.backgroundColor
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
                border.color: page.errorColor
                border.width: 4
                Text {
                    anchors.centerIn: parent
                    text: "!"
                    color: page.errorColor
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
                color: page.textColor
                font.pixelSize: 24
                font.bold: true
            }

            Text {
                objectName: "storageFailureExplanation"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.viewModel ? page.viewModel.explanation : ""
                color: page.secondaryTextColor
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
                color: page.warningColor
                font.pixelSize: 14
            }

            Text {
                objectName: "storageFailureErrorCode"
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: page.viewModel ? page.viewModel.errorCodeLine : ""
                color: page.mutedTextColor
                font.pixelSize: 13
            }

            RowLayout {
                id: buttons
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                spacing: 12

                Button {
                    id: retryButton
                    objectName: "retryButton"
                    text: qsTrId("common.retry")
                    focus: true
                    enabled: page.viewModel ? !page.viewModel.busy : false
                    palette.button: page.primaryColor
                    palette.buttonText: page.textColor
                    onClicked: page.viewModel.retry()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                }

                Button {
                    id: startNewButton
                    objectName: "startNewLibraryButton"
                    visible: page.offersNewLibrary
                    text: qsTrId("app.storageError.startNew")
                    enabled: page.viewModel ? !page.viewModel.busy : false
                    palette.button: page.neutralColor
                    palette.buttonText: page.textColor
                    onClicked: page.viewModel.confirmNewLibrary()
                    Keys.onReturnPressed: clicked()
                    Keys.onEnterPressed: clicked()
                }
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

    // When the set of buttons changes, Retry takes the focus again.
    readonly property bool offersNewLibrary: viewModel ? viewModel.offersNewLibrary : false
    onOffersNewLibraryChanged: retryButton.forceActiveFocus()

    readonly property bool confirmingNewLibrary: viewModel ? viewModel.confirmingNewLibrary : false
    onConfirmingNewLibraryChanged: {
        if (confirmingNewLibrary)
            confirmDialog.open()
        else
            confirmDialog.close()
    }

    Dialog {
        id: confirmDialog
        objectName: "startNewLibraryDialog"
        modal: true
        anchors.centerIn: parent
        width: Math.min(440, page.width - 48)
        padding: 20
        topPadding: 12
        closePolicy: Popup.CloseOnEscape
        title: qsTrId("app.storageError.startNewTitle")
        onOpened: cancelButton.forceActiveFocus()
        onAccepted: page.viewModel.answerNewLibrary(true)
        // Closed any other way (Cancel, Escape) is a no.
        onClosed: Qt.callLater(function() {
            if (page.viewModel && page.viewModel.confirmingNewLibrary)
                page.viewModel.answerNewLibrary(false)
        })

        background: Rectangle {
            color: page.surfaceColor
            radius: 12
        }
        header: Label {
            text: confirmDialog.title
            color: page.textColor
            font.pixelSize: 18
            font.bold: true
            padding: 20
            bottomPadding: 0
        }

        contentItem: Text {
            text: qsTrId("app.storageError.startNewMessage")
            color: page.secondaryTextColor
            wrapMode: Text.Wrap
            font.pixelSize: 14
        }

        footer: DialogButtonBox {
            background: Item {}
            Button {
                id: cancelButton
                objectName: "startNewLibraryCancel"
                text: qsTrId("common.cancel")
                palette.button: page.neutralColor
                palette.buttonText: page.textColor
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "startNewLibraryConfirm"
                text: qsTrId("app.storageError.startNewConfirm")
                palette.button: page.primaryColor
                palette.buttonText: page.textColor
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }
}
