import QtQuick
import Kestro

// Adds a comment server, or edits a user server (`serverId`): name, URL and an optional
// header, whose value is masked. Save keeps the dialog open while the name or the URL is
// blank, and shows a vault failure under the fields; Cancel and the back key close it.
SettingsDialogFrame {
    id: dialog
    objectName: "danmakuServerDialog"

    property string serverId
    readonly property alias model: dialogModel

    title: dialogModel.title
    maxWidth: 480
    contentHeight: fields.implicitHeight + 16 + 44

    DanmakuServerDialogModel {
        id: dialogModel
        route: dialog.route
        serverId: dialog.serverId
    }
    Component.onCompleted: dialogModel.start()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            dialog.close(false)
        }
    }

    // A field under its label; the TV keyboard shows the label too.
    component LabelledField: Column {
        id: labelled
        property alias label: caption.text
        property alias hint: input.placeholderText
        property alias text: input.text
        property alias inputType: input.inputType
        property alias obscureText: input.obscureText
        property alias field: input
        width: parent ? parent.width : 0
        spacing: 4
        Text {
            id: caption
            color: Theme.textSecondary
            font.pixelSize: 13
        }
        AdaptiveTextField {
            id: input
            objectName: labelled.objectName + "Input"
            width: labelled.width
            labelText: caption.text
            focus: true
        }
    }

    Flickable {
        width: dialog.bodyWidth
        height: dialog.bodyHeight - buttons.height - 16
        contentHeight: fields.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: fields
            width: dialog.bodyWidth
            spacing: 12
            LabelledField {
                id: nameField
                objectName: "danmakuServerName"
                label: qsTrId("danmaku.servers.serverName")
                hint: dialogModel.nameHint
                text: dialogModel.initialName
                focus: true
                field.autofocus: true
            }
            LabelledField {
                id: urlField
                objectName: "danmakuServerUrl"
                label: qsTrId("danmaku.servers.serverUrl")
                hint: dialogModel.urlHint
                text: dialogModel.initialUrl
                inputType: "url"
            }
            LabelledField {
                id: headerNameField
                objectName: "danmakuServerHeaderName"
                label: qsTrId("danmaku.servers.headerNameOptional")
                hint: "X-Token"
                text: dialogModel.initialHeaderName
            }
            LabelledField {
                id: headerValueField
                objectName: "danmakuServerHeaderValue"
                label: qsTrId("danmaku.servers.headerValueOptional")
                hint: dialogModel.headerValueHint
                text: dialogModel.initialHeaderValue
                obscureText: true
            }
            Text {
                objectName: "danmakuServerSaveError"
                visible: dialogModel.saveError.length > 0
                width: parent.width
                wrapMode: Text.Wrap
                text: dialogModel.saveError
                color: Theme.error
                font.pixelSize: 13
            }
        }
    }
    Row {
        id: buttons
        y: dialog.bodyHeight - height
        width: dialog.bodyWidth
        spacing: 16
        DialogActionButton {
            objectName: "danmakuServerCancel"
            width: (buttons.width - buttons.spacing) / 2
            label: qsTrId("common.cancel")
            role: "neutral"
            onPressed: dialog.close(false)
        }
        DialogActionButton {
            objectName: "danmakuServerSave"
            width: (buttons.width - buttons.spacing) / 2
            label: qsTrId("common.save")
            role: "primary"
            enabled: !dialogModel.saving
            onPressed: dialogModel.save(nameField.text, urlField.text, headerNameField.text,
                                        headerValueField.text)
        }
    }
}
