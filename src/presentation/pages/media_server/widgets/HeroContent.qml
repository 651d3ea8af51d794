import QtQuick
import Kestro

// The text of one hero page: the type badge, the title, the meta line, the overview, and the
// Play and More Info pills, neither of which takes the focus by itself.
Column {
    id: content

    // One map of the home page's hero list: title, typeLabel, meta, overview.
    property var item: null
    property bool isTV: false
    property bool isTablet: false
    readonly property bool buttonsFocused: buttons.activeFocus
    signal play()
    signal info()

    spacing: 0

    Rectangle {
        objectName: "heroTypeBadge"
        width: badgeText.implicitWidth + 16
        height: badgeText.implicitHeight + 8
        radius: 4
        color: "transparent"
        border.width: 1
        border.color: Qt.rgba(1, 1, 1, 0.4)
        Text {
            id: badgeText
            anchors.centerIn: parent
            text: content.item ? content.item.typeLabel : ""
            color: Qt.rgba(1, 1, 1, 0.85)
            font.pixelSize: 10
            font.letterSpacing: 1.5
            font.capitalization: Font.AllUppercase
        }
    }
    Item { width: 1; height: 14 }
    Text {
        objectName: "heroTitle"
        width: (content.isTV || content.isTablet) ? Math.min(parent.width, 760) : parent.width
        text: content.item ? content.item.title : ""
        color: "white"
        font.pixelSize: content.isTV ? 64 : content.isTablet ? 48 : 36
        font.weight: Font.Light
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
        style: Text.Raised
        styleColor: Qt.rgba(0, 0, 0, 0.35)
    }
    Item { width: 1; height: 10 }
    Flow {
        objectName: "heroMetaLine"
        width: parent.width
        spacing: 0
        readonly property real fontSize: content.isTV ? 15 : 13
        Repeater {
            model: content.item ? content.item.meta : []
            Row {
                required property int index
                required property var modelData
                Text {
                    visible: index > 0
                    leftPadding: 8
                    rightPadding: 8
                    text: "·"
                    color: Qt.rgba(1, 1, 1, 0.45)
                    font.pixelSize: parent.parent.fontSize + 2
                }
                Icon {
                    visible: modelData.kind === "rating"
                    name: "star"
                    size: parent.parent.fontSize + 3
                    color: Theme.accentGold
                }
                Text {
                    text: modelData.text
                    color: Qt.rgba(1, 1, 1, 0.78)
                    font.pixelSize: parent.parent.fontSize
                }
            }
        }
    }
    Item { width: 1; height: overview.visible ? 14 : 0 }
    Text {
        id: overview
        objectName: "heroOverview"
        visible: text.length > 0
        width: (content.isTV || content.isTablet) ? Math.min(parent.width, 640) : parent.width
        text: content.item ? content.item.overview : ""
        color: Qt.rgba(1, 1, 1, 0.8)
        font.pixelSize: content.isTV ? 16 : 14
        maximumLineCount: 2
        wrapMode: Text.Wrap
        elide: Text.ElideRight
    }
    Item { width: 1; height: 20 }
    FocusScope {
        id: buttons
        width: buttonRow.width
        height: buttonRow.height
        Flow {
            id: buttonRow
            spacing: 12
            CinemaPillButton {
                objectName: "heroPlay"
                primary: true
                icon: "play_arrow"
                label: qsTrId("mediaServer.hero.play")
                onActivated: content.play()
            }
            CinemaPillButton {
                objectName: "heroMoreInfo"
                icon: "info"
                label: qsTrId("mediaServer.hero.moreInfo")
                onActivated: content.info()
            }
        }
    }
}
