import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The folder browser's top bar: back or close, the folder's name, home, play or resume, list
// or grid, the sort menu and the more menu. It draws what the page gives and reports choices.
Item {
    id: bar

    property string title
    property bool canGoBack: false
    property bool isGridView: false
    // Without it there is no play button.
    property bool canPlay: false
    property bool hasResume: false
    property var sortEntries: null
    property var moreEntries: null

    signal back()
    signal close()
    signal home()
    signal play()
    signal toggleView()
    signal sortChosen(var value)
    signal moreChosen(var value)

    implicitHeight: 56

    component GlassButton: TVFocusable {
        id: glass
        property string icon
        property string tooltip
        property bool highlighted: false
        width: 36
        height: 36
        borderRadius: 12
        focusScale: 1.05
        Rectangle {
            anchors.fill: parent
            radius: 12
            color: glass.highlighted ? Qt.rgba(0.376, 0.647, 0.98, 0.2) : Qt.rgba(1, 1, 1, 0.1)
            border.width: glass.highlighted ? 1 : 0
            border.color: Qt.rgba(0.376, 0.647, 0.98, 0.5)
        }
        Icon {
            anchors.centerIn: parent
            name: glass.icon
            size: 20
            color: glass.highlighted ? Theme.secondary : Theme.textPrimary
        }
        HoverHandler { id: hover }
        ToolTip.visible: hover.hovered && glass.tooltip.length > 0
        ToolTip.text: glass.tooltip
    }

    GlassButton {
        id: leading
        objectName: "browserBack"
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        icon: bar.canGoBack ? "arrow_back" : "close"
        tooltip: bar.canGoBack ? qsTrId("browser.goBack") : qsTrId("common.close")
        onSelect: bar.canGoBack ? bar.back() : bar.close()
    }
    Text {
        objectName: "browserTitle"
        anchors.left: leading.right
        anchors.leftMargin: 12
        anchors.right: actions.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        text: bar.title
        color: Theme.textPrimary
        font.pixelSize: 18
        font.weight: Font.DemiBold
        elide: Text.ElideRight
    }
    Row {
        id: actions
        anchors.right: parent.right
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8

        GlassButton {
            objectName: "browserHome"
            icon: "home"
            tooltip: qsTrId("browser.backHome")
            onSelect: bar.home()
        }
        GlassButton {
            objectName: "browserPlay"
            visible: bar.canPlay
            icon: bar.hasResume ? "play_circle_filled" : "play_arrow"
            tooltip: bar.hasResume ? qsTrId("common.resumePlayback") : qsTrId("common.play")
            highlighted: bar.hasResume
            onSelect: bar.play()
        }
        GlassButton {
            objectName: "browserViewToggle"
            icon: bar.isGridView ? "view_list" : "grid_view"
            tooltip: bar.isGridView ? qsTrId("common.listView") : qsTrId("common.gridView")
            onSelect: bar.toggleView()
        }
        TVMenuButton {
            objectName: "browserSort"
            icon: "sort"
            tooltip: qsTrId("browser.sort")
            title: qsTrId("browser.sort")
            backgroundColor: Theme.surface
            entriesBuilder: bar.sortEntries
            onSelected: (value) => bar.sortChosen(value)
        }
        TVMenuButton {
            objectName: "browserMore"
            icon: "more_vert"
            tooltip: qsTrId("browser.moreOptions")
            backgroundColor: Theme.surface
            entriesBuilder: bar.moreEntries
            onSelected: (value) => bar.moreChosen(value)
        }
    }
}
