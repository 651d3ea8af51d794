import QtQuick
import QtQuick.Controls.Basic
import Kestro

// Every licence the app carries: the bundled components, then each Debian package it loads;
// choosing one shows its whole text.
FocusScope {
    id: page
    objectName: "licenceBrowserPage"

    // Given by the router.
    property AppRoute route: null

    LicenceBrowserModel {
        id: browserModel
    }
    Component.onCompleted: browserModel.start()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }
    SettingsAppBar {
        id: appBar
        objectName: "licenceBrowserBar"
        title: qsTrId("settings.licenses.viewAll")
    }
    BusyIndicator {
        anchors.centerIn: parent
        visible: browserModel.loading
        running: visible
    }
    ListView {
        id: list
        objectName: "licenceBrowserList"
        y: appBar.height
        width: parent.width
        height: parent.height - appBar.height
        clip: true
        focus: true
        spacing: 8
        keyNavigationEnabled: false
        model: browserModel.rows
        delegate: SettingsTile {
            required property var modelData
            required property int index
            objectName: "licenceEntry_" + index
            x: 16
            width: list.width - 32
            autofocus: index === 0
            title: modelData.title
            subtitle: modelData.subtitle
            hasAction: true
            onActivated: browserModel.openRow(index)
            onIsFocusedChanged: if (isFocused) list.positionViewAtIndex(index, ListView.Contain)
        }
    }
}
