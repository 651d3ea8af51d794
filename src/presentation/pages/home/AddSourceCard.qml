import QtQuick
import Kestro

// The last cell of the home grid: a dashed-looking outline with a plus, highlighted in the
// accent while hovered (or focused on the TV layout). Select or a click runs onTap.
BaseGradientCardItem {
    id: card

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool highlighted: (isFocused && tvLayout) || hovered
    readonly property color accent: Theme.primary

    scale: hovered ? 1.02 : isFocused ? 1.05 : 1
    Behavior on scale { NumberAnimation { duration: 200; easing.type: Easing.OutBack } }

    Rectangle {
        anchors.fill: parent
        radius: card.tvLayout ? 20 : Window.width >= 600 ? 18 : 16
        color: card.highlighted ? Qt.rgba(0.23, 0.51, 0.96, 0.1) : "transparent"
        border.width: card.highlighted ? (card.tvLayout ? 4 : 3) : 2
        border.color: card.highlighted ? card.accent : Qt.rgba(1, 1, 1, 0.15)

        Column {
            anchors.centerIn: parent
            spacing: Window.width >= 600 && !card.tvLayout ? 10 : 8
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "add"
                size: card.tvLayout ? 28 : Window.width >= 600 ? 24 : 22
                color: card.highlighted ? card.accent : Qt.rgba(1, 1, 1, 0.4)
            }
            Text {
                anchors.horizontalCenter: parent.horizontalCenter
                text: qsTrId("sources.addSource")
                font.pixelSize: card.tvLayout ? 14 : Window.width >= 600 ? 13 : 12
                font.weight: Font.DemiBold
                color: card.highlighted ? card.accent : Qt.rgba(1, 1, 1, 0.5)
            }
        }
    }
}
