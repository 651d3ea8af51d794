import QtQuick
import Kestro

// The year, the rating with a gold star, the running time and the official rating, with a dot
// between present parts; the landscape line adds the first three genres.
Flow {
    id: line

    // SourceDetailViewModel.meta.
    property var meta: ({})
    property bool landscape: false
    readonly property var parts: {
        const list = []
        for (const key of ["year", "rating", "duration", "officialRating"])
            if (meta[key])
                list.push(key)
        if (landscape && meta.genres)
            list.push("genres")
        return list
    }

    spacing: landscape ? 7 : 6

    Repeater {
        model: line.parts
        Row {
            required property string modelData
            required property int index
            spacing: line.spacing
            height: 20
            Text {
                visible: index > 0
                anchors.verticalCenter: parent.verticalCenter
                text: "·"
                font.pixelSize: 14
                color: Theme.textMuted
            }
            Icon {
                visible: modelData === "rating"
                anchors.verticalCenter: parent.verticalCenter
                name: "star"
                size: 14
                color: Theme.accentGold
            }
            Rectangle {
                visible: modelData === "officialRating"
                anchors.verticalCenter: parent.verticalCenter
                width: badge.implicitWidth + 8
                height: badge.implicitHeight + 2
                radius: 3
                color: "transparent"
                border.width: 1
                border.color: Qt.rgba(0.58, 0.64, 0.72, 0.6)
                Text {
                    id: badge
                    anchors.centerIn: parent
                    text: line.meta.officialRating || ""
                    font.pixelSize: 10
                    font.weight: Font.Medium
                    font.letterSpacing: 0.6
                    color: Theme.textSecondary
                }
            }
            Text {
                visible: modelData !== "officialRating"
                anchors.verticalCenter: parent.verticalCenter
                text: line.meta[modelData] || ""
                font.pixelSize: 13
                font.weight: modelData === "rating" ? Font.Medium : Font.Normal
                color: modelData === "rating" ? Theme.textStrong : Theme.textSecondary
            }
        }
    }
}
