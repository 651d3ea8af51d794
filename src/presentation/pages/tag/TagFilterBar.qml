import QtQuick
import Kestro

// The tagged videos page's filter: a header that is one focus stop (select or click opens the
// tag panel) showing the selected tags with their remove buttons and the ALL/ANY switch, and
// the panel with the mode buttons, "Clear all" and a chip per tag with its media count.
Column {
    id: bar

    property QtObject model
    spacing: 8

    TVFocusable {
        id: header
        objectName: "tagFilterHeader"
        width: bar.width
        height: 52
        borderRadius: 14
        onSelect: bar.model.toggleExpanded()

        Rectangle {
            anchors.fill: parent
            radius: 14
            color: Qt.rgba(0x1E / 255, 0x29 / 255, 0x3B / 255, 0.8)
            border.width: 1
            border.color: bar.model.isExpanded ? Qt.rgba(0x3B / 255, 0x82 / 255, 0xF6 / 255, 0.5) : "transparent"
        }
        Icon {
            id: searchIcon
            anchors.left: parent.left
            anchors.leftMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "search"
            size: 20
            color: Theme.textSecondary
        }
        Text {
            objectName: "tagFilterPlaceholder"
            anchors.left: searchIcon.right
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.model.selectedTagIds.length === 0
            text: qsTrId("tag.searchTags")
            color: Theme.textTertiary
            font.pixelSize: 14
        }
        Flickable {
            anchors.left: searchIcon.right
            anchors.leftMargin: 10
            anchors.right: modeChip.visible ? modeChip.left : arrow.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            height: 30
            visible: bar.model.selectedTagIds.length > 0
            contentWidth: selectedRow.implicitWidth
            flickableDirection: Flickable.HorizontalFlick
            clip: true
            Row {
                id: selectedRow
                objectName: "tagFilterSelected"
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Repeater {
                    model: bar.model.selectedTags
                    RemovableTagChip {
                        required property var modelData
                        name: modelData.name
                        colorHex: modelData.colorHex
                        focusable: false
                        onRemove: bar.model.removeTag(modelData.id)
                    }
                }
            }
        }
        MatchModeChip {
            id: modeChip
            objectName: "matchModeChip"
            anchors.right: arrow.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: bar.model.selectedTagIds.length >= 2
            canRequestFocus: false
            matchAll: bar.model.matchAll
            onToggle: (all) => bar.model.setMatchAll(all)
        }
        Icon {
            id: arrow
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            name: "keyboard_arrow_down"
            size: 22
            color: Theme.textSecondary
            rotation: bar.model.isExpanded ? 180 : 0
            Behavior on rotation { NumberAnimation { duration: 200 } }
        }
    }

    Column {
        id: panel
        objectName: "tagFilterPanel"
        width: bar.width
        spacing: 12
        visible: opacity > 0
        opacity: bar.model.isExpanded && bar.model.panelEntries.length > 0 ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }

        Item {
            width: parent.width
            height: 32
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: qsTrId("tag.filterMode")
                color: Theme.textSecondary
                font.pixelSize: 13
            }
            TVFocusable {
                objectName: "tagFilterClearAll"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: bar.model.selectedTagIds.length > 0
                width: clearLabel.implicitWidth + 16
                height: 30
                onSelect: bar.model.clearAllTags()
                Text {
                    id: clearLabel
                    anchors.centerIn: parent
                    text: qsTrId("tag.clearAll")
                    color: Theme.tagClearAction
                    font.pixelSize: 13
                }
            }
        }
        Row {
            id: modes
            width: parent.width
            spacing: 8
            MatchModeButton {
                objectName: "matchAllButton"
                width: (modes.width - modes.spacing) / 2
                label: qsTrId("tag.matchAll")
                isSelected: bar.model.matchAll
                onActivated: bar.model.setMatchAll(true)
            }
            MatchModeButton {
                objectName: "matchAnyButton"
                width: (modes.width - modes.spacing) / 2
                label: qsTrId("tag.matchAny")
                isSelected: !bar.model.matchAll
                onActivated: bar.model.setMatchAll(false)
            }
        }
        Flow {
            width: parent.width
            spacing: 8
            Repeater {
                model: bar.model.panelEntries
                FilterTagChip {
                    required property var modelData
                    objectName: "filterTag_" + modelData.name
                    name: modelData.name
                    colorHex: modelData.colorHex
                    mediaCount: modelData.mediaCount
                    isSelected: bar.model.selectedTagIds.indexOf(modelData.id) >= 0
                    onActivated: bar.model.toggleTag(modelData.id)
                }
            }
        }
    }
}
