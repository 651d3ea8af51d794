import QtQuick
import Kestro

// Edits an IPTV source's custom headers: one row per stored header, then an empty one. Save
// hands every row to `keep` (the form drops the half-filled ones) and closes the route; Cancel
// and the back key close it and change nothing.
FocusScope {
    id: dialog

    // Given by the router when the dialog is a route's content.
    property AppRoute route: null
    // The stored headers: objects with "name" and "value", in their order.
    property var rows: []
    // Takes the rows Save collected.
    property var keep: null

    TVFocusTraversal.root: true
    anchors.fill: route ? parent : undefined
    implicitWidth: card.width
    implicitHeight: card.height

    function addRow() {
        headerRows.append({ "name": "", "value": "" })
    }
    function save() {
        const collected = []
        for (let i = 0; i < headerRows.count; ++i)
            collected.push({ "name": headerRows.get(i).name, "value": headerRows.get(i).value })
        if (dialog.keep)
            dialog.keep(collected)
        if (dialog.route)
            Router.removeRoute(dialog.route, true)
    }

    ListModel {
        id: headerRows
    }
    Component.onCompleted: {
        for (let i = 0; i < dialog.rows.length; ++i)
            headerRows.append({ "name": dialog.rows[i].name, "value": dialog.rows[i].value })
        dialog.addRow()
    }

    Rectangle {
        id: card
        objectName: "customHeadersCard"
        anchors.centerIn: parent
        width: Math.min(520, (dialog.parent ? dialog.parent.width : 560) - 32)
        height: Math.min(content.implicitHeight + 48, (dialog.parent ? dialog.parent.height : 640) - 32)
        radius: 16
        color: Theme.surface

        Flickable {
            id: scroller
            x: 24
            y: 24
            width: card.width - 48
            height: card.height - 48
            contentHeight: content.implicitHeight
            clip: true

            Column {
                id: content
                width: scroller.width
                spacing: 12

                Text {
                    text: qsTrId("sources.form.customHeaders")
                    color: Theme.textPrimary
                    font.pixelSize: 20
                    font.weight: Font.DemiBold
                }
                Repeater {
                    model: headerRows
                    Row {
                        id: headerRow
                        required property int index
                        required property string name
                        required property string value
                        objectName: "headerRow" + index
                        width: content.width
                        spacing: 8
                        AdaptiveTextField {
                            objectName: "headerName" + headerRow.index
                            width: (headerRow.width - deleteButton.width - 16) / 2
                            placeholderText: qsTrId("sources.form.headerName")
                            text: headerRow.name
                            focus: headerRow.index === 0
                            onTextChanged: if (text !== headerRow.name) headerRows.setProperty(headerRow.index, "name", text)
                        }
                        AdaptiveTextField {
                            objectName: "headerValue" + headerRow.index
                            width: (headerRow.width - deleteButton.width - 16) / 2
                            placeholderText: qsTrId("sources.form.value")
                            text: headerRow.value
                            onTextChanged: if (text !== headerRow.value) headerRows.setProperty(headerRow.index, "value", text)
                        }
                        PremiumFormButton {
                            id: deleteButton
                            objectName: "headerDelete" + headerRow.index
                            icon: "delete"
                            semanticLabel: qsTrId("common.delete")
                            onActivated: headerRows.remove(headerRow.index)
                        }
                    }
                }
                PremiumFormButton {
                    objectName: "addHeaderButton"
                    width: parent.width
                    icon: "add"
                    label: qsTrId("m3u8.addHeader")
                    onActivated: dialog.addRow()
                }
                Row {
                    id: buttons
                    width: parent.width
                    spacing: 12
                    DialogActionButton {
                        objectName: "customHeadersCancel"
                        width: (buttons.width - buttons.spacing) / 2
                        label: qsTrId("common.cancel")
                        onPressed: if (dialog.route) Router.removeRoute(dialog.route, false)
                    }
                    DialogActionButton {
                        objectName: "customHeadersSave"
                        width: (buttons.width - buttons.spacing) / 2
                        label: qsTrId("common.save")
                        role: "primary"
                        onPressed: dialog.save()
                    }
                }
            }
        }
    }
}
