import QtQuick
import QtQuick.Controls
import Kestro

// The card shown while an IPTV source opens (openLiveOpenDialog): the source's name, how much
// of the playlist has arrived, and Cancel once the card has faded in. A back key closes it
// from the start, before Cancel exists: the route's host takes it.
FocusScope {
    id: dialog
    objectName: "liveOpenDialog"

    property string name
    property QtObject progress
    property AppRoute route

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)

    anchors.fill: parent
    focus: true

    LiveOpenDialogModel {
        id: model
        route: dialog.route
        progress: dialog.progress
    }

    Rectangle {
        id: card
        objectName: "liveOpenCard"
        anchors.centerIn: parent
        width: Math.min(dialog.width - 48, dialog.tvLayout ? 440 : 340)
        height: content.implicitHeight + 2 * content.y
        radius: Theme.radiusLarge
        color: Theme.cardColor
        opacity: model.cardVisible ? 1 : 0
        visible: opacity > 0

        Behavior on opacity {
            NumberAnimation { duration: model.fadeDuration }
        }

        Column {
            id: content
            x: dialog.tvLayout ? 32 : 24
            y: x
            width: card.width - 2 * x
            spacing: dialog.tvLayout ? 20 : 16

            BusyIndicator {
                anchors.horizontalCenter: parent.horizontalCenter
                running: card.visible
                width: dialog.tvLayout ? 48 : 40
                height: width
            }
            Text {
                objectName: "liveOpenTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: Theme.textPrimary
                font.pixelSize: dialog.tvLayout ? 20 : 16
                font.weight: Font.Medium
                text: Texts.fill(qsTrId("m3u8.opening"), [dialog.name])
            }
            Text {
                objectName: "liveOpenProgress"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                color: Theme.textSecondary
                font.pixelSize: dialog.tvLayout ? 16 : 13
                text: model.progressText
            }
            // Holds the button's height before it comes, so the card keeps its size. The button
            // is made when it shows, so that its autofocus takes the focus then.
            Item {
                width: parent.width
                height: 44

                Loader {
                    anchors.horizontalCenter: parent.horizontalCenter
                    active: model.cancelShown
                    focus: true
                    sourceComponent: DialogActionButton {
                        objectName: "liveOpenCancel"
                        label: qsTrId("common.cancel")
                        role: "neutral"
                        autofocus: true
                        onPressed: model.cancel()
                    }
                }
            }
        }
    }
}
