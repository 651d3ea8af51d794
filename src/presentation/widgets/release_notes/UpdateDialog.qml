import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestro

// The package-update dialog: the state of the update flow with the action that fits it. It
// refuses back while the update is mandatory or a download or verification runs, by taking the
// key before the route host sees it.
FocusScope {
    id: dialog

    property AppRoute route
    // The flow shown; the app's own when none is given.
    property QtObject notifier

    readonly property bool isTV: DeviceUtils.isTV(Window.width, Window.height)

    anchors.centerIn: parent
    width: Math.min(isTV ? 640 : 520, (parent ? parent.width : 520) - 32)
    height: column.implicitHeight + 48

    function close() {
        if (dialog.route)
            Router.removeRoute(dialog.route)
    }

    UpdateDialogViewModel {
        id: update
        isTV: dialog.isTV
        Component.onCompleted: {
            if (dialog.notifier)
                update.notifier = dialog.notifier
        }
    }

    Connections {
        target: Qt.application
        function onStateChanged() {
            if (Qt.application.state === Qt.ApplicationActive)
                update.applicationResumed()
        }
    }

    Keys.onPressed: (event) => {
        if ((event.key === Qt.Key_Escape || event.key === Qt.Key_Back) && !update.requestBack())
            event.accepted = true
    }

    Rectangle {
        anchors.fill: parent
        radius: 16
        color: Theme.surface
    }

    ColumnLayout {
        id: column
        anchors.fill: parent
        anchors.margins: 24
        spacing: 16

        RowLayout {
            spacing: 12
            Icon {
                objectName: "updateDialogIcon"
                name: update.icon
                size: 28
                color: update.bodyKind === "error" ? Theme.error : Theme.primary
            }
            Text {
                objectName: "updateDialogTitle"
                Layout.fillWidth: true
                text: update.title
                color: Theme.textPrimary
                font.pixelSize: 20
                font.bold: true
                wrapMode: Text.Wrap
            }
        }

        // Release notes of the offer.
        ColumnLayout {
            visible: update.bodyKind === "notes"
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Text {
                    Layout.fillWidth: true
                    text: qsTrId("settings.update.whatsNew")
                    color: Theme.textPrimary
                    font.pixelSize: 15
                    font.bold: true
                }
                Text {
                    text: update.notesSize
                    color: Theme.textSecondary
                    font.pixelSize: 13
                }
            }
            TVScrollableNotes {
                objectName: "updateNotes"
                visible: update.notes.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: implicitHeight
                maxHeight: Math.max(120, Math.min(420, (dialog.Window.height || 600) * (dialog.isTV ? 0.4 : 0.3)))
                markdown: update.notes
                linksActive: true
            }
            Text {
                visible: update.notes.length === 0
                text: qsTrId("settings.update.noReleaseNotes")
                color: Theme.textTertiary
                font.pixelSize: 14
            }
        }

        RowLayout {
            visible: update.bodyKind === "loading"
            spacing: 12
            BusyIndicator {
                Layout.preferredWidth: 20
                Layout.preferredHeight: 20
                running: parent.visible
            }
            Text {
                text: update.bodyText
                color: Theme.textPrimary
                font.pixelSize: 14
            }
        }

        // The download's progress.
        ColumnLayout {
            visible: update.bodyKind === "progress"
            Layout.fillWidth: true
            spacing: 8
            RowLayout {
                Layout.fillWidth: true
                Text {
                    objectName: "updateProgressTitle"
                    Layout.fillWidth: true
                    text: update.progressTitle
                    color: Theme.textPrimary
                    font.pixelSize: 14
                }
                Text {
                    text: update.percent + "%"
                    color: Theme.textSecondary
                    font.pixelSize: 14
                }
            }
            ProgressBar {
                Layout.fillWidth: true
                from: 0
                to: 1
                value: update.progress
                indeterminate: update.progress <= 0
                Accessible.name: update.progressSpoken
                Accessible.description: update.percent + "%"
            }
            Text {
                objectName: "updateProgressDetail"
                text: update.progressDetail
                color: Theme.textSecondary
                font.pixelSize: 13
            }
        }

        Text {
            objectName: "updateDialogMessage"
            visible: update.bodyKind === "message" || update.bodyKind === "error"
                || update.bodyKind === "permission"
            Layout.fillWidth: true
            text: update.bodyText
            color: update.bodyKind === "error" ? Theme.error : Theme.textPrimary
            font.pixelSize: 14
            wrapMode: Text.Wrap
        }
        Repeater {
            model: update.bodyHints
            Text {
                required property string modelData
                Layout.fillWidth: true
                text: modelData
                color: Theme.textTertiary
                font.pixelSize: 12
                wrapMode: Text.Wrap
            }
        }

        Flow {
            Layout.fillWidth: true
            layoutDirection: Qt.RightToLeft
            spacing: 8
            Repeater {
                // Laid out right to left: the last button stands at the right edge.
                model: update.actions.slice().reverse()
                DialogActionButton {
                    required property var modelData
                    objectName: "update-action:" + modelData.label
                    label: modelData.label
                    role: modelData.primary ? "primary" : "neutral"
                    autofocus: modelData.autofocus
                    focus: modelData.autofocus
                    onPressed: dialog.run(modelData.id)
                }
            }
        }
    }

    function run(id) {
        if (update.trigger(id))
            dialog.close()
    }
}
