import QtQuick
import Kestro

// The track rows of the audio and video sheets, or the empty line. The first build's selected
// row takes the focus; later answers of the engine move only the highlight.
Column {
    id: list

    property TrackSheetModel model
    property string emptyText

    spacing: 8

    Text {
        objectName: "trackSheetEmpty"
        visible: list.model.trackCount === 0
        text: list.emptyText
        color: Qt.rgba(1, 1, 1, 0.6)
        font.pixelSize: 14
    }
    // By count, so that a new selection redraws the rows in place and the focus stays.
    Repeater {
        model: list.model.trackCount
        SheetRow {
            required property int index
            readonly property var modelData: list.model.rows[index] || ({})
            objectName: "trackRow" + index
            width: list.width
            icon: modelData.selected ? "check_circle" : "radio_button_unchecked"
            title: modelData.title
            description: modelData.detail
            selected: modelData.selected
            warn: modelData.undecodable
            tags: modelData.isDefault ? [{ "label": qsTrId("player.audioTrack.default"),
                                           "color": Theme.playerAccent }] : []
            focus: index === list.model.initialFocusIndex
            onActivated: list.model.pick(index)
        }
    }
}
