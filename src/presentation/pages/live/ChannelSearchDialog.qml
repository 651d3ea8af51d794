import QtQuick
import Kestro

// Asks the channel list for a search text. Submitting the field or "Confirm" closes the route
// with the field's text, "Clear" with an empty text (the list's search ends); every other way
// out answers nothing and the search stays as it was.
FocusScope {
    id: dialog

    // The list's current search.
    property string initialQuery
    // Given by the router.
    property AppRoute route: null

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined

    function answer(text) {
        if (dialog.route)
            Router.removeRoute(dialog.route, text)
    }

    Rectangle {
        objectName: "channelSearchCard"
        anchors.centerIn: parent
        width: 400
        height: content.implicitHeight + 48
        radius: 20
        color: Theme.surface

        Column {
            id: content
            x: 24
            y: 24
            width: parent.width - 48
            spacing: 16

            Text {
                objectName: "channelSearchTitle"
                text: qsTrId("m3u8.searchChannels")
                color: Theme.textPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
            AdaptiveTextField {
                id: field
                objectName: "channelSearchInput"
                width: parent.width
                placeholderText: qsTrId("m3u8.enterChannelName")
                text: dialog.initialQuery
                autofocus: true
                focus: true
                onSubmitted: (text) => dialog.answer(text)
            }
            Row {
                anchors.right: parent.right
                spacing: 12
                DialogActionButton {
                    objectName: "channelSearchClear"
                    width: 120
                    label: qsTrId("common.clear")
                    role: "neutral"
                    onPressed: dialog.answer("")
                }
                DialogActionButton {
                    objectName: "channelSearchConfirm"
                    width: 120
                    label: qsTrId("common.confirm")
                    role: "primary"
                    onPressed: dialog.answer(field.text)
                }
            }
        }
    }
}
