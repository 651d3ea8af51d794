import QtQuick
import Kestro

// One image reference drawn with the cover fit in the box its parent gives: a network address
// through the image cache, a local file by path, or the placeholder when there is nothing to
// draw or loading fails. Images decode at the box's width in device pixels (at most 1280).
Item {
    id: thumbnail

    property string path
    // The Image's status, for views that stack layers on the loaded picture.
    readonly property int status: image.status
    readonly property bool showsPlaceholder: image.status !== Image.Ready

    clip: true

    ThumbnailImageModel {
        id: model
        path: thumbnail.path
        boxWidth: thumbnail.width
        devicePixelRatio: Screen.devicePixelRatio
    }
    Image {
        id: image
        objectName: "thumbnailPicture"
        anchors.fill: parent
        visible: status === Image.Ready
        fillMode: Image.PreserveAspectCrop
        asynchronous: true
        // Nothing loads before the box has a width, so nothing decodes at the file's size.
        source: model.sourceWidth > 0 ? model.source : ""
        sourceSize.width: model.sourceWidth
    }
    ThumbnailPlaceholder {
        objectName: "thumbnailPlaceholder"
        anchors.fill: parent
        visible: thumbnail.showsPlaceholder
        loading: model.network && image.status === Image.Loading
    }
}
