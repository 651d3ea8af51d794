import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The source forms' button: colours from its role, a spinner while `loading`, and it acts on
// the release of a select press made on it (onActivated). `actionEnabled` false disables it;
// the callers clear it while busy.
FormPressItem {
    id: button

    property string icon
    property string label
    property string semanticLabel
    // "neutral", "primary" or "destructive".
    property string role: "neutral"
    // The hue of a primary button; transparent keeps the default blue.
    property color accentColor: "transparent"
    property bool loading: false

    readonly property var shades: role === "primary" && accentColor.a > 0
                                  ? Theme.primaryPaletteIn(accentColor) : Theme.rolePalette(role)
    readonly property bool highlighted: actionEnabled && (showsRing || hovered)
    readonly property bool emphasised: !isTV && role === "primary" && (actionEnabled || loading)
    readonly property real fontSize: FormKit.buttonFontSize(Window.width, Window.height)
    readonly property bool iconOnly: label.length === 0
    readonly property color foreground: highlighted || emphasised ? "white"
                                        : Qt.rgba(shades.label.r, shades.label.g, shades.label.b,
                                                  actionEnabled || loading ? 1 : 0.45)

    implicitWidth: iconOnly ? 48 : content.implicitWidth + 40
    implicitHeight: Math.max(48, content.implicitHeight + 24)
    Accessible.role: Accessible.Button
    Accessible.name: semanticLabel.length > 0 ? semanticLabel : label

    onAccentColorChanged: keepInView()
    onLabelChanged: keepInView()
    onLoadingChanged: keepInView()
    onActionEnabledChanged: keepInView()

    // The ring's halo: a soft glow, a white ring and a dark outline.
    Rectangle {
        visible: button.showsRing
        anchors.fill: parent
        anchors.margins: -6
        radius: 18
        color: Qt.rgba(1, 1, 1, 0.3)
    }
    Rectangle {
        visible: button.showsRing
        anchors.fill: parent
        anchors.margins: -5
        radius: 17
        color: "white"
    }
    Rectangle {
        visible: button.showsRing
        anchors.fill: parent
        anchors.margins: -2
        radius: 14
        color: Theme.focusRingGap
    }
    Rectangle {
        objectName: "premiumFormButtonFill"
        anchors.fill: parent
        radius: 12
        color: button.emphasised || (button.highlighted && button.showsRing) ? button.shades.focus
               : button.highlighted ? button.shades.hover : button.shades.rest
    }

    Row {
        id: content
        anchors.centerIn: parent
        spacing: 8

        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            visible: button.loading
            running: visible
            width: button.iconOnly ? 20 : button.fontSize + 2
            height: width
        }
        Icon {
            anchors.verticalCenter: parent.verticalCenter
            visible: !button.loading && button.icon.length > 0
            name: button.icon
            size: button.iconOnly ? 24 : button.fontSize + 4
            color: button.foreground
        }
        Text {
            objectName: "premiumFormButtonLabel"
            anchors.verticalCenter: parent.verticalCenter
            visible: !button.iconOnly
            width: Math.min(implicitWidth, Math.max(0, button.width - 40 - (button.loading || button.icon.length > 0 ? button.fontSize + 12 : 0)))
            text: button.label
            color: button.foreground
            font.pixelSize: button.fontSize
            font.weight: button.showsRing ? Font.Bold : Font.DemiBold
            elide: Text.ElideRight
        }
    }

    HoverHandler {
        cursorShape: button.actionEnabled ? Qt.PointingHandCursor : Qt.ArrowCursor
    }
}
