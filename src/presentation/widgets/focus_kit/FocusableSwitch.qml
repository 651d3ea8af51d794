import QtQuick
import QtQuick.Controls.Basic
import Kestro

// An on/off switch that a select release toggles. `onToggled` receives the asked-for value;
// the owner sets `value`. The knob is no focus stop of its own.
FocusableSwitchItem {
    id: root

    // The knob's colour while on.
    property color activeColor: Theme.primary

    focusColor: Theme.primary
    implicitWidth: knob.implicitWidth + 8
    implicitHeight: knob.implicitHeight + 8

    Switch {
        id: knob
        anchors.centerIn: parent
        focusPolicy: Qt.NoFocus
        checked: root.value
        onToggled: {
            checked = Qt.binding(() => root.value)
            root.toggle()
        }

        indicator: Rectangle {
            implicitWidth: 44
            implicitHeight: 24
            x: knob.leftPadding
            y: (knob.height - height) / 2
            radius: 12
            color: Theme.surfaceRaised

            Rectangle {
                x: knob.checked ? parent.width - width - 3 : 3
                y: 3
                width: 18
                height: 18
                radius: 9
                color: knob.checked ? root.activeColor : Theme.textSecondary
            }
        }
    }
}
