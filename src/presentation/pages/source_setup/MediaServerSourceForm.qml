import QtQuick
import Kestro

// The Emby and Jellyfin source forms: the server's address, Connect, a user and password, Login,
// then a name and Save. EmbySourceForm and JellyfinSourceForm set the kind and accent; the state
// machine is MediaServerSourceFormModel's.
FocusScope {
    id: form

    property string kind: "emby"
    property color accentColor: Theme.accentEmby
    // A MediaSource to edit, or nothing to add one.
    property var existingSource
    // A discovered server; its host switches prefilling on.
    property var prefilledHost
    property var prefilledPort
    property var prefilledIsHttps
    property var prefilledName

    signal cancelled()
    signal saved()

    readonly property alias model: model
    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool dense: !tvLayout && Window.width >= 600 && Window.width > Window.height
    readonly property real gap: dense ? 12 : tvLayout ? 20 : 16
    // Connect once the first frame is drawn, for a discovered server.
    property bool connectAfterFrame: false

    implicitHeight: content.height

    MediaServerSourceFormModel {
        id: model
        kind: form.kind
        existingSource: form.existingSource === undefined ? null : form.existingSource
        prefilledHost: form.prefilledHost
        prefilledPort: form.prefilledPort
        prefilledIsHttps: form.prefilledIsHttps
        prefilledName: form.prefilledName
        saveButton: actions.saveButton
        onSaved: form.saved()
    }

    // Typing replaces a field's text binding; what the model sets by itself (a user chip, the
    // port a protocol brings, the password Change User clears) is written back here.
    Connections {
        target: model
        function onChanged() {
            hostField.text = model.hostText
            portField.text = model.portText
            userNameField.text = model.userName
            passwordField.text = model.password
            displayNameField.text = model.displayName
        }
    }

    Component.onCompleted: {
        if (model.start())
            connectAfterFrame = true
        if (form.Window.window)
            form.Window.window.update()
    }

    Connections {
        target: form.Window.window
        enabled: form.connectAfterFrame
        function onFrameSwapped() {
            form.connectAfterFrame = false
            form.connect()
        }
    }

    function connect() {
        if (FormKit.validate(addressCard))
            model.connectToServer()
    }

    Column {
        id: content
        width: parent.width
        spacing: form.gap

        PremiumFormCard {
            id: addressCard
            objectName: "mediaServerFormCard"
            width: parent.width
            accentColor: form.accentColor

            SectionHeader {
                title: qsTrId("sources.form.server")
                icon: "dns"
                accentColor: form.accentColor
            }
            Item { height: form.gap; width: 1 }
            Row {
                spacing: 12
                height: childrenRect.height
                ProtocolOption {
                    objectName: "protocolHttp"
                    width: (parent.width - 12) / 2
                    label: qsTrId("sources.form.http")
                    icon: "http"
                    selected: !model.isHttps
                    accentColor: form.accentColor
                    onTap: model.chooseProtocol(false)
                }
                ProtocolOption {
                    objectName: "protocolHttps"
                    width: (parent.width - 12) / 2
                    label: qsTrId("sources.form.https")
                    icon: "lock"
                    selected: model.isHttps
                    accentColor: form.accentColor
                    onTap: model.chooseProtocol(true)
                }
            }
            Item { height: form.gap; width: 1 }
            PremiumTextField {
                id: hostField
                objectName: "hostField"
                label: qsTrId("sources.form.host") + " *"
                hint: qsTrId("sources.form.hostHint")
                prefixIcon: "dns"
                inputType: "url"
                autofocus: true
                focus: true
                text: model.hostText
                validator: (text) => model.hostIssue(text)
                onEdited: (text) => model.hostText = text
            }
            Item { height: form.gap; width: 1 }
            PremiumTextField {
                id: portField
                objectName: "portField"
                label: qsTrId("sources.form.port")
                hint: model.isHttps ? "8920" : "8096"
                helperText: form.dense ? "" : model.portHelper
                prefixIcon: "lan"
                inputType: "number"
                text: model.portText
                validator: (text) => model.portIssue(text)
                onEdited: (text) => model.portText = text
            }
            Item { height: form.gap; width: 1; visible: legacyRow.visible }
            FocusableListTile {
                id: legacyRow
                objectName: "legacyAuthHeaderRow"
                visible: form.kind === "jellyfin"
                title: qsTrId("source.jellyfin.form.legacyAuthHeader")
                subtitle: qsTrId("source.jellyfin.form.legacyAuthHeaderDesc")
                subtitleColor: Theme.textTertiary
                focusColor: form.accentColor
                onTap: model.legacyAuthHeader = !model.legacyAuthHeader
                trailing: Component {
                    FocusableSwitch {
                        objectName: "legacyAuthHeaderSwitch"
                        // Only the pointer reaches it: the row is the focus stop.
                        activeFocusOnTab: false
                        value: model.legacyAuthHeader
                        activeColor: form.accentColor
                        onToggled: (value) => model.legacyAuthHeader = value
                    }
                }
            }
            Item { height: form.gap; width: 1 }

            FocusableElevatedButton {
                objectName: "connectButton"
                visible: model.phase === "address"
                enabled: !model.isConnecting
                label: qsTrId("sources.form.connectToServer")
                icon: "wifi_find"
                loading: model.isConnecting
                accentColor: form.accentColor
                onTap: form.connect()
            }

            Column {
                objectName: "authenticationSection"
                visible: model.phase === "connected"
                spacing: form.gap
                SectionHeader {
                    width: parent.width
                    title: qsTrId("sources.form.authentication")
                    icon: "lock"
                    accentColor: form.accentColor
                }
                Text {
                    visible: model.publicUsers.length > 0
                    text: qsTrId("sources.form.selectUser")
                    color: Theme.textTertiary
                    font.pixelSize: 13
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    visible: model.publicUsers.length > 0
                    Repeater {
                        model: form.model.publicUsers
                        MediaServerFormStop {
                            id: chip
                            required property int index
                            required property string modelData
                            readonly property bool selected: form.model.selectedUser === index
                            objectName: "userChip" + index
                            activeFocusOnTab: true
                            autofocus: index === 0
                            width: chipText.implicitWidth + 32
                            height: 40
                            onTap: form.model.toggleUser(index)
                            Rectangle {
                                anchors.fill: parent
                                radius: 20
                                color: chip.selected ? Qt.rgba(form.accentColor.r, form.accentColor.g,
                                                               form.accentColor.b, 0.25)
                                                     : Theme.surface
                                border.color: chip.isFocused ? Theme.primary
                                              : chip.selected ? form.accentColor : FormKit.borderSubtle
                                border.width: chip.isFocused || chip.selected ? 2 : 1
                                Behavior on border.width { NumberAnimation { duration: 150 } }
                            }
                            Text {
                                id: chipText
                                anchors.centerIn: parent
                                text: chip.modelData
                                color: chip.selected ? form.accentColor : Theme.textPrimary
                                font.pixelSize: 14
                                font.weight: chip.selected ? Font.DemiBold : Font.Normal
                            }
                        }
                    }
                }
                PremiumTextField {
                    id: userNameField
                    objectName: "userNameField"
                    width: parent.width
                    label: qsTrId("sources.form.username")
                    hint: qsTrId("sources.form.orEnterManually")
                    prefixIcon: "person"
                    text: model.userName
                    onEdited: (text) => model.userName = text
                }
                PremiumTextField {
                    id: passwordField
                    objectName: "passwordField"
                    width: parent.width
                    label: qsTrId("sources.form.password")
                    hint: qsTrId("sources.form.passwordOptional")
                    prefixIcon: "key"
                    obscureText: !model.showPassword
                    text: model.password
                    onEdited: (text) => model.password = text
                    // Return in the password signs in, as Login does.
                    onEditingComplete: model.signIn()
                    suffix: Component {
                        Icon {
                            objectName: "passwordEye"
                            name: model.showPassword ? "visibility_off" : "visibility"
                            color: Theme.textTertiary
                            MouseArea {
                                anchors.fill: parent
                                onClicked: model.showPassword = !model.showPassword
                            }
                        }
                    }
                }
                FocusableElevatedButton {
                    objectName: "loginButton"
                    width: parent.width
                    enabled: !model.isLoading
                    label: qsTrId("sources.form.login")
                    icon: "login"
                    loading: model.isLoading
                    accentColor: form.accentColor
                    onTap: model.signIn()
                }
            }

            Column {
                objectName: "signedInSection"
                visible: model.phase === "signedIn"
                spacing: form.gap
                Rectangle {
                    width: parent.width
                    height: 52
                    radius: 12
                    color: Qt.rgba(form.accentColor.r, form.accentColor.g, form.accentColor.b, 0.15)
                    border.color: Qt.rgba(form.accentColor.r, form.accentColor.g, form.accentColor.b, 0.4)
                    Icon {
                        id: check
                        x: 12
                        anchors.verticalCenter: parent.verticalCenter
                        name: "check_circle"
                        color: form.accentColor
                    }
                    Text {
                        anchors.left: check.right
                        anchors.leftMargin: 8
                        anchors.right: changeUser.left
                        anchors.verticalCenter: parent.verticalCenter
                        text: model.phase === "signedIn" ? qsTrId("sources.form.loggedInAs").arg(model.signedInUser) : ""
                        color: Theme.textPrimary
                        elide: Text.ElideRight
                    }
                    MediaServerFormStop {
                        id: changeUser
                        objectName: "changeUserButton"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        width: changeUserText.implicitWidth + 16
                        height: 36
                        activeFocusOnTab: true
                        onTap: model.changeUser()
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: "transparent"
                            border.color: "white"
                            border.width: changeUser.isFocused ? 2 : 0
                        }
                        Text {
                            id: changeUserText
                            anchors.centerIn: parent
                            text: qsTrId("sources.form.changeUser")
                            color: form.accentColor
                            font.weight: Font.DemiBold
                        }
                    }
                }
                PremiumTextField {
                    id: displayNameField
                    objectName: "displayNameField"
                    width: parent.width
                    label: qsTrId("sources.form.displayName")
                    hint: qsTrId("sources.form.nameDefault")
                    prefixIcon: "label"
                    text: model.displayName
                    onEdited: (text) => model.displayName = text
                }
            }
        }

        TestResultCard {
            objectName: "mediaServerResult"
            width: parent.width
            visible: model.statusMessage.length > 0
            success: model.statusIsSuccess
            message: model.statusMessage
        }

        ActionButtonRow {
            id: actions
            objectName: "mediaServerActions"
            width: parent.width
            hasSave: model.phase === "signedIn"
            isSaving: model.isLoading
            accentColor: form.accentColor
            onCancelRequested: form.cancelled()
            onSaveRequested: model.save()
        }
    }
}
