import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The source forms' single-line input: a caption, a rounded box and a helper or validation
// line. On a TV device the box is a display until select or a click starts editing; elsewhere
// it always edits. The form owns the text (`text`) and validates through `validator`.
PremiumTextFieldItem {
    id: field

    property string label
    property string helperText
    // An icon name of the app's icon set.
    property string prefixIcon
    // Drawn at the right inside the box: a visibility toggle or a side button.
    property Component suffix
    // "text", "url", "number".
    property string inputType: "text"
    readonly property Item editor: editorLoader.item

    signal edited(string text)
    signal editingComplete()

    readonly property bool wide: !isTV && Window.width >= 600
    readonly property real boxHeight: isTV ? 60 : wide ? 56 : 52
    readonly property real textSize: isTV ? 16 : wide ? 15 : 14
    readonly property real captionSize: isTV ? 14 : wide ? 13 : 12
    readonly property real iconSize: isTV ? 24 : 22
    readonly property real helperSize: isTV ? 12 : 11
    readonly property bool showsError: errorText.length > 0
    readonly property bool editorFocused: editor !== null && editor.activeFocus

    implicitWidth: 320
    implicitHeight: column.implicitHeight

    onEditorFocusRequested: if (editor) editor.forceActiveFocus()
    onIsEditingChanged: if (!isEditing) editorLoader.focus = false

    function finishEditing() {
        editingComplete()
        stopEditing()
    }

    Column {
        id: column
        width: parent.width

        Text {
            text: field.label
            color: Theme.textTertiary
            font.pixelSize: field.captionSize
            font.weight: Font.Medium
            font.letterSpacing: 0.3
        }
        Item { width: 1; height: 8 }

        Rectangle {
            id: box
            objectName: "premiumTextFieldBox"
            width: parent.width
            height: field.boxHeight
            radius: 12
            color: Theme.surface
            border.width: field.showsError ? 2 : (!field.isTV && field.editorFocused) ? 1.5 : 1
            border.color: field.showsError ? Qt.rgba(0.937, 0.267, 0.267, 0.6)
                          : (!field.isTV && field.editorFocused) ? Theme.primary : FormKit.borderSubtle
            Behavior on height { NumberAnimation { duration: 150 } }

            Rectangle {
                visible: field.showsError
                anchors.fill: parent
                anchors.margins: -4
                z: -1
                radius: 16
                color: "transparent"
                border.width: 4
                border.color: Qt.rgba(0.937, 0.267, 0.267, 0.2)
            }

            Row {
                id: display
                visible: !field.isEditing
                anchors.fill: parent
                Item { width: 12; height: 1 }
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: field.prefixIcon
                    size: field.iconSize
                    color: Theme.textTertiary
                }
                Item { width: 8; height: 1 }
                Text {
                    objectName: "premiumTextFieldShown"
                    anchors.verticalCenter: parent.verticalCenter
                    width: display.width - 28 - field.iconSize - displaySuffix.width
                    text: field.shownText
                    color: field.showsHint ? Theme.textMuted : Theme.textPrimary
                    font.pixelSize: field.textSize
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
                Loader {
                    id: displaySuffix
                    anchors.verticalCenter: parent.verticalCenter
                    sourceComponent: field.suffix
                }
                Item { width: 8; height: 1 }
            }

            Loader {
                id: editorLoader
                anchors.fill: parent
                active: field.isEditing
                // A TV field's input takes the focus after its delay; in display mode the
                // field itself holds it.
                focus: !field.isTV
                sourceComponent: TextField {
                    objectName: "premiumTextFieldInput"
                    // A TV field takes the focus 100 ms after editing starts.
                    focus: !field.isTV
                    text: field.text
                    placeholderText: field.hint
                    placeholderTextColor: Theme.textMuted
                    color: Theme.textPrimary
                    selectionColor: Qt.rgba(0.231, 0.510, 0.965, 0.3)
                    selectedTextColor: Theme.textPrimary
                    font.pixelSize: field.textSize
                    echoMode: field.obscureText ? TextInput.Password : TextInput.Normal
                    passwordCharacter: "\u2022"
                    inputMethodHints: TextFieldInput.hintsFor(field.inputType, field.obscureText)
                    selectByMouse: true
                    leftPadding: 20 + field.iconSize + 8
                    rightPadding: 20 + (editorSuffix.item ? editorSuffix.width : 0)
                    topPadding: 14
                    bottomPadding: 14
                    background: null
                    onTextEdited: {
                        field.text = text
                        field.edited(text)
                    }
                    // Taken here, so that the key-down never reaches the field once it has
                    // returned to its display.
                    Keys.onReturnPressed: (event) => field.finishEditing()
                    Keys.onEnterPressed: (event) => field.finishEditing()
                    onActiveFocusChanged: if (!activeFocus) field.editorFocusLost()

                    Icon {
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        name: field.prefixIcon
                        size: field.iconSize
                        color: Theme.textTertiary
                    }
                    Loader {
                        id: editorSuffix
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        sourceComponent: field.suffix
                    }
                }
            }

            TVFocusRing {
                anchors.fill: parent
                focused: field.isTV && (field.isFocused || field.isEditing)
                borderRadius: 12
            }
        }

        Item {
            width: 1
            height: 6
            visible: underLine.visible
        }
        Text {
            id: underLine
            objectName: "premiumTextFieldUnderLine"
            width: parent.width
            visible: text.length > 0
            text: field.showsError ? field.errorText : field.helperText
            color: field.showsError ? Theme.error : Theme.textMuted
            font.pixelSize: field.helperSize
            wrapMode: Text.Wrap
        }
        Item {
            width: 1
            height: 4
            visible: pressOk.visible
        }
        Text {
            id: pressOk
            objectName: "premiumTextFieldPressOk"
            visible: field.isTV && field.isFocused && !field.isEditing
            text: qsTrId("sources.form.pressOkType")
            color: Qt.rgba(1, 1, 1, 0.5)
            font.pixelSize: 11
        }
    }
}
