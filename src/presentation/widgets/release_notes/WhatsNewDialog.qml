import QtQuick
import QtQuick.Controls.Basic
import QtQuick.Layouts
import Kestro

// The release notes of the installed version, shown once after an update. The start-up check
// has stored the version before it opens, so closing records nothing.
FocusScope {
    id: dialog

    property AppRoute route
    property string changelog
    property string version

    readonly property size maxSize: WhatsNewDialogLayout.maxSize(Window.width, Window.height)

    anchors.centerIn: parent
    width: Math.min(maxSize.width, (parent ? parent.width : maxSize.width) - 32)
    height: Math.min(maxSize.height, column.implicitHeight + 48)

    function close() {
        if (dialog.route)
            Router.removeRoute(dialog.route)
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
            Rectangle {
                Layout.preferredWidth: 40
                Layout.preferredHeight: 40
                radius: 12
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.15)
                Icon {
                    anchors.centerIn: parent
                    name: "new_releases"
                    size: 24
                    color: Theme.primary
                }
            }
            ColumnLayout {
                spacing: 2
                Text {
                    objectName: "whatsNewTitle"
                    text: qsTrId("settings.whatsNew.title")
                    color: Theme.textPrimary
                    font.pixelSize: 20
                    font.bold: true
                }
                Text {
                    objectName: "whatsNewVersion"
                    text: Texts.fill(qsTrId("settings.whatsNew.version"), [dialog.version])
                    color: Theme.textSecondary
                    font.pixelSize: 13
                }
            }
        }

        TVScrollableNotes {
            objectName: "whatsNewNotes"
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.minimumHeight: 60
            maxHeight: dialog.maxSize.height
            markdown: dialog.changelog
        }

        TVFocusable {
            objectName: "whatsNewGotIt"
            Layout.alignment: Qt.AlignRight
            autofocus: true
            focus: true
            focusScale: 1.05
            onSelect: dialog.close()
            Button {
                text: qsTrId("settings.whatsNew.gotIt")
                focusPolicy: Qt.NoFocus
                onClicked: dialog.close()
                palette.button: Theme.primary
                palette.buttonText: Theme.white
            }
        }
    }
}
