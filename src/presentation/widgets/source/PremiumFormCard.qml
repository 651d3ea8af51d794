import QtQuick
import Kestro

// The card that holds a source form's fields: dark, rounded, with the form's accent as its
// shadow and as a glow from the top-right corner. Children form a column at the card's width.
Item {
    id: card

    property color accentColor: Theme.primary
    property real radius: 20
    default property alias content: column.data

    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wideLandscape: !tvLayout && Window.width >= 600 && Window.width > Window.height
    readonly property real padding: wideLandscape ? 16 : tvLayout ? 28 : 24

    implicitWidth: column.implicitWidth + 2 * padding
    implicitHeight: column.implicitHeight + 2 * padding

    Rectangle {
        // The shadow: the accent at 12 %, 8 down.
        anchors.fill: parent
        anchors.topMargin: 8
        anchors.bottomMargin: -8
        radius: card.radius
        color: Qt.rgba(card.accentColor.r, card.accentColor.g, card.accentColor.b, 0.12)
    }
    Rectangle {
        objectName: "premiumFormCardFill"
        anchors.fill: parent
        radius: card.radius
        color: Theme.formCardBackground
        border.width: 1
        border.color: FormKit.borderSubtle
        clip: true

        Canvas {
            anchors.fill: parent
            onWidthChanged: requestPaint()
            onHeightChanged: requestPaint()
            onPaint: {
                const ctx = getContext("2d")
                ctx.reset()
                const reach = 1.4 * Math.max(width, height)
                const glow = ctx.createRadialGradient(width, 0, 0, width, 0, reach)
                const a = card.accentColor
                glow.addColorStop(0, Qt.rgba(a.r, a.g, a.b, 0.2))
                glow.addColorStop(1, Qt.rgba(a.r, a.g, a.b, 0))
                ctx.fillStyle = glow
                ctx.beginPath()
                ctx.roundedRect(0, 0, width, height, card.radius, card.radius)
                ctx.fill()
            }
        }
        Rectangle {
            // The highlight along the top edge.
            x: 20
            width: parent.width - 40
            height: 1
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0) }
                GradientStop { position: 0.2; color: Qt.rgba(1, 1, 1, 0.1) }
                GradientStop { position: 0.5; color: Qt.rgba(1, 1, 1, 0.15) }
                GradientStop { position: 0.8; color: Qt.rgba(1, 1, 1, 0.1) }
                GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
            }
        }
    }

    Column {
        id: column
        x: card.padding
        y: card.padding
        width: card.width - 2 * card.padding
        onChildrenChanged: stretch()
        onWidthChanged: stretch()
        function stretch() {
            for (let i = 0; i < children.length; ++i)
                children[i].width = Qt.binding(() => column.width)
        }
    }
}
