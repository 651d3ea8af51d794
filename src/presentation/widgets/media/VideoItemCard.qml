import QtQuick
import Kestro

// The list card of one media item: thumbnail, title, subtitle, up to three tags, a status
// line, optional leading and trailing views. It is one focus stop (select or tap: `tapped`,
// long select or long press: `longPressed`) that grows a little while focused and shows the
// blue focus surface on TV devices. With `dismissible` and a `dismissAction` it can be swiped
// from the trailing edge towards the leading edge to delete it.
Item {
    id: card

    property string mediaRefId
    property string title
    property string subtitle
    property string thumbnailUrl
    // Negative: none.
    property real progress: -1
    property string durationText
    property bool dismissible: false
    // Called when a swipe completes.
    property var dismissAction: null
    property Component leading: null
    property Component trailing: null
    property Component status: null
    property bool showPlayButton: false
    property bool autofocus: false
    property var accentColor: null

    signal tapped()
    signal longPressed()

    readonly property bool swipeEnabled: dismissible && typeof dismissAction === "function"
    readonly property bool focused: focusTarget.isFocused

    implicitWidth: 480
    implicitHeight: 92

    MediaSurface {
        objectName: "dismissBackground"
        anchors.fill: parent
        visible: focusTarget.x < 0
        decoration: MediaDecorations.dismissibleDecoration()
        Icon {
            anchors.right: parent.right
            anchors.rightMargin: 24
            anchors.verticalCenter: parent.verticalCenter
            name: "delete"
            size: 24
            color: Theme.error
        }
    }

    TVFocusable {
        id: focusTarget
        objectName: "videoItemCardFocus"
        width: card.width
        height: card.height
        autofocus: card.autofocus
        enableFocusEffect: false
        focusScale: 1.05
        borderRadius: 16
        onSelect: card.tapped()
        onLongPress: card.longPressed()

        MediaSurface {
            anchors.fill: parent
            decoration: MediaDecorations.cardDecoration(
                card.accentColor, focusTarget.showsRing)
        }

        Loader {
            id: leadingView
            anchors.left: parent.left
            anchors.leftMargin: item ? 12 : 0
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: card.leading
        }
        MediaThumbnail {
            id: thumbnail
            objectName: "cardThumbnail"
            anchors.left: leadingView.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 130
            height: 76
            mediaRefId: card.mediaRefId
            thumbnailUrl: card.thumbnailUrl
            progress: card.progress
            durationText: card.durationText
            glowColor: Theme.primary
            progressColor: Theme.primary
            progressEndColor: Theme.secondary
            showPlayButton: card.showPlayButton
        }
        Column {
            anchors.left: thumbnail.right
            anchors.leftMargin: 12
            anchors.right: trailingView.left
            anchors.rightMargin: trailingView.item ? 8 : 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 4

            Text {
                objectName: "cardTitle"
                width: parent.width
                text: card.title
                color: Theme.textPrimary
                font.pixelSize: 14
                font.weight: Font.DemiBold
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
            }
            Text {
                objectName: "cardSubtitle"
                width: parent.width
                visible: card.subtitle.length > 0
                text: card.subtitle
                color: Theme.textSecondary
                font.pixelSize: 12
                elide: Text.ElideRight
            }
            Flow {
                objectName: "cardTags"
                width: parent.width
                spacing: 4
                visible: tags.tags.length > 0
                MediaTagsModel {
                    id: tags
                    mediaRefId: card.mediaRefId
                }
                Repeater {
                    model: tags.tags
                    SimpleTagChip {
                        objectName: "cardTag"
                        name: modelData.name
                        colorHex: modelData.colorHex
                        compact: true
                    }
                }
            }
            Loader {
                width: parent.width
                sourceComponent: card.status
            }
        }
        Loader {
            id: trailingView
            anchors.right: parent.right
            anchors.rightMargin: item ? 8 : 0
            anchors.verticalCenter: parent.verticalCenter
            sourceComponent: card.trailing
        }
    }

    // Swipe to delete: a drag past 40 % of the width completes it.
    DragHandler {
        id: swipe
        objectName: "cardSwipe"
        enabled: card.swipeEnabled
        target: focusTarget
        yAxis.enabled: false
        xAxis.minimum: -card.width
        xAxis.maximum: 0
        onActiveChanged: {
            if (active)
                return
            if (focusTarget.x < -card.width * 0.4) {
                slideOut.start()
            } else {
                slideBack.start()
            }
        }
    }
    NumberAnimation {
        id: slideBack
        target: focusTarget
        property: "x"
        to: 0
        duration: 150
        easing.type: Easing.OutCubic
    }
    NumberAnimation {
        id: slideOut
        target: focusTarget
        property: "x"
        to: -card.width
        duration: 150
        easing.type: Easing.InCubic
        onFinished: card.dismissAction()
    }
}
