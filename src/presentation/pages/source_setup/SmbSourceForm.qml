import QtQuick
import QtQuick.Controls.Basic
import Kestro

// Adds or edits an SMB share: the host (an IPv4 host is named by the network lookup), the
// credentials unless anonymous, and the name, port and share. Save tests the connection first;
// SourceFormState holds the state.
FocusScope {
    id: form

    // A MediaSource to edit, or nothing to add one.
    property var existingSource
    property var prefilledHost
    property var prefilledPort
    property var prefilledName

    signal cancelled()
    signal saved()

    readonly property alias formState: state
    readonly property color accentColor: Theme.primary
    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wideLandscape: !tvLayout && Window.width >= 600 && Window.width > Window.height
    readonly property real gap: wideLandscape ? 12 : 16
    readonly property var fields: state.fields
    readonly property bool anonymous: fields.anonymous === true
    property bool showPassword: false

    implicitHeight: content.height

    // Typing replaces a field's text binding; what the model sets by itself (a pick, a lookup,
    // a test's name) is written back here.
    Connections {
        target: state
        function onChanged() {
            usernameField.text = form.fields.username || ""
            passwordField.text = form.fields.password || ""
            nameField.text = form.fields.name || ""
        }
    }

    SourceFormState {
        id: state
        kind: "smb"
        existingSource: form.existingSource === undefined ? null : form.existingSource
        prefilledHost: form.prefilledHost
        prefilledPort: form.prefilledPort
        prefilledName: form.prefilledName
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
            objectName: "smbFormCard"
            width: parent.width
            accentColor: form.accentColor

            SectionHeader {
                title: qsTrId("sources.form.server")
                icon: "computer"
                accentColor: form.accentColor
            }
            Item { height: form.gap; width: 1 }
            PremiumTextField {
                objectName: "hostField"
                label: qsTrId("sources.form.host") + " *"
                hint: qsTrId("sources.form.smbHostHint")
                prefixIcon: "computer"
                inputType: "url"
                autofocus: true
                focus: true
                text: form.fields.host || ""
                validator: (text) => state.fieldIssue("host", text)
                onEdited: (text) => state.setField("host", text)
                onEditingComplete: state.lookUpName()
                suffix: state.model && state.model.resolving ? spinner : null
            }
            Item { height: form.gap; width: 1 }
            Column {
                width: parent.width
                spacing: form.gap
                visible: !form.anonymous
                SectionHeader {
                    width: parent.width
                    title: qsTrId("sources.form.authentication")
                    icon: "lock"
                    accentColor: form.accentColor
                }
                PremiumTextField {
                    id: usernameField
                    objectName: "usernameField"
                    width: parent.width
                    label: qsTrId("sources.form.username")
                    hint: qsTrId("sources.form.usernameHint")
                    prefixIcon: "person"
                    text: form.fields.username || ""
                    // Anonymous takes the field out of the form.
                    validator: (text) => form.anonymous ? "" : state.fieldIssue("username", text)
                    onEdited: (text) => state.setField("username", text)
                }
                PremiumTextField {
                    id: passwordField
                    objectName: "passwordField"
                    width: parent.width
                    label: qsTrId("sources.form.password")
                    hint: CredentialTexts.fieldHint(state.existingSource, qsTrId("sources.form.passwordHint"))
                    prefixIcon: "lock"
                    obscureText: !form.showPassword
                    text: form.fields.password || ""
                    validator: (text) => form.anonymous ? "" : state.fieldIssue("password", text)
                    onEdited: (text) => state.setField("password", text)
                    suffix: Component {
                        Icon {
                            objectName: "passwordEye"
                            name: form.showPassword ? "visibility_off" : "visibility"
                            color: Theme.textTertiary
                            MouseArea {
                                anchors.fill: parent
                                onClicked: form.showPassword = !form.showPassword
                            }
                        }
                    }
                }
                Item { height: 1; width: 1 }
            }
            PremiumCheckboxTile {
                objectName: "anonymousTile"
                width: parent.width
                title: qsTrId("sources.form.anonymousLogin")
                subtitle: qsTrId("sources.form.anonymousHint")
                value: form.anonymous
                onToggled: (value) => state.setField("anonymous", value)
            }
            Item { height: form.gap; width: 1 }
            ExpandableSection {
                objectName: "advancedSection"
                width: parent.width
                title: qsTrId("sources.form.advancedSettings")
                accentColor: form.accentColor
                initiallyExpanded: state.advancedOpen

                PremiumTextField {
                    id: nameField
                    objectName: "nameField"
                    width: parent.width
                    label: qsTrId("sources.form.name")
                    hint: qsTrId("sources.form.nameDefault")
                    prefixIcon: "label"
                    text: form.fields.name || ""
                    onEdited: (text) => state.setField("name", text)
                }
                Item { height: form.gap; width: 1 }
                PremiumTextField {
                    objectName: "portField"
                    width: parent.width
                    label: qsTrId("sources.form.port")
                    hint: "445"
                    prefixIcon: "lan"
                    inputType: "number"
                    text: form.fields.port || ""
                    validator: (text) => state.fieldIssue("port", text)
                    onEdited: (text) => state.setField("port", text)
                }
                Item { height: form.gap; width: 1 }
                PremiumTextField {
                    objectName: "shareField"
                    width: parent.width
                    label: qsTrId("sources.form.share")
                    hint: qsTrId("sources.form.shareHint")
                    helperText: qsTrId("sources.form.shareHint")
                    prefixIcon: "folder_shared"
                    text: form.fields.share || ""
                    onEdited: (text) => state.setField("share", text)
                }
            }
        }

        TestResultCard {
            objectName: "smbError"
            width: parent.width
            visible: state.errorText.length > 0
            success: false
            message: state.errorText
        }

        ActionButtonRow {
            objectName: "smbActions"
            width: parent.width
            isSaving: state.saving
            accentColor: form.accentColor
            onCancelRequested: form.cancelled()
            onSaveRequested: form.save()
        }
    }

    Component {
        id: spinner
        BusyIndicator {
            objectName: "hostLookupSpinner"
            running: true
            width: 18
            height: 18
        }
    }
}
