import QtQuick
import Kestro

// The video tracks of the playing file; a pick switches the track and the sheet stays open.
PlayerSheetFrame {
    id: sheet
    objectName: "videoTrackSheet"

    icon: "high_quality"
    title: qsTrId("player.videoTrack.title")

    TrackSheetModel { id: tracks; kind: "video" }
    Component.onCompleted: tracks.open()
    Component.onDestruction: tracks.close()

    TrackSheetRows {
        width: parent.width
        focus: true
        model: tracks
        emptyText: qsTrId("player.videoTrack.noAlternateVideo")
    }
}
