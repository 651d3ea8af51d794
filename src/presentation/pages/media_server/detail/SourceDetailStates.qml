import QtQuick
import QtQuick.Controls.Basic
import Kestro

// What both layouts of the title page show before the title is in: the spinner, the
// credential-failure view, or the failure with its Retry and Go back.
Item {
    id: states

    property SourceDetailViewModel vm: null
    property string sourceId

    BusyIndicator {
        objectName: "detailLoading"
        anchors.centerIn: parent
        visible: states.vm.isLoading
        running: visible
    }

    SourceCredentialFailureView {
        objectName: "detailCredentialFailure"
        anchors.fill: parent
        visible: !states.vm.isLoading && states.vm.hasCredentialFailure
        sourceId: states.sourceId
        status: states.vm.credentialStatus
        reloadAction: () => states.vm.reload()
    }

    Column {
        objectName: "detailFailure"
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 480)
        visible: !states.vm.isLoading && states.vm.errorText.length > 0 && !states.vm.hasCredentialFailure
        spacing: 16
        onVisibleChanged: if (visible) Qt.callLater(() => retryButton.forceActiveFocus())
        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "error_outline"
            size: 48
            color: Theme.errorSoft
        }
        Text {
            objectName: "detailErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: states.vm.errorText
            color: Theme.textBody
            font.pixelSize: 14
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            CinemaPillButton {
                id: retryButton
                objectName: "detailRetry"
                icon: "refresh"
                label: qsTrId("common.retry")
                primary: true
                onActivated: states.vm.reload()
            }
            CinemaPillButton {
                objectName: "detailGoBack"
                icon: "arrow_back"
                label: qsTrId("browser.goBack")
                onActivated: if (Router.canPop) Router.pop()
            }
        }
    }
}
