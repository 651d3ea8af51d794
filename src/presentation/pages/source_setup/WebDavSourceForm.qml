import QtQuick
import Kestro

// Adds or edits a WebDAV source: the URL, the authentication and its fields, and the advanced
// options. Save tests the connection first; SourceFormState holds the state.
FocusScope {
    id: form

    // A MediaSource to edit, or nothing to add one.
    property var existingSource
    property var prefilledHost
    property var prefilledPort
    property var prefilledIsHttps
    property var prefilledName

    signal cancelled()
    signal saved()

    readonly property alias formState: state
    readonly property color accentColor: Theme.accentWebDav
    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wideLandscape: !tvLayout && Window.width >= 600 && Window.width > Window.height
    readonly property real gap: wideLandscape ? 12 : 16
    readonly property var fields: state.fields
    readonly property string authType: fields.authType || "basic"
    property bool showSecret: false

    implicitHeight: content.height

    SourceFormState {
        id: state
        kind: "webdav"
        existingSource: form.existingSource === undefined ? null : form.existingSource
        prefilledHost: form.prefilledHost
        prefilledPort: form.prefilledPort
        prefilledIsHttps: form.prefilledIsHttps
        prefilledName: form.prefilledName
        onSaved: form.saved()
    }

    function save() {
        if (FormKit.validate(card))
            state.save()
    }

    Component {
        id: eye
        Icon {
            objectName: "secretEye"
            name: form.showSecret ? "visibility_off" : "visibility"
            color: Theme.textTertiary
            MouseArea {
                anchors.fill: parent
                onClicked: form.showSecret = !form.showSecret
            }
        }
    }

    Column {
        id: content
        width: parent.width
        spacing: form.gap

        PremiumFormCard {
            id: card
            objectName: "webDavFormCard"
            width: parent.width
            accentColor: form.accentColor

            SectionHeader {
                title: qsTrId("source.webdav.form.server")
                icon: "cloud"
                accentColor: form.accentColor
            }
            Item { height: 8; width: 1 }
            PremiumTextField {
                objectName: "serverUrlField"
                label: qsTrId("source.webdav.form.serverUrl") + " *"
                hint: qsTrId("source.webdav.form.urlExample")
                prefixIcon: "link"
                inputType: "url"
                autofocus: true
                focus: true
                text: form.fields.serverUrl || ""
                validator: (text) => state.fieldIssue("serverUrl", text)
                onEdited: (text) => state.setField("serverUrl", text)
            }
            Item { height: form.gap; width: 1 }
            Text {
                text: qsTrId("source.webdav.form.authTypeLabel")
                color: Theme.textPrimary
                font.pixelSize: 13
                font.weight: Font.DemiBold
            }
            Item { height: 8; width: 1 }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: ["basic", "bearer", "digest", "none"]
                    MediaServerFormStop {
                        id: chip
                        required property string modelData
                        readonly property bool selected: form.authType === modelData
                        objectName: "authType_" + modelData
                        activeFocusOnTab: true
                        width: chipText.implicitWidth + 28
                        height: 36
                        onTap: state.setField("authType", modelData)
                        Rectangle {
                            anchors.fill: parent
                            radius: 18
                            color: chip.selected ? Qt.rgba(0.133, 0.773, 0.369, 0.18) : "transparent"
                            border.color: chip.isFocused ? Theme.primary
                                          : chip.selected ? form.accentColor : Qt.rgba(0.58, 0.64, 0.72, 0.3)
                            border.width: chip.isFocused ? 2 : 1
                        }
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            text: qsTrId("source.webdav.form.authType." + chip.modelData)
                            color: chip.selected ? form.accentColor : Theme.textPrimary
                            font.pixelSize: 13
                        }
                    }
                }
            }
            Item { height: form.gap; width: 1 }
            PremiumTextField {
                objectName: "usernameField"
                visible: form.authType === "basic" || form.authType === "digest"
                label: qsTrId("source.webdav.form.username")
                hint: qsTrId("source.webdav.form.usernameHint")
                prefixIcon: "person"
                text: form.fields.username || ""
                onEdited: (text) => state.setField("username", text)
            }
            Item { height: form.gap; width: 1; visible: form.authType === "basic" || form.authType === "digest" }
            PremiumTextField {
                objectName: "passwordField"
                visible: form.authType === "basic" || form.authType === "digest"
                label: qsTrId("source.webdav.form.password")
                hint: CredentialTexts.fieldHint(state.existingSource, qsTrId("source.webdav.form.passwordHint"))
                prefixIcon: "lock"
                obscureText: !form.showSecret
                text: form.fields.password || ""
                onEdited: (text) => state.setField("password", text)
                suffix: eye
            }
            PremiumTextField {
                objectName: "bearerTokenField"
                visible: form.authType === "bearer"
                label: qsTrId("source.webdav.form.authType.bearer")
                hint: CredentialTexts.fieldHint(state.existingSource, qsTrId("source.webdav.form.tokenHint"))
                prefixIcon: "key"
                obscureText: !form.showSecret
                text: form.fields.bearerToken || ""
                onEdited: (text) => state.setField("bearerToken", text)
                suffix: eye
            }
            Item { height: form.gap; width: 1; visible: form.authType !== "none" }
            ExpandableSection {
                objectName: "advancedSection"
                width: parent.width
                title: qsTrId("source.webdav.form.advancedOptions")
                accentColor: form.accentColor
                initiallyExpanded: state.advancedOpen

                Item { height: 8; width: 1 }
                PremiumTextField {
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
                    objectName: "basePathField"
                    width: parent.width
                    label: qsTrId("source.webdav.form.basePath")
                    hint: "/"
                    prefixIcon: "folder"
                    text: form.fields.basePath || ""
                    onEdited: (text) => state.setField("basePath", text)
                }
                Item { height: form.gap; width: 1 }
                PremiumCheckboxTile {
                    objectName: "verifyCertTile"
                    width: parent.width
                    title: qsTrId("source.webdav.form.verifyTlsCertificate")
                    subtitle: qsTrId("source.webdav.form.verifyTlsHint")
                    value: form.fields.verifyCert !== false
                    onToggled: (value) => state.setField("verifyCert", value)
                }
            }
        }

        TestResultCard {
            objectName: "webDavError"
            width: parent.width
            visible: state.errorText.length > 0
            success: false
            message: state.errorText
        }

        ActionButtonRow {
            objectName: "webDavActions"
            width: parent.width
            isSaving: state.saving
            accentColor: form.accentColor
            onCancelRequested: form.cancelled()
            onSaveRequested: form.save()
        }
    }
}
