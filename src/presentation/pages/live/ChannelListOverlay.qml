import QtQuick
import Kestro

// The live page's channel picker over the left of the video: the groups with a search row on
// top, and the highlighted group's channels or a search's hits. Keys and taps as
// ChannelListModel has them; the keys it leaves, back without a search among them, go on to
// the page. A chosen channel comes back as channelSelected.
FocusScope {
    id: overlay

    // The page's inputs.
    // The playlist's groups: a LiveChannelGroupList (or a list of group maps).
    property var groups: null
    property int currentGroupIndex: 0
    // The playing channel in the flat list of all channels; -1 when none of them plays.
    property int playingIndex: -1
    // The programme on air on the playing channel; "" when none is known.
    property string nowTitle

    signal channelSelected(int groupIndex, int channelIndex)

    readonly property alias listModel: list

    // Back reached the page: true when the list used it (it cleared a search).
    function handleBack() {
        return list.handleBack()
    }

    TVFocusTraversal.root: true
    implicitWidth: 160 + 240

    ChannelListModel {
        id: list
        groups: overlay.groups
        currentGroupIndex: overlay.currentGroupIndex
        playingIndex: overlay.playingIndex
        nowTitle: overlay.nowTitle
        onChannelSelected: (groupIndex, channelIndex) => overlay.channelSelected(groupIndex, channelIndex)
        onScrollChannelsRequested: overlay.scrollList(channels, list.selectedRow, list.channelRowHeight)
        onScrollGroupsRequested: overlay.scrollList(groupList, list.selectedGroup, list.groupRowHeight)
        onFocusRequested: overlay.forceActiveFocus()
    }

    Keys.onPressed: (event) => {
        event.accepted = list.handleKey(event.key, event.isAutoRepeat, event.text)
    }

    // Scrolls a column so that row `index` starts at its top, as far as the column reaches.
    function scrollList(view, index, rowHeight) {
        if (view.height <= 0 || index < 0)
            return
        const target = Math.max(0, Math.min(index * rowHeight, view.contentHeight - view.height))
        const animation = view === channels ? channelsScroll : groupsScroll
        animation.to = target
        animation.restart()
    }

    Component.onCompleted: Qt.callLater(() => {
        overlay.forceActiveFocus()
        overlay.scrollList(channels, list.selectedRow, list.channelRowHeight)
        overlay.scrollList(groupList, list.selectedGroup, list.groupRowHeight)
    })

    // The groups column.
    Rectangle {
        id: groupsColumn
        objectName: "channel-list-groups"
        width: 160
        height: parent.height
        color: Qt.rgba(0, 0, 0, 0.85)

        MouseArea { anchors.fill: parent }

        Rectangle {
            anchors.right: parent.right
            width: 1
            height: parent.height
            color: Qt.rgba(1, 1, 1, 0.12)
        }

        Rectangle {
            id: searchRow
            objectName: "channel-list-search-row"
            readonly property bool highlighted: list.selectedGroup === -1 && list.groupColumnFocused
            width: parent.width - 1
            height: list.groupRowHeight
            color: highlighted ? Qt.rgba(1, 1, 1, 0.18) : Theme.transparent

            Row {
                anchors.verticalCenter: parent.verticalCenter
                x: 12
                spacing: 8
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: list.searchActive ? "search_off" : "search"
                    size: 18
                    color: Theme.textSecondary
                }
                Text {
                    objectName: "channel-list-search-text"
                    anchors.verticalCenter: parent.verticalCenter
                    width: searchRow.width - 50
                    elide: Text.ElideRight
                    text: list.searchActive ? list.query : qsTrId("m3u8.searchChannels")
                    color: Theme.textPrimary
                    font.pixelSize: 14
                    font.bold: list.searchActive
                }
            }
            MouseArea {
                anchors.fill: parent
                onClicked: list.tapSearchRow()
            }
        }

        ListView {
            id: groupList
            objectName: "channel-list-group-list"
            y: searchRow.height
            width: parent.width - 1
            height: parent.height - y
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: list.groupNames

            NumberAnimation {
                id: groupsScroll
                target: groupList
                property: "contentY"
                duration: 200
                easing.type: Easing.OutCubic
            }

            delegate: Rectangle {
                id: groupRow
                required property string modelData
                required property int index
                readonly property bool highlighted: index === list.selectedGroup
                objectName: "channel-list-group-" + index
                width: groupList.width
                height: list.groupRowHeight
                color: highlighted && list.groupColumnFocused ? Qt.rgba(1, 1, 1, 0.18)
                       : highlighted ? Qt.rgba(1, 1, 1, 0.08) : Theme.transparent
                border.width: highlighted && list.groupColumnFocused ? 2 : 0
                border.color: Theme.white

                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    width: parent.width - 36
                    elide: Text.ElideRight
                    text: groupRow.modelData
                    color: groupRow.highlighted ? Theme.white : Theme.textSecondary
                    font.pixelSize: 14
                    font.bold: groupRow.highlighted
                }
                Icon {
                    visible: groupRow.highlighted
                    anchors.right: parent.right
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron_right"
                    size: 18
                    color: Theme.white
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: list.tapGroup(groupRow.index)
                }
            }
        }
    }

    // The channels column.
    Rectangle {
        objectName: "channel-list-channels"
        x: groupsColumn.width
        width: 240
        height: parent.height
        color: Qt.rgba(0, 0, 0, 0.85)

        MouseArea { anchors.fill: parent }

        Item {
            id: header
            width: parent.width
            height: 64

            Row {
                x: 12
                y: 10
                spacing: 6
                Icon {
                    visible: list.searchActive
                    anchors.verticalCenter: parent.verticalCenter
                    name: "search"
                    size: 16
                    color: Theme.textSecondary
                }
                Text {
                    objectName: "channel-list-title"
                    width: header.width - 64
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    text: list.headerTitle
                    color: Theme.textPrimary
                    font.pixelSize: 16
                    font.bold: true
                }
            }
            Icon {
                objectName: "channel-list-header-action"
                anchors.right: parent.right
                anchors.rightMargin: 10
                y: 10
                name: list.searchActive ? "close" : "search"
                size: 20
                color: Theme.textSecondary
                MouseArea {
                    anchors.fill: parent
                    onClicked: list.searchActive ? list.clearSearch() : list.openSearch()
                }
            }
            Text {
                objectName: "channel-list-hint"
                x: 12
                y: 38
                text: list.headerHint
                color: Theme.textTertiary
                font.pixelSize: 11
            }
        }

        ListView {
            id: channels
            objectName: "channel-list-rows"
            y: header.height
            width: parent.width
            height: parent.height - header.height - footer.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: list.rows

            NumberAnimation {
                id: channelsScroll
                target: channels
                property: "contentY"
                duration: 200
                easing.type: Easing.OutCubic
            }

            delegate: Rectangle {
                id: channelRow
                required property int index
                required property string name
                required property string groupName
                required property int sourceCount
                required property bool playing
                readonly property bool highlighted: index === list.selectedRow
                objectName: "channel-row-" + index
                width: channels.width
                height: list.channelRowHeight
                color: highlighted && list.channelsActive ? Qt.rgba(1, 1, 1, 0.18)
                       : highlighted ? Qt.rgba(1, 1, 1, 0.08) : Theme.transparent
                border.width: highlighted && list.channelsActive ? 2 : 0
                border.color: Theme.white

                Rectangle {
                    id: dot
                    visible: channelRow.playing
                    x: 12
                    anchors.verticalCenter: parent.verticalCenter
                    width: 8
                    height: 8
                    radius: 4
                    color: Theme.success
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    x: channelRow.playing ? 28 : 12
                    width: parent.width - x - trailing.width - 16
                    Text {
                        objectName: "channel-row-name"
                        width: parent.width
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        text: channelRow.name
                        color: channelRow.playing ? Theme.success : Theme.textPrimary
                        font.pixelSize: 14
                        font.bold: channelRow.playing
                    }
                    Text {
                        objectName: "channel-row-now"
                        visible: channelRow.playing && overlay.nowTitle.length > 0
                        width: parent.width
                        elide: Text.ElideRight
                        text: overlay.nowTitle
                        color: Theme.textTertiary
                        font.pixelSize: 11
                    }
                }
                Row {
                    id: trailing
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 6
                    Text {
                        visible: channelRow.groupName.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.min(implicitWidth, 72)
                        elide: Text.ElideRight
                        text: channelRow.groupName
                        color: Theme.textTertiary
                        font.pixelSize: 11
                    }
                    Rectangle {
                        objectName: "channel-row-badge"
                        visible: channelRow.sourceCount > 1
                        anchors.verticalCenter: parent.verticalCenter
                        width: badgeText.implicitWidth + 10
                        height: 18
                        radius: 9
                        color: Qt.rgba(1, 1, 1, 0.15)
                        Text {
                            id: badgeText
                            anchors.centerIn: parent
                            text: channelRow.sourceCount
                            color: Theme.textSecondary
                            font.pixelSize: 10
                        }
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: list.tapRow(channelRow.index)
                }
            }
        }

        Text {
            objectName: "channel-list-no-results"
            visible: text.length > 0
            anchors.horizontalCenter: channels.horizontalCenter
            y: channels.y + 24
            width: parent.width - 32
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: list.noResultsText
            color: Theme.textSecondary
            font.pixelSize: 13
        }

        Text {
            id: footer
            objectName: "channel-list-footer"
            anchors.bottom: parent.bottom
            x: 12
            height: 32
            verticalAlignment: Text.AlignVCenter
            text: list.footerText
            color: Theme.textTertiary
            font.pixelSize: 11
        }
    }
}
