import QtQuick
import Kestro

// The search page of one media server: the field searches 300 ms after the last change (or
// at once on submit), and the hits show as a poster grid; or the page's initial, loading,
// error, empty, unsupported or sign-in state.
FocusScope {
    id: page
    objectName: "sourceSearchPage"

    // Given by the router.
    property AppRoute route: null
    property string sourceId
    readonly property alias model: model
    readonly property int columns: Window.width < 600 ? 3 : Window.width < 900 ? 4
                                   : Window.width < 1200 ? 5 : 6
    readonly property real aspect: columns > 3 ? 0.54 : 0.52

    SourceSearchPageModel {
        id: model
        sourceId: page.sourceId
    }
    Component.onCompleted: {
        model.start()
        Qt.callLater(() => field.forceActiveFocus())
    }

    function openQuickActions(index) {
        const card = model.cards[index]
        TVMenus.open(model.quickActions(index), card ? card.title : "", undefined,
                     (value) => model.runQuickAction(index, value))
    }

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.scaffoldBackground
    }

    Item {
        id: bar
        width: parent.width
        height: 64
        Rectangle {
            anchors.bottom: parent.bottom
            width: parent.width
            height: 0.5
            color: Theme.divider
        }
        TVFocusable {
            id: back
            objectName: "searchBack"
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            width: 40
            height: 40
            borderRadius: 20
            focusScale: 1
            onSelect: Router.pop()
            Icon {
                anchors.centerIn: parent
                name: "arrow_back"
                color: Theme.textPrimary
            }
        }
        AdaptiveTextField {
            id: field
            objectName: "searchField"
            anchors.left: back.right
            anchors.leftMargin: 8
            anchors.right: clear.visible ? clear.left : parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            placeholderText: qsTrId("mediaServer.searchHint")
            borderKind: "none"
            onEdited: (text) => model.onSearchChanged(text)
            onSubmitted: (text) => model.submit(text)
        }
        TVFocusable {
            id: clear
            objectName: "searchClear"
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            visible: field.text.length > 0
            width: 40
            height: 40
            borderRadius: 20
            focusScale: 1
            onSelect: {
                field.text = ""
                model.onSearchChanged("")
            }
            Icon {
                anchors.centerIn: parent
                name: "clear"
                color: Theme.textPrimary
            }
        }
    }

    Item {
        id: body
        anchors.top: bar.bottom
        anchors.bottom: parent.bottom
        width: parent.width
        readonly property string state: model.hasCredentialFailure ? "credential"
                                      : model.isUnsupported ? "unsupported"
                                      : model.currentQuery.length === 0 && !model.isLoading ? "initial"
                                      : model.isLoading ? "loading"
                                      : model.hasError ? "error"
                                      : model.cards.length === 0 ? "empty" : "results"

        SourceCredentialFailureView {
            objectName: "searchCredentialFailure"
            anchors.fill: parent
            visible: body.state === "credential"
            sourceId: page.sourceId
            status: model.credentialStatus
            reloadAction: () => model.reloadAfterCredentials()
        }
        MediaShimmerGrid {
            anchors.fill: parent
            visible: body.state === "loading"
        }
        GridView {
            id: grid
            objectName: "searchGrid"
            anchors.fill: parent
            visible: body.state === "results"
            leftMargin: 16
            rightMargin: 16
            topMargin: 16
            bottomMargin: 100
            clip: true
            readonly property real cell: (width - 32 - (page.columns - 1) * 12) / page.columns
            cellWidth: cell + 12
            cellHeight: cell / page.aspect + 20
            model: model.cards
            delegate: MediaCard {
                required property int index
                required property var modelData
                width: grid.cell
                height: grid.cell / page.aspect
                card: modelData
                autofocus: index === 0
                onSelect: model.tapItem(index)
                onLongPress: page.openQuickActions(index)
            }
        }
        Column {
            objectName: "searchState"
            anchors.centerIn: parent
            width: Math.min(parent.width - 64, 480)
            spacing: 12
            visible: body.state !== "results" && body.state !== "loading" && body.state !== "credential"
            Icon {
                anchors.horizontalCenter: parent.horizontalCenter
                name: body.state === "initial" ? "search" : body.state === "error" ? "error_outline"
                                                                                  : "search_off"
                size: 64
                color: body.state === "error" ? Theme.error : Theme.textSecondary
                opacity: body.state === "error" ? 0.7 : 0.5
            }
            Text {
                objectName: "searchStateTitle"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                text: body.state === "initial" ? qsTrId("mediaServer.searchTitle")
                    : body.state === "empty" ? qsTrId("mediaServer.noSearchResults").arg(model.currentQuery)
                    : qsTrId("mediaServer.searchFailed")
                color: Theme.textPrimary
                font.pixelSize: 16
            }
            Text {
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                visible: text.length > 0
                text: body.state === "initial" ? qsTrId("mediaServer.searchPrompt")
                    : body.state === "empty" ? qsTrId("mediaServer.tryOtherKeywords")
                    : body.state === "error" ? (model.errorText || qsTrId("mediaServer.errors.unknownError"))
                    : ""
                color: Theme.textSecondary
                font.pixelSize: 13
            }
            TVFocusable {
                objectName: "searchRetry"
                anchors.horizontalCenter: parent.horizontalCenter
                visible: body.state === "error"
                width: retryText.implicitWidth + 48
                height: 40
                borderRadius: 8
                focusScale: 1
                onSelect: model.submit(model.currentQuery)
                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    color: Theme.primary
                }
                Text {
                    id: retryText
                    anchors.centerIn: parent
                    text: qsTrId("common.retry")
                    color: "white"
                    font.pixelSize: 14
                }
            }
        }
    }
}
