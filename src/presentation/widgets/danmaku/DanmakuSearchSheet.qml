import QtQuick
import QtQuick.Controls
import Kestro

// The manual comment search: a keyword field, the anime the comment servers found, each opened
// to its episodes, and picking one binds the item to it and closes the sheet. The sheet opens
// at 75 % of the screen, drags between 50 % and 90 %, and a drag a tenth of the screen further
// down closes it.
FocusScope {
    id: sheet
    objectName: "danmakuSearchSheet"

    property AppRoute route
    property string keyword
    property string mediaRefId
    // The field's text as typed.
    property string query: keyword

    // The share of the screen's height the sheet stands at.
    property real fraction: 0.75
    readonly property real minimumFraction: 0.5
    readonly property real maximumFraction: 0.9

    anchors.fill: parent

    function close() { Router.removeRoute(sheet.route) }

    DanmakuSearchSheetModel {
        id: search
        mediaRefId: sheet.mediaRefId
        onBound: sheet.close()
    }
    Component.onCompleted: if (sheet.keyword.trim().length > 0) search.search(sheet.keyword)

    Item {
        id: panel
        objectName: "danmakuSearchPanel"
        width: Math.min(parent.width, 720)
        height: parent.height * sheet.fraction
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        clip: true
        Rectangle {
            width: parent.width
            height: parent.height + 20
            radius: 20
            color: Theme.surface
        }
        // Taps on the panel stay with the sheet instead of reaching the barrier.
        MouseArea { anchors.fill: parent }

        // The handle and the search row drag the sheet; below its least height it closes.
        Item {
            id: grip
            objectName: "danmakuSearchHandle"
            width: parent.width
            height: 28
            Rectangle {
                anchors.centerIn: parent
                width: 36
                height: 4
                radius: 2
                color: Theme.divider
            }
            DragHandler {
                id: drag
                target: null
                xAxis.enabled: false
                property real startFraction: sheet.fraction
                readonly property real wanted: startFraction - translation.y / sheet.height
                onActiveChanged: {
                    if (active) {
                        startFraction = sheet.fraction
                    } else if (wanted < sheet.minimumFraction - 0.1) {
                        // Not from inside the handler's own signal: closing destroys it.
                        Qt.callLater(sheet.close)
                    }
                }
                onTranslationChanged: if (active)
                    sheet.fraction = Math.max(sheet.minimumFraction,
                                              Math.min(sheet.maximumFraction, wanted))
            }
        }

        Row {
            id: searchRow
            x: 16
            y: grip.height
            width: parent.width - 32
            spacing: 8
            AdaptiveTextField {
                id: field
                objectName: "danmakuSearchField"
                width: parent.width - searchButton.width - 8
                placeholderText: qsTrId("danmaku.search.hint")
                text: sheet.keyword
                inputType: "search"
                onEdited: (text) => { sheet.query = text }
                onSubmitted: (text) => search.search(text)
            }
            TVFocusable {
                id: searchButton
                objectName: "danmakuSearchButton"
                anchors.verticalCenter: parent.verticalCenter
                focus: true
                focusScale: 1.05
                borderRadius: 20
                borderWidth: 3
                animationDuration: 200
                onSelect: if (!search.loading) search.search(sheet.query)
                Item { width: 40; height: 40 }
                BusyIndicator {
                    anchors.centerIn: parent
                    width: 24
                    height: 24
                    visible: search.loading
                    running: visible
                }
                Icon {
                    anchors.centerIn: parent
                    visible: !search.loading
                    name: "search"
                    size: 24
                    color: Theme.textPrimary
                }
            }
        }
        Rectangle {
            id: divider
            y: searchRow.y + searchRow.height + 8
            width: parent.width
            height: 1
            color: Theme.divider
        }

        Item {
            id: body
            anchors.top: divider.bottom
            anchors.bottom: parent.bottom
            width: parent.width
            Text {
                objectName: "danmakuSearchMessage"
                visible: search.error.length > 0 || search.results.length === 0
                anchors.centerIn: parent
                width: parent.width - 32
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                text: search.error.length > 0 ? search.error
                    : search.loading ? "" : qsTrId("danmaku.search.noResults")
                color: search.error.length > 0 ? Theme.error : Theme.textPrimary
                opacity: search.error.length > 0 ? 1 : 0.5
            }
            Flickable {
                id: list
                visible: search.error.length === 0 && search.results.length > 0
                anchors.fill: parent
                anchors.margins: 8
                contentHeight: tiles.implicitHeight
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                Column {
                    id: tiles
                    width: list.width
                    Repeater {
                        model: search.results
                        Column {
                            id: tile
                            required property int index
                            required property var modelData
                            // Each tile opens and closes on its own.
                            property bool expanded: false
                            width: tiles.width
                            TVFocusable {
                                objectName: "danmakuAnime" + tile.index
                                width: tile.width
                                focusScale: 1.0
                                borderRadius: 8
                                borderWidth: 2
                                animationDuration: 200
                                onSelect: tile.expanded = !tile.expanded
                                Item { width: tile.width; height: Math.max(52, animeTexts.implicitHeight + 16) }
                                Column {
                                    id: animeTexts
                                    x: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 56
                                    Text {
                                        width: parent.width
                                        text: tile.modelData.title
                                        textFormat: Text.PlainText
                                        color: Theme.textPrimary
                                        font.pixelSize: 15
                                        elide: Text.ElideRight
                                    }
                                    Text {
                                        objectName: "danmakuAnimeSubtitle" + tile.index
                                        width: parent.width
                                        text: tile.modelData.subtitle
                                        textFormat: Text.PlainText
                                        color: Theme.textSecondary
                                        font.pixelSize: 12
                                        elide: Text.ElideRight
                                    }
                                }
                                Icon {
                                    anchors.right: parent.right
                                    anchors.rightMargin: 12
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: tile.expanded ? "expand_less" : "expand_more"
                                    size: 22
                                    color: Theme.textSecondary
                                }
                            }
                            Repeater {
                                model: tile.expanded ? tile.modelData.episodes : []
                                TVFocusable {
                                    required property int index
                                    required property string modelData
                                    objectName: "danmakuEpisode" + tile.index + "_" + index
                                    width: tile.width
                                    focusScale: 1.0
                                    borderRadius: 6
                                    borderWidth: 2
                                    animationDuration: 200
                                    onSelect: search.pick(tile.index, index)
                                    Item { width: tile.width; height: 40 }
                                    Text {
                                        x: 32
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: parent.width - 44
                                        text: modelData
                                        textFormat: Text.PlainText
                                        color: Theme.textPrimary
                                        font.pixelSize: 14
                                        elide: Text.ElideRight
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
