import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The single-line text input of the app's forms and search boxes. On a TV device it is a
// TVTextField; elsewhere a plain field that keeps the arrow keys its text input passes on (at
// the text's ends), so they never move the focus out of it: Tab does.
FocusScope {
    id: root

    property string text
    property string placeholderText
    property string labelText
    property bool obscureText: false
    // "text", "url", "emailAddress", "number", "phone".
    property string inputType: "text"
    property bool preferSystemIme: false
    property bool showFocusRing: true
    // The TV field's border: "outline", "underline" or "none".
    property string borderKind: "outline"
    property bool autofocus: false
    // Typed or pasted text past this many characters is cut.
    property int maximumLength: 32767
    readonly property Item field: loader.item

    signal edited(string text)
    signal submitted(string text)
    signal editingComplete()

    implicitWidth: loader.implicitWidth
    implicitHeight: loader.implicitHeight
    focus: autofocus

    Loader {
        id: loader
        anchors.fill: parent
        focus: true
        sourceComponent: DeviceUtils.isTV(root.Window.width, root.Window.height) ? tvField : desktopField
        onLoaded: {
            if (root.autofocus)
                item.forceActiveFocus()
        }
    }

    Binding {
        target: loader.item
        property: "text"
        value: root.text
        when: loader.item !== null
    }
    Connections {
        target: loader.item
        function onTextChanged() { root.text = loader.item.text }
    }

    Component {
        id: tvField
        TVTextField {
            focus: true
            placeholderText: root.placeholderText
            labelText: root.labelText
            obscureText: root.obscureText
            inputType: root.inputType
            preferSystemIme: root.preferSystemIme
            showFocusRing: root.showFocusRing
            borderKind: root.borderKind
            maximumLength: root.maximumLength
            onEdited: (text) => root.edited(text)
            onSubmitted: (text) => root.submitted(text)
            onEditingComplete: root.editingComplete()
        }
    }

    Component {
        id: desktopField
        TextField {
            objectName: "adaptiveTextFieldInput"
            focus: true
            placeholderText: root.placeholderText
            echoMode: root.obscureText ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u2022"
            inputMethodHints: TextFieldInput.hintsFor(root.inputType, root.obscureText)
            selectByMouse: true
            maximumLength: root.maximumLength
            onTextEdited: root.edited(text)
            onAccepted: {
                root.editingComplete()
                root.submitted(text)
            }
            // After the text input: what it leaves of the arrows stays here.
            Keys.priority: Keys.AfterItem
            Keys.onPressed: (event) => {
                event.accepted = event.key === Qt.Key_Left || event.key === Qt.Key_Right
                    || event.key === Qt.Key_Up || event.key === Qt.Key_Down
            }
        }
    }
}
