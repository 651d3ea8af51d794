import QtQuick
import QtQuick.Controls.Basic
import Kestro

// Edits one saved source: loads it (the vault has a few seconds to open), then shows its kind's
// form, under the banner when its saved credentials cannot be used. Saving, cancelling, the
// close button and back all close the page.
FocusScope {
    id: page
    objectName: "editSourcePage"

    // Given by the router; its "id" argument names the source.
    property AppRoute route: null
    readonly property alias model: model
    readonly property bool tvLayout: Theme.isTVLayout(Window.width, Window.height)
    readonly property bool wide: !tvLayout && Window.width >= 600
    readonly property real sideMargin: tvLayout ? 48 : wide ? 32 : 20

    EditSourcePageModel {
        id: model
        sourceId: page.route ? page.route.arguments.id : ""
        onChanged: {
            if (!model.loading && model.form.url && !formLoader.item)
                formLoader.setSource(model.form.url, model.form.properties)
        }
    }
    Component.onCompleted: model.start()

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

    Item {
        id: bar
        width: parent.width
        height: 56

        MediaServerFormStop {
            id: closeButton
            objectName: "editSourceClose"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 48
            height: 48
            activeFocusOnTab: true
            onTap: Router.pop()
            Rectangle {
                anchors.fill: parent
                radius: 24
                color: "transparent"
                border.color: "white"
                border.width: closeButton.isFocused && page.tvLayout ? 3 : 0
            }
            Icon {
                anchors.centerIn: parent
                name: model.form.url ? "close" : "arrow_back"
                color: Theme.textPrimary
            }
        }
        Text {
            objectName: "editSourceTitle"
            anchors.left: closeButton.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: model.title
            color: Theme.textPrimary
            font.pixelSize: 20
            font.weight: Font.DemiBold
        }
    }

    BusyIndicator {
        objectName: "editSourceLoading"
        anchors.centerIn: parent
        visible: model.loading
        running: visible
    }

    Column {
        objectName: "editSourceError"
        anchors.centerIn: parent
        visible: !model.loading && model.errorText.length > 0
        spacing: 0
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 64
            color: Theme.error
        }
        Item { width: 1; height: 16 }
        Text {
            objectName: "editSourceErrorText"
            anchors.horizontalCenter: parent.horizontalCenter
            text: model.errorText
            color: Theme.textSecondary
        }
        Item { width: 1; height: 24 }
        PremiumFormButton {
            objectName: "editSourceGoBack"
            anchors.horizontalCenter: parent.horizontalCenter
            label: qsTrId("browser.goBack")
            role: "primary"
            focus: parent.visible
            onActivated: Router.pop()
        }
    }

    Flickable {
        id: formView
        objectName: "editSourceForm"
        y: bar.height
        width: parent.width
        height: parent.height - bar.height
        visible: formLoader.item !== null
        clip: true
        contentHeight: body.height + (page.tvLayout ? 64 : 48)

        FocusScope {
            width: formView.width
            height: formView.contentHeight
            focus: formView.visible
        Column {
            id: body
            x: page.sideMargin
            y: page.tvLayout ? 24 : 16
            width: formView.width - 2 * page.sideMargin
            spacing: page.tvLayout ? 24 : 16

            CredentialFormBanner {
                objectName: "editSourceBanner"
                width: parent.width
                visible: model.bannerText.length > 0
                text: model.bannerText
            }
            Loader {
                id: formLoader
                width: parent.width
                focus: true
                onLoaded: item.forceActiveFocus()
            }
        }
        }
        Connections {
            target: formLoader.item
            ignoreUnknownSignals: true
            function onCancelled() { Router.pop() }
            function onSaved() { Router.pop() }
        }
    }
}
