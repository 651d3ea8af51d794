import QtQuick
import Kestro

// The audio tracks of the playing file and the audio delay. A pick switches the track and the
// sheet stays open; every delay change is written at once.
PlayerSheetFrame {
    id: sheet
    objectName: "audioTrackSheet"

    icon: "audiotrack"
    title: qsTrId("player.audioTrack.title")
    trailing: String(tracks.trackCount)

    TrackSheetModel { id: tracks; kind: "audio" }
    Component.onCompleted: tracks.open()
    Component.onDestruction: tracks.close()

    TrackSheetRows {
        width: parent.width
        focus: true
        model: tracks
        emptyText: qsTrId("player.audioTrack.noAudioTracks")
    }
    Item { width: 1; height: 12 }
    Row {
        width: parent.width
        spacing: 8
        Icon { name: "sync"; size: 20; color: Theme.playerAccent }
        Text {
            text: qsTrId("player.audioDelay.title")
            color: "white"
            font.pixelSize: 15
            width: parent.width - 28 - delayValue.width - 16
        }
        Text {
            id: delayValue
            objectName: "audioDelayValue"
            text: tracks.delayText
            color: Theme.playerAccent
            font.pixelSize: 15
            font.family: "monospace"
        }
    }
    SheetSlider {
        id: slider
        objectName: "audioDelaySlider"
        width: parent.width
        value: tracks.delay
        from: -10
        to: 10
        stepSize: 0.1
        keyStep: (direction) => tracks.delayKey(direction)
        onDragged: (value) => tracks.dragDelay(value)
        onFocusGained: sheet.ensureVisible(slider)
    }
    Row {
        id: chips
        width: parent.width
        spacing: 8
        readonly property real chipWidth: (width - 16) / 3
        SheetChip {
            objectName: "audioDelayMinus"
            minWidth: chips.chipWidth
            width: chips.chipWidth
            label: "-1.0s"
            onActivated: tracks.applyDelay(-1.0)
        }
        SheetChip {
            objectName: "audioDelayReset"
            width: chips.chipWidth
            label: qsTrId("player.audioDelay.reset")
            onActivated: tracks.applyDelay(0)
        }
        SheetChip {
            objectName: "audioDelayPlus"
            width: chips.chipWidth
            label: "+1.0s"
            onActivated: tracks.applyDelay(1.0)
        }
    }
    Text {
        width: parent.width
        text: qsTrId("player.audioDelay.hint")
        color: Qt.rgba(1, 1, 1, 0.5)
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
}
