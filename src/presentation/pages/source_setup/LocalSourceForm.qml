import QtQuick
import Kestro

// Adds or edits a local folder: its path, typed or picked with the folder dialog, and its name.
// SourceFormState holds the state; `model` is the LocalSourceFormModel.
FocusScope {
    id: form

    // A MediaSource to edit, or nothing to add one.
    property var existingSource

    signal cancelled()
    signal saved()

    readonly property alias formState: state
    readonly property var model: state.model
    readonly property color accentColor: Theme.accentLocal
    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wideLandscape: !tvLayout && Window.width >= 600 && Window.width > Window.height
    readonly property real gap: wideLandscape ? 12 : 16

    implicitHeight: content.height

    // Typing replaces a field's text binding; what the model sets by itself (a pick, a lookup,
    // a test's name) is written back here.
    Connections {
        target: state
        function onChanged() {
            pathField.text = form.model ? form.model.path : ""
            nameField.text = form.model ? form.model.name : ""
        }
    }
    // The folder dialog fills the path field, so the focus lands there when it closes.
    Connections {
        target: form.model
        function onPickEnded() { pathField.forceActiveFocus() }
    }

    SourceFormState {
        id: state
        kind: "local"
        existingSource: form.existingSource === undefined ? null : form.existingSource
        onSaved: form.saved()
    }

    function save() {
        if (FormKit.validate(card))
            state.save()
    }

    Column {
        id: content
        width: parent.width
        spacing: form.gap

        PremiumFormCard {
            id: card
            objectName: "localFormCard"
            width: parent.width
            accentColor: form.accentColor

            SectionHeader {
                title: qsTrId("sources.form.directory")
                icon: "folder"
                accentColor: form.accentColor
            }
            Item { height: form.gap; width: 1 }
            PremiumTextField {
                id: pathField
                objectName: "pathField"
                label: qsTrId("sources.form.directoryPath") + " *"
                hint: qsTrId("sources.form.directoryHint")
                prefixIcon: "folder"
                autofocus: true
                focus: true
                text: form.model ? form.model.path : ""
                validator: (text) => state.fieldIssue("path", text)
                onEdited: (text) => form.model.path = text
                suffix: Component {
                    Icon {
                        objectName: "browseSideButton"
                        name: "folder_open"
                        color: Theme.textTertiary
                        MouseArea {
                            anchors.fill: parent
                            onClicked: state.browse()
                        }
                    }
                }
            }
            Item { height: form.gap; width: 1 }
            PremiumFormButton {
                objectName: "browseButton"
                width: parent.width
                label: qsTrId("sources.form.browse")
                icon: "folder_open"
                onActivated: state.browse()
            }
            readonly property bool hasNote: form.model !== null && form.model.pickNote.length > 0
            Item { height: form.gap; width: 1; visible: card.hasNote }
            // A failed pick is an error; a cancelled one only a hint.
            TestResultCard {
                objectName: "browseFailure"
                width: parent.width
                visible: card.hasNote && form.model.pickNoteIsFailure
                success: false
                message: form.model ? form.model.pickNote : ""
            }
            Rectangle {
                objectName: "browseHint"
                width: parent.width
                visible: card.hasNote && !form.model.pickNoteIsFailure
                height: visible ? hintRow.height + 24 : 0
                radius: 12
                color: Qt.rgba(0.2, 0.255, 0.333, 0.35)
                border.color: FormKit.borderSubtle
                Row {
                    id: hintRow
                    x: 12
                    y: 12
                    spacing: 10
                    Icon {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "info"
                        color: Theme.textTertiary
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: card.width - 100
                        text: form.model ? form.model.pickNote : ""
                        color: Theme.textPrimary
                        font.weight: Font.Bold
                        wrapMode: Text.WordWrap
                    }
                }
            }
            Item { height: form.gap; width: 1 }
            SectionHeader {
                title: qsTrId("sources.form.name")
                icon: "label"
                accentColor: form.accentColor
            }
            Item { height: form.gap; width: 1 }
            PremiumTextField {
                id: nameField
                objectName: "nameField"
                label: qsTrId("sources.form.name")
                hint: qsTrId("sources.form.nameDefault")
                prefixIcon: "label"
                text: form.model ? form.model.name : ""
                onEdited: (text) => form.model.name = text
            }
        }

        TestResultCard {
            objectName: "localError"
            width: parent.width
            visible: state.errorText.length > 0
            success: false
            message: state.errorText
        }

        ActionButtonRow {
            objectName: "localActions"
            width: parent.width
            isSaving: state.saving
            accentColor: form.accentColor
            onCancelRequested: form.cancelled()
            onSaveRequested: form.save()
        }
    }
}
