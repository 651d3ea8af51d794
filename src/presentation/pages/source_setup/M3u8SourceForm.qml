import QtQuick
import Kestro

// Adds or edits an IPTV playlist: its URL and name, the user agent, a test that downloads and
// classifies the playlist, and the save. SourceFormState holds the state; `model` is the
// M3u8SourceFormModel.
FocusScope {
    id: form

    // A MediaSource to edit, or nothing to add one.
    property var existingSource

    signal cancelled()
    signal saved()

    readonly property alias formState: state
    readonly property var model: state.model
    readonly property color accentColor: Theme.accentM3u8
    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wideLandscape: !tvLayout && Window.width >= 600 && Window.width > Window.height
    readonly property real gap: wideLandscape ? 12 : 16

    implicitHeight: content.height

    // Typing replaces a field's text binding; what the model sets by itself (a pick, a lookup,
    // a test's name) is written back here.
    Connections {
        target: state
        function onChanged() {
            nameField.text = form.model ? form.model.name : ""
        }
    }

    SourceFormState {
        id: state
        kind: "m3u8"
        existingSource: form.existingSource === undefined ? null : form.existingSource
        onSaved: form.saved()
    }

    function validated() {
        return FormKit.validate(card)
    }

    Column {
        id: content
        width: parent.width
        spacing: form.gap

        PremiumFormCard {
            id: card
            objectName: "m3u8FormCard"
            width: parent.width
            accentColor: form.accentColor

            Row {
                spacing: 12
                Icon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "live_tv"
                    color: form.accentColor
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    width: card.width - 80
                    text: qsTrId("m3u8.formIntro")
                    color: Theme.textTertiary
                    wrapMode: Text.WordWrap
                    font.pixelSize: 14
                }
            }
            Item { height: form.gap; width: 1 }
            PremiumTextField {
                objectName: "playlistUrlField"
                label: qsTrId("m3u8.playlistUrl")
                hint: qsTrId("sources.form.playlistUrlExample")
                helperText: qsTrId("m3u8.playlistUrlHint")
                prefixIcon: "link"
                inputType: "url"
                autofocus: true
                focus: true
                text: form.model ? form.model.playlistUrl : ""
                validator: (text) => state.fieldIssue("playlistUrl", text)
                onEdited: (text) => form.model.playlistUrl = text
            }
            Item { height: form.gap; width: 1 }
            PremiumTextField {
                id: nameField
                objectName: "nameField"
                label: qsTrId("sources.form.name")
                hint: qsTrId("sources.form.iptvNameHint")
                helperText: qsTrId("m3u8.nameHint")
                prefixIcon: "label"
                text: form.model ? form.model.name : ""
                onEdited: (text) => form.model.name = text
            }
            Item { height: form.gap; width: 1 }
            ExpandableSection {
                objectName: "advancedSection"
                width: parent.width
                title: qsTrId("m3u8.advancedOptions")
                accentColor: form.accentColor

                Text {
                    text: qsTrId("m3u8.refresh.autoUpdate")
                    color: Theme.textPrimary
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Text {
                    text: qsTrId("m3u8.refresh.autoUpdateHint")
                    color: Theme.textTertiary
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                }
                Item { height: 8; width: 1 }
                PremiumFormButton {
                    objectName: "refreshIntervalButton"
                    icon: "schedule"
                    label: form.model ? form.model.refreshLabel : ""
                    onActivated: TVMenus.open(form.model.refreshEntries(), qsTrId("m3u8.refresh.autoUpdate"),
                                              undefined, (value) => form.model.pickRefreshInterval(value))
                }
                Item { height: form.gap; width: 1 }
                PremiumTextField {
                    objectName: "userAgentField"
                    width: parent.width
                    label: qsTrId("m3u8.userAgentOptional")
                    hint: qsTrId("m3u8.userAgentHint")
                    helperText: qsTrId("m3u8.userAgentHelp")
                    prefixIcon: "devices"
                    text: form.model ? form.model.userAgent : ""
                    onEdited: (text) => form.model.userAgent = text
                }
                Item { height: form.gap; width: 1 }
                Text {
                    text: qsTrId("sources.form.customHeaders")
                    color: Theme.textPrimary
                    font.pixelSize: 14
                    font.weight: Font.DemiBold
                }
                Text {
                    text: qsTrId("m3u8.headersHelp")
                    color: Theme.textTertiary
                    wrapMode: Text.WordWrap
                    font.pixelSize: 12
                }
                Item { height: 8; width: 1 }
                PremiumFormButton {
                    objectName: "headersButton"
                    icon: "http"
                    label: form.model ? form.model.headersLabel : ""
                    onActivated: Router.openModal("CustomHeadersDialog", {
                                                      "rows": form.model.headerRows,
                                                      "keep": (rows) => form.model.keepHeaderRows(rows)
                                                  }, { "barrierColor": Theme.modalBarrier })
                }
            }
        }

        Rectangle {
            objectName: "m3u8Result"
            readonly property bool success: form.model !== null && form.model.testSucceeded
            width: parent.width
            visible: form.model !== null && form.model.testMessage.length > 0
            height: visible ? result.height + 32 : 0
            radius: 12
            color: Qt.rgba(success ? 0.133 : 0.937, success ? 0.773 : 0.267, success ? 0.369 : 0.267, 0.1)
            border.color: Qt.rgba(success ? 0.133 : 0.937, success ? 0.773 : 0.267, success ? 0.369 : 0.267, 0.3)

            Column {
                id: result
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 8
                Row {
                    spacing: 8
                    Icon {
                        name: form.model && form.model.testSucceeded ? "check_circle" : "error"
                        color: form.model && form.model.testSucceeded ? Theme.statusPositive : Theme.error
                    }
                    Text {
                        objectName: "m3u8ResultMessage"
                        width: result.width - 40
                        text: form.model ? form.model.testMessage : ""
                        color: Theme.textPrimary
                        wrapMode: Text.WordWrap
                    }
                }
                Repeater {
                    model: form.model ? form.model.infoRows : []
                    Row {
                        required property var modelData
                        required property int index
                        Text {
                            text: modelData.label + ": "
                            color: Theme.textSecondary
                            font.pixelSize: 13
                        }
                        Text {
                            objectName: "m3u8Info" + index
                            width: Math.max(0, result.width - x)
                            text: modelData.value
                            color: Theme.textPrimary
                            font.pixelSize: 13
                            font.weight: Font.Bold
                            elide: Text.ElideRight
                        }
                    }
                }
                Text {
                    visible: form.model !== null && form.model.shownGroups.length > 0
                    text: qsTrId("m3u8.groups") + ":"
                    color: Theme.textSecondary
                    font.pixelSize: 13
                }
                Flow {
                    width: parent.width
                    spacing: 6
                    visible: form.model !== null && form.model.shownGroups.length > 0
                    Repeater {
                        model: form.model ? form.model.shownGroups : []
                        Rectangle {
                            required property string modelData
                            objectName: "groupChip"
                            width: groupText.implicitWidth + 16
                            height: 26
                            radius: 13
                            color: Qt.rgba(0.024, 0.714, 0.831, 0.15)
                            Text {
                                id: groupText
                                anchors.centerIn: parent
                                text: parent.modelData
                                color: Theme.textPrimary
                                font.pixelSize: 12
                            }
                        }
                    }
                }
                Text {
                    objectName: "moreGroups"
                    visible: text.length > 0
                    text: form.model ? form.model.moreGroupsText : ""
                    color: Theme.textTertiary
                    font.pixelSize: 12
                }
                Row {
                    visible: form.model !== null && form.model.playableStream
                    spacing: 8
                    Icon {
                        name: "play_circle"
                        color: Theme.statusPositive
                    }
                    Text {
                        objectName: "playableStream"
                        text: qsTrId("m3u8.playableStream")
                        color: Theme.textPrimary
                    }
                }
            }
        }

        ActionButtonRow {
            objectName: "m3u8Actions"
            width: parent.width
            hasTest: true
            testLabel: qsTrId("m3u8.testPlaylist")
            isSaving: state.saving
            isTesting: form.model !== null && form.model.testing
            accentColor: form.accentColor
            onCancelRequested: form.cancelled()
            onTestRequested: if (form.validated()) state.test()
            onSaveRequested: if (form.validated()) state.save()
        }
    }
}
