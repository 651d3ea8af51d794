import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The text field of TV devices (AdaptiveTextField makes it there). The arrows leave it at the
// caret's ends; while the on-screen keyboard serves it, the field is read-only and a select
// press or a tap opens the keyboard, whose System IME key switches to the system's input method
// until the field loses the focus.
TextField {
    id: field

    property string labelText
    property bool obscureText: false
    // "text", "url", "emailAddress", "number", "phone".
    property string inputType: "text"
    property bool preferSystemIme: false
    property bool showFocusRing: true
    // The field's border: "outline", "underline" or "none". Around a border the ring is the
    // focused border itself; a field without one gets the ring around its whole box.
    property string borderKind: "outline"
    readonly property bool usesOuterRing: showFocusRing && borderKind === "none"
    readonly property bool ringShown: showFocusRing && activeFocus
    readonly property alias builtInKeyboard: controller.builtInKeyboard

    signal edited(string text)
    signal submitted(string text)
    signal editingComplete()

    echoMode: obscureText ? TextInput.Password : TextInput.Normal
    passwordCharacter: "\u2022"
    inputMethodHints: TextFieldInput.hintsFor(inputType, obscureText)
    readOnly: controller.builtInKeyboard
    selectByMouse: !(obscureText && controller.builtInKeyboard)

    onTextEdited: field.edited(field.text)
    onAccepted: {
        field.editingComplete()
        field.submitted(field.text)
    }

    TVTextFieldController {
        id: controller
        field: field
        preferSystemIme: field.preferSystemIme
        onOpenKeyboardRequested: field.openKeyboard()
    }

    function selectionBase() {
        return field.cursorPosition === field.selectionStart ? field.selectionEnd : field.selectionStart
    }
    function openKeyboard() {
        const route = Router.openModal("TVKeyboard", {
            "field": field,
            "text": field.text,
            "labelText": field.labelText,
            "hintText": field.placeholderText,
            "kind": TextFieldInput.keyboardKindFor(field.inputType),
            "obscureText": field.obscureText
        }, { "barrierColor": Theme.modalBarrier, "barrierDismissible": true })
        if (!route)
            return
        route.removed.connect((outcome) => {
            if (outcome === "done") {
                field.editingComplete()
                field.submitted(field.text)
            } else if (outcome === "useSystemIme") {
                controller.systemImeEditing = true
                field.forceActiveFocus()
            }
        })
    }

    Keys.onPressed: (event) => {
        event.accepted = controller.handleKey(event.key, true, event.isAutoRepeat, field.text,
                                              field.selectionBase(), field.cursorPosition)
    }
    Keys.onReleased: (event) => {
        event.accepted = controller.handleKey(event.key, false, event.isAutoRepeat, field.text,
                                              field.selectionBase(), field.cursorPosition)
    }
    onActiveFocusChanged: {
        if (!activeFocus)
            controller.focusLost()
        else if (controller.builtInKeyboard)
            Qt.callLater(() => { if (field.activeFocus) RemoteScroll.ensureVisible(field) })
    }

    background: TVFocusRingInputBorder {
        objectName: "tvTextFieldBorder"
        implicitWidth: 200
        implicitHeight: 40
        kind: field.borderKind === "underline" ? TVFocusRingInputBorder.Underline
            : field.borderKind === "none" ? TVFocusRingInputBorder.None : TVFocusRingInputBorder.Outline
        borderWidth: field.activeFocus ? 2 : 1
        borderColor: field.activeFocus ? Theme.primary : Theme.divider
        borderRadius: 8
        gapStart: -1
        focused: field.ringShown && !field.usesOuterRing
        ringOpacity: 1
    }

    // The ring around the whole field, for a field without a border.
    TVFocusRing {
        objectName: "tvTextFieldOuterRing"
        anchors.fill: parent
        focused: field.ringShown && field.usesOuterRing
        borderRadius: 12
        Item { anchors.fill: parent }
    }

    TapHandler {
        enabled: controller.builtInKeyboard
        onTapped: field.openKeyboard()
    }
}
