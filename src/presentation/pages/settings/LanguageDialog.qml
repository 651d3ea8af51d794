import QtQuick
import Kestro

// The interface language: "System Default", then each language with its flag. The current
// choice is checked and focused; choosing a row closes with "system" or the language's tag.
SettingsDialogFrame {
    id: dialog
    objectName: "languageDialog"

    // Objects with "name", "flag" and "tag".
    property var choices: []
    // "system" or the current language's tag.
    property string current

    maxWidth: 400
    title: qsTrId("settings.language.title")
    contentHeight: options.implicitHeight

    Column {
        id: options
        width: dialog.bodyWidth

        FocusableListTile {
            objectName: "languageSystem"
            width: parent.width
            icon: "smartphone"
            title: qsTrId("settings.language.systemDefault")
            autofocus: dialog.current === "system"
            trailing: dialog.current === "system" ? check : null
            onTap: dialog.close("system")
        }
        Repeater {
            model: dialog.choices
            FocusableListTile {
                id: languageRow
                required property var modelData
                objectName: "language_" + modelData.tag
                width: options.width
                title: modelData.name
                autofocus: dialog.current === modelData.tag
                trailing: dialog.current === modelData.tag ? check : null
                leading: Component {
                    Text {
                        text: languageRow.modelData.flag
                        font.pixelSize: 24
                    }
                }
                onTap: dialog.close(modelData.tag)
            }
        }
    }
    Component {
        id: check
        Icon {
            name: "check"
            color: Theme.primary
        }
    }
}
