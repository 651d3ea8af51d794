import QtQuick
import Kestro

// The credential-failure card centred in the height the page body offers; the body scrolls
// when the card is taller than that.
Flickable {
    id: failureState

    property string sourceId
    property string status
    property bool isMediaServer
    property var reenterAction: null
    property var retryAction: null
    property var backAction: null

    readonly property alias card: card

    function takeFocus() {
        card.takeFocus()
    }

    clip: true
    contentWidth: width
    contentHeight: Math.max(height, card.implicitHeight + 32)
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick

    Item {
        width: failureState.width
        height: failureState.contentHeight

        CredentialFailureCard {
            id: card
            anchors.centerIn: parent
            width: Math.min(440, failureState.width - 48)
            height: implicitHeight
            sourceId: failureState.sourceId
            status: failureState.status
            isMediaServer: failureState.isMediaServer
            reenterAction: failureState.reenterAction
            retryAction: failureState.retryAction
            backAction: failureState.backAction
        }
    }
}
