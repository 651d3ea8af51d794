import QtQuick
import QtQuick.Controls.Basic
import Kestro

// A picture file of a source, read through the byte loader: the picture once it decoded, the
// caller's loading view (else a small spinner) before, and the caller's error view after a
// failure. An error view calls `retry()` of this item to read the file again.
Item {
    id: root

    property string sourceId
    property string path
    // The file name; its extension decides how the bytes are read.
    property string title
    property int fit: SourceImageView.Contain
    property int cacheWidth: 1080
    // Below 0: no limit.
    property double maxBytes: -1
    property int quarterTurns: 0
    property Component loading: null
    property Component error: null

    readonly property int status: view.status
    readonly property string errorText: view.errorText
    readonly property alias picture: view

    function retry() {
        view.retry()
    }

    SourceImageView {
        id: view
        objectName: "sourceImagePicture"
        anchors.fill: parent
        sourceId: root.sourceId
        path: root.path
        title: root.title
        fit: root.fit
        cacheWidth: root.cacheWidth
        maxBytes: root.maxBytes
        quarterTurns: root.quarterTurns
    }
    Loader {
        objectName: "sourceImageLoading"
        anchors.fill: parent
        active: view.status === SourceImageView.Loading
        sourceComponent: root.loading ? root.loading : defaultLoading
    }
    Loader {
        objectName: "sourceImageError"
        anchors.fill: parent
        active: view.status === SourceImageView.Failed && root.error !== null
        sourceComponent: root.error
    }
    Component {
        id: defaultLoading
        Item {
            BusyIndicator {
                anchors.centerIn: parent
                width: 28
                height: 28
                running: parent.visible
            }
        }
    }
}
