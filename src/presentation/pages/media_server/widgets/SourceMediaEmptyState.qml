import QtQuick
import Kestro

// The empty state of the media-server pages: an icon, a title, an optional message and, when
// both an action and its label are given, a text button that runs it.
Column {
    id: state
    objectName: "sourceMediaEmptyState"

    property string icon
    property string title
    property string message
    property string actionLabel
    property var onAction: null

    spacing: 0
    width: parent ? parent.width : 320

    Icon {
        anchors.horizontalCenter: parent.horizontalCenter
        name: state.icon
        size: 64
        color: Theme.textSecondary
        opacity: 0.5
    }
    Item { width: 1; height: 16 }
    Text {
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: state.title
        color: Theme.textPrimary
        font.pixelSize: 16
        font.weight: Font.Medium
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 8; visible: state.message.length > 0 }
    Text {
        visible: state.message.length > 0
        width: parent.width
        horizontalAlignment: Text.AlignHCenter
        text: state.message
        color: Theme.textSecondary
        font.pixelSize: 12
        wrapMode: Text.Wrap
    }
    Item { width: 1; height: 24; visible: actionButton.visible }
    TVFocusable {
        id: actionButton
        objectName: "sourceMediaEmptyAction"
        visible: state.actionLabel.length > 0 && state.onAction !== null
        anchors.horizontalCenter: parent.horizontalCenter
        width: actionText.implicitWidth + 32
        height: 40
        borderRadius: 8
        focusScale: 1
        onSelect: state.onAction()
        Text {
            id: actionText
            anchors.centerIn: parent
            text: state.actionLabel
            color: Theme.primary
            font.pixelSize: 14
            font.weight: Font.Medium
        }
    }
}
