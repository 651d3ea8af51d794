import QtQuick
import Kestro

// The overview on a frosted card, cut at four lines, with a show-more toggle when it needs
// more.
CinemaGlassCard {
    id: card

    property string overview
    property bool expanded
    property string heading
    property string moreLabel
    property string lessLabel
    signal toggle()

    radius: 18
    padding: 20
    implicitHeight: column.implicitHeight + 40

    // Lays the whole text out to learn whether it needs more than four lines.
    Text {
        id: measure
        visible: false
        width: column.width
        text: card.overview
        font.pixelSize: 14
        font.letterSpacing: 0.1
        lineHeight: 1.5
        wrapMode: Text.Wrap
    }

    Column {
        id: column
        width: card.width - 40
        spacing: 8

        Text {
            text: card.heading
            font.pixelSize: 11
            font.weight: Font.Medium
            font.letterSpacing: 1.4
            color: Theme.textTertiary
        }
        Text {
            objectName: "overviewText"
            width: parent.width
            text: card.overview
            font.pixelSize: 14
            font.letterSpacing: 0.1
            lineHeight: 1.5
            wrapMode: Text.Wrap
            maximumLineCount: card.expanded ? 100000 : 4
            elide: Text.ElideRight
            color: Theme.textBody
        }
        TVFocusable {
            id: toggleButton
            objectName: "overviewToggle"
            visible: measure.lineCount > 4
            enableFocusEffect: false
            focusScale: 1
            width: toggleLabel.implicitWidth
            height: toggleLabel.implicitHeight
            onSelect: {
                CinemaHaptics.light()
                card.toggle()
            }
            Text {
                id: toggleLabel
                text: card.expanded ? card.lessLabel : card.moreLabel
                font.pixelSize: 13
                font.weight: Font.Medium
                font.letterSpacing: 0.2
                color: toggleButton.isFocused ? Theme.textPrimary : Theme.accentGold
            }
        }
    }
}
