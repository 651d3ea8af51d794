import QtQuick
import QtQuick.Controls.Basic
import Kestro

// One entry of a listed folder: a list row or a grid cell with its preview, name, age, size,
// running time, selection circle and last-played mark. A select opens the entry, or toggles
// it in selection mode; a long press asks for its options outside selection mode.
TVFocusable {
    id: tile

    // The listing's row, as the rows model gives it.
    property string rowPath
    property string title
    property string kind
    property string mediaRefId
    property string ageText
    property string sizeText
    property string durationText
    property string sourceId
    property bool isGridView: false
    property bool isSelectionMode: false
    property bool isSelected: false
    property bool isLastPlayed: false

    signal tapped()
    signal longPressed()
    signal toggleSelection()

    readonly property bool showsFocusLook: tile.showsRing
    readonly property bool wide: kind === "video" || kind === "audio" || kind === "image"
    readonly property color kindColor: Theme.fileKindColor(kind)
    readonly property string kindIcon: ({ "folder": "folder", "video": "movie",
                                          "audio": "music_note", "image": "image",
                                          "document": "picture_as_pdf",
                                          "subtitle": "subtitles" })[kind] || "insert_drive_file"

    enableFocusEffect: false
    focusScale: 1
    borderRadius: 16
    onSelect: isSelectionMode ? tile.toggleSelection() : tile.tapped()
    onLongPress: if (!isSelectionMode) tile.longPressed()
    layer.enabled: true

    MediaThumbnailModel {
        id: thumbnail
        mediaRefId: tile.kind === "video" ? tile.mediaRefId : ""
    }

    Rectangle {
        id: frame
        objectName: "tileFrame"
        anchors.fill: parent
        radius: 16
        color: tile.isSelected ? Qt.rgba(0.231, 0.51, 0.965, 0.15)
             : tile.isLastPlayed ? Qt.rgba(0.376, 0.647, 0.98, 0.12)
             : Qt.rgba(0.118, 0.161, 0.231, 0.4)
        border.width: tile.showsFocusLook ? 2
                    : (tile.isSelected || tile.isLastPlayed) ? (tile.isGridView ? 2 : 1.5) : 1
        border.color: tile.showsFocusLook ? Theme.primary
                    : tile.isSelected ? Qt.rgba(0.231, 0.51, 0.965, 0.4)
                    : tile.isLastPlayed ? Qt.rgba(0.376, 0.647, 0.98, 0.5)
                    : "transparent"
    }

    // The kind's icon on its gradient; dimmed under a spinner while a still is being made.
    component KindIcon: Rectangle {
        id: kindIcon
        property color tint
        property string icon
        property bool generating: false
        property real spinnerSize: 24
        radius: 12
        gradient: Gradient {
            orientation: Gradient.Horizontal
            GradientStop { position: 0; color: Qt.rgba(kindIcon.tint.r, kindIcon.tint.g, kindIcon.tint.b, 0.2) }
            GradientStop { position: 1; color: Qt.rgba(kindIcon.tint.r, kindIcon.tint.g, kindIcon.tint.b, 0.1) }
        }
        Icon {
            anchors.centerIn: parent
            name: kindIcon.icon
            size: 28
            color: kindIcon.generating
                   ? Qt.rgba(kindIcon.tint.r, kindIcon.tint.g, kindIcon.tint.b, 0.3) : kindIcon.tint
        }
        BusyIndicator {
            anchors.centerIn: parent
            visible: kindIcon.generating
            running: visible
            width: kindIcon.spinnerSize
            height: width
        }
    }

    // The stored still of a video under a play disc, else the kind's icon.
    component Preview: Item {
        id: preview
        property string reference
        property bool generating: false
        property bool grid: false
        property color tint
        property string icon
        // A picture file shows itself, read through its source; its kind's icon stands in
        // while it loads and when it cannot be shown.
        property bool picture: false
        property string sourceId
        property string path
        property string title
        readonly property bool hasStill: reference.length > 0 && still.status === Image.Ready
        readonly property bool pictureShown: picture && file.status === SourceImageView.Ready
        clip: true
        SourceImage {
            id: file
            objectName: "tilePicture"
            visible: preview.picture
            anchors.fill: parent
            sourceId: preview.picture ? preview.sourceId : ""
            path: preview.picture ? preview.path : ""
            title: preview.title
            fit: SourceImageView.Cover
            cacheWidth: preview.grid ? 360 : 240
            maxBytes: 12582912
            loading: Item {}
        }
        ThumbnailImage {
            id: still
            objectName: "tileThumbnail"
            anchors.fill: parent
            visible: preview.hasStill
            path: preview.reference
        }
        Rectangle {
            anchors.centerIn: parent
            visible: preview.hasStill
            width: preview.grid ? parent.width * 0.4 : 32
            height: width
            radius: width / 2
            color: Qt.rgba(0, 0, 0, 0.5)
            border.width: preview.grid ? 0 : 1
            border.color: Qt.rgba(1, 1, 1, 0.3)
            Icon {
                anchors.centerIn: parent
                name: "play_arrow"
                size: preview.grid ? 14 : 20
                color: "white"
            }
        }
        KindIcon {
            anchors.fill: parent
            visible: !preview.hasStill && !preview.pictureShown
            tint: preview.tint
            icon: preview.icon
            generating: preview.generating
            spinnerSize: preview.grid ? 25.2 : 24
        }
    }

    // ---- list row
    Item {
        visible: !tile.isGridView
        anchors.fill: parent
        anchors.margins: 12

        Row {
            id: rowContent
            anchors.verticalCenter: parent.verticalCenter
            spacing: 0

            Item {
                visible: tile.isSelectionMode
                width: visible ? 36 : 0
                height: 24
                anchors.verticalCenter: parent.verticalCenter
                Rectangle {
                    objectName: "tileSelectionCircle"
                    width: 24
                    height: 24
                    radius: 12
                    color: tile.isSelected ? Theme.primary : "transparent"
                    border.width: 2
                    border.color: tile.isSelected ? Theme.primary : "transparent"
                    Behavior on color { ColorAnimation { duration: 150 } }
                    Icon {
                        anchors.centerIn: parent
                        visible: tile.isSelected
                        name: "check"
                        size: 16
                        color: "white"
                    }
                }
            }
            Item {
                width: tile.wide ? 100 : 56
                height: tile.wide ? 60 : 56
                anchors.verticalCenter: parent.verticalCenter
                Preview {
                    anchors.fill: parent
                    reference: thumbnail.reference
                    generating: thumbnail.generating
                    tint: tile.kindColor
                    icon: tile.kindIcon
                    picture: tile.kind === "image"
                    sourceId: tile.sourceId
                    path: tile.rowPath
                    title: tile.title
                }
                Rectangle {
                    visible: tile.kind === "video" && tile.durationText.length > 0
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    anchors.margins: 4
                    width: badge.implicitWidth + 8
                    height: badge.implicitHeight + 2
                    radius: 4
                    color: Qt.rgba(0, 0, 0, 0.7)
                    Text {
                        id: badge
                        objectName: "tileDuration"
                        anchors.centerIn: parent
                        text: tile.durationText
                        color: "white"
                        font.pixelSize: 10
                    }
                }
            }
        }

        Column {
            anchors.left: rowContent.right
            anchors.leftMargin: 14
            anchors.right: chevron.visible ? chevron.left : parent.right
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6

            Text {
                objectName: "tileTitle"
                width: parent.width
                text: tile.title
                color: Theme.textPrimary
                font.pixelSize: 15
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Row {
                spacing: 8
                visible: tile.ageText.length > 0 || tile.sizeText.length > 0
                Text {
                    objectName: "tileAge"
                    visible: tile.ageText.length > 0
                    text: tile.ageText
                    color: Theme.textTertiary
                    font.pixelSize: 12
                }
                Rectangle {
                    visible: tile.ageText.length > 0 && tile.sizeText.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    width: 3
                    height: 3
                    radius: 1.5
                    color: Qt.rgba(0.58, 0.64, 0.72, 0.5)
                }
                Text {
                    objectName: "tileSize"
                    visible: tile.sizeText.length > 0
                    text: tile.sizeText
                    color: Theme.textTertiary
                    font.pixelSize: 12
                }
            }
            Rectangle {
                visible: tile.kind === "folder" || (tile.kind === "video" && tile.isLastPlayed)
                objectName: tile.kind === "folder" ? "tileFolderChip" : "tileLastPlayedChip"
                width: chipRow.implicitWidth + 12
                height: chipRow.implicitHeight + 4
                radius: 6
                color: tile.kind === "folder" ? Qt.rgba(1, 0.702, 0, 0.15) : Qt.rgba(0.376, 0.647, 0.98, 0.15)
                Row {
                    id: chipRow
                    anchors.centerIn: parent
                    spacing: 4
                    Icon {
                        name: tile.kind === "folder" ? "folder" : "play_circle_outline"
                        size: 12
                        color: tile.kind === "folder" ? Theme.fileKindColor("folder") : Theme.secondary
                    }
                    Text {
                        text: tile.kind === "folder" ? qsTrId("common.folder") : qsTrId("common.lastPlayed")
                        color: tile.kind === "folder" ? Theme.fileKindColor("folder") : Theme.secondary
                        font.pixelSize: 11
                    }
                }
            }
        }

        Icon {
            id: chevron
            visible: tile.kind === "folder" && !tile.isSelectionMode
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            size: 24
            color: Qt.rgba(0.58, 0.64, 0.72, 0.5)
        }
    }

    // ---- grid cell
    Item {
        visible: tile.isGridView
        anchors.fill: parent

        Column {
            anchors.centerIn: parent
            width: parent.width
            spacing: 0
            Preview {
                anchors.horizontalCenter: parent.horizontalCenter
                width: 56
                height: 56
                grid: true
                reference: thumbnail.reference
                generating: thumbnail.generating
                tint: tile.kindColor
                icon: tile.kindIcon
                picture: tile.kind === "image"
                sourceId: tile.sourceId
                path: tile.rowPath
                title: tile.title
            }
            Item { width: 1; height: 10 }
            Text {
                x: 8
                width: parent.width - 16
                text: tile.title
                color: Theme.textPrimary
                font.pixelSize: 13
                font.weight: Font.Medium
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 2
                wrapMode: Text.Wrap
                elide: Text.ElideRight
            }
            Item { width: 1; height: tile.sizeText.length > 0 ? 4 : 0 }
            Text {
                visible: tile.sizeText.length > 0
                anchors.horizontalCenter: parent.horizontalCenter
                text: tile.sizeText
                color: Theme.textTertiary
                font.pixelSize: 11
            }
        }
        Rectangle {
            visible: tile.isSelectionMode
            anchors.top: parent.top
            anchors.right: parent.right
            anchors.margins: 8
            width: 22
            height: 22
            radius: 11
            border.width: 2
            border.color: "white"
            color: tile.isSelected ? Theme.primary : Qt.rgba(0, 0, 0, 0.3)
            Behavior on color { ColorAnimation { duration: 150 } }
            Icon {
                anchors.centerIn: parent
                visible: tile.isSelected
                name: "check"
                size: 14
                color: "white"
            }
        }
        Rectangle {
            objectName: "tileLastPlayedBadge"
            visible: tile.kind === "video" && tile.isLastPlayed && !tile.isSelectionMode
            anchors.top: parent.top
            anchors.left: parent.left
            anchors.margins: 6
            width: 22
            height: 22
            radius: 6
            color: Qt.rgba(0.376, 0.647, 0.98, 0.9)
            Icon {
                anchors.centerIn: parent
                name: "play_circle"
                size: 14
                color: "white"
            }
        }
    }
}
