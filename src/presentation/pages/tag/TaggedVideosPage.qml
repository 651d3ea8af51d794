import QtQuick
import QtQuick.Controls.Basic
import Kestro

// "/tags": the media references that carry tags, narrowed by the filter bar's tags with all or
// any matching. Select plays a reference with the whole list queued, a long press opens its
// tag selector; pulling the list down queries again. With the route's "tagId" that tag is
// selected once the page has been drawn.
FocusScope {
    id: page
    objectName: "taggedVideosPage"

    // Given by the router.
    property AppRoute route: null
    property string tagId
    readonly property alias model: pageModel

    TaggedVideosPageModel {
        id: pageModel
        tagId: page.tagId
    }
    Component.onCompleted: pageModel.start(page)

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
        }
    }

    // The page owns the background's motion: it starts with the page and ends with it.
    property real backgroundValue: 0
    NumberAnimation on backgroundValue {
        from: 0
        to: 1
        duration: AmbientVariants.variant("tagged").period
        loops: Animation.Infinite
        running: page.visible
    }
    AmbientBackground {
        objectName: "pageAmbientBackground"
        anchors.fill: parent
        variant: "tagged"
        value: page.backgroundValue
    }

    Item {
        id: appBar
        width: parent.width
        height: 64

        TVFocusable {
            id: backButton
            objectName: "taggedBack"
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 10
            onSelect: Router.pop()
            Rectangle {
                anchors.fill: parent
                radius: 10
                color: Qt.rgba(1, 1, 1, 0.08)
            }
            Icon {
                anchors.centerIn: parent
                name: "arrow_back"
                size: 22
                color: Theme.textPrimary
            }
        }
        Row {
            anchors.left: backButton.right
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "label"
                size: 22
                color: Theme.primary
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("tag.taggedVideos")
                color: Theme.textPrimary
                font.pixelSize: 20
                font.weight: Font.DemiBold
            }
        }
        TVFocusable {
            objectName: "taggedManage"
            anchors.right: parent.right
            anchors.rightMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 10
            onSelect: Router.push("/tags/manage")
            Icon {
                anchors.centerIn: parent
                name: "settings"
                size: 22
                color: Theme.textPrimary
            }
        }
    }

    TagFilterBar {
        id: filterBar
        anchors.top: appBar.bottom
        x: 16
        width: parent.width - 32
        model: pageModel
    }

    Item {
        id: results
        anchors.top: filterBar.bottom
        anchors.topMargin: 8
        x: 20
        width: parent.width - 40
        visible: pageModel.hasResult && !pageModel.isLoading
        height: visible ? resultsText.implicitHeight : 0
        Text {
            id: resultsText
            objectName: "taggedResults"
            text: pageModel.resultsText
            color: Theme.textSecondary
            font.pixelSize: 13
        }
    }

    Item {
        id: content
        anchors.top: results.bottom
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        width: parent.width

        MediaLoadingState {
            anchors.fill: parent
            visible: pageModel.isLoading
        }

        ListView {
            id: list
            objectName: "taggedList"
            anchors.fill: parent
            anchors.leftMargin: 16
            anchors.rightMargin: 16
            visible: !pageModel.isLoading && pageModel.mediaIds.length > 0
            model: pageModel.mediaIds
            spacing: 10
            clip: true
            focus: true
            // The arrows move the focus between cards, not the view's current index.
            currentIndex: -1
            keyNavigationEnabled: false
            // Back from an empty state, the first card takes the focus again.
            onVisibleChanged: if (visible) list.forceActiveFocus()
            onDragEnded: if (contentY < -64) pageModel.refresh()
            // A scope per row: the view focuses its row, the row its card's focus stop.
            delegate: FocusScope {
                id: row
                required property string modelData
                required property int index
                width: list.width
                height: card.height
                TaggedVideoCard {
                    id: card
                    objectName: "taggedCard_" + row.index
                    width: row.width
                    model: pageModel
                    mediaRefId: row.modelData
                    autofocus: row.index === 0
                    onTapped: pageModel.play(row.modelData)
                    onLongPressed: pageModel.showTagSelector(row.modelData)
                }
            }
        }

        // Made afresh each time it shows, so that its action takes the focus.
        Loader {
            anchors.fill: parent
            active: !pageModel.isLoading && pageModel.mediaIds.length === 0
            sourceComponent: MediaEmptyState {
                objectName: "taggedEmpty"
                kind: "noTags"
                title: pageModel.selectedTagIds.length > 0 ? qsTrId("tag.noMatchingVideos") : qsTrId("tag.noTaggedVideos")
                message: pageModel.selectedTagIds.length > 0 ? qsTrId("tag.noMatchingVideosHint") : qsTrId("tag.noTaggedVideosHint")
                action: pageModel.selectedTagIds.length > 0 ? clearAction : browseAction
            }
        }
        Component {
            id: clearAction
            TVFocusable {
                objectName: "taggedClearFilter"
                width: clearRow.implicitWidth + 32
                height: 44
                onSelect: pageModel.clearAllTags()
                Component.onCompleted: forceActiveFocus()
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: "transparent"
                    border.width: 1
                    border.color: Theme.primary
                }
                Row {
                    id: clearRow
                    anchors.centerIn: parent
                    spacing: 8
                    Icon { name: "clear_all"; size: 20; color: Theme.primary }
                    Text { text: qsTrId("tag.clearFilter"); color: Theme.primary; font.pixelSize: 15 }
                }
            }
        }
        Component {
            id: browseAction
            TVFocusable {
                objectName: "taggedBrowseLibrary"
                width: browseRow.implicitWidth + 32
                height: 44
                onSelect: Router.pop()
                Component.onCompleted: forceActiveFocus()
                Rectangle {
                    anchors.fill: parent
                    radius: 12
                    color: Theme.primary
                }
                Row {
                    id: browseRow
                    anchors.centerIn: parent
                    spacing: 8
                    Icon { name: "folder"; size: 20; color: Theme.white }
                    Text { text: qsTrId("tag.browseLibrary"); color: Theme.white; font.pixelSize: 15 }
                }
            }
        }
    }
}
