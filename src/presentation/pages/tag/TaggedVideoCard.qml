import QtQuick
import Kestro

// One tagged media reference: its file name over its folder, its tags, a play button and the
// watched share its history entry has.
VideoItemCard {
    id: card

    property QtObject model
    readonly property var texts: model ? model.cardOf(mediaRefId) : ({})

    title: texts.title || ""
    subtitle: texts.subtitle || ""
    progress: texts.progress !== undefined ? texts.progress : -1
    showPlayButton: true
    status: texts.progressText !== undefined ? progressBadge : null

    Component {
        id: progressBadge
        StatusBadge {
            kind: "progress"
            label: card.texts.progressText
        }
    }
}
