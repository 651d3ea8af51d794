import QtQuick
import Kestro

// The full-screen gallery of a folder's pictures: one per page, swiped or stepped with the
// arrows, zoomed with pinch, wheel or Up and Down, turned and deleted from the top bar.
FullscreenViewerFrame {
    id: page

    property var args
    property AppRoute route

    title: gallery.count > 0 ? gallery.title : qsTrId("viewer.noImages")
    keyHandler: gallery
    autoHide: true
    onBack: gallery.exit()
    actions: gallery.count > 0 ? galleryActions : null
    bottomBar: gallery.count > 0 ? indicator : null

    ImageGalleryPageModel {
        id: gallery
        objectName: "imageGalleryModel"
        args: page.args
        chrome: page.chrome
        onCloseRequested: Router.removeRoute(page.route)
        onPageRequested: (index, animated) => {
            pager.highlightMoveDuration = animated ? 260 : 0
            pager.currentIndex = index
        }
    }
    Component {
        id: galleryActions
        Row {
            spacing: 8
            ViewerCircleButton {
                objectName: "galleryRotateButton"
                icon: "rotate_right"
                onPressed: gallery.rotateRight()
            }
            ViewerCircleButton {
                objectName: "galleryDeleteButton"
                icon: "delete_outline"
                onPressed: gallery.confirmDelete()
            }
        }
    }
    Component {
        id: indicator
        PageIndicatorBar {
            text: gallery.indicatorText
        }
    }
    Text {
        anchors.centerIn: parent
        visible: gallery.count === 0
        text: qsTrId("viewer.noImages")
        color: Qt.rgba(1, 1, 1, 0.7)
    }
    ListView {
        id: pager
        objectName: "galleryPager"
        anchors.fill: parent
        visible: gallery.count > 0
        model: gallery
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        currentIndex: gallery.currentIndex
        interactive: gallery.count > 1
        cacheBuffer: width
        onCurrentIndexChanged: gallery.pageChanged(currentIndex)

        delegate: Flickable {
            id: zoomView
            required property int index
            required property string title
            required property string path
            required property int quarterTurns
            required property real zoom

            width: pager.width
            height: pager.height
            contentWidth: width * zoom
            contentHeight: height * zoom
            interactive: zoom > 1
            clip: true
            Component.onCompleted: gallery.pageBuilt(path)

            SourceImage {
                id: image
                objectName: "galleryImage"
                width: zoomView.contentWidth
                height: zoomView.contentHeight
                sourceId: gallery.sourceId
                path: zoomView.path
                title: zoomView.title
                fit: SourceImageView.Contain
                maxBytes: gallery.maxPictureBytes
                cacheWidth: gallery.decodeWidth(Screen.width, Screen.height, Screen.devicePixelRatio)
                quarterTurns: zoomView.quarterTurns
                error: Component {
                    PageError {
                        message: qsTrId("viewer.failedLoad")
                        retryLabel: qsTrId("common.retry")
                        retryAction: image.retry
                        registerAction: (retry) => gallery.registerRetry(zoomView.path)
                        // The page's model may already be gone when a closing page drops its error.
                        unregisterAction: () => {
                            if (gallery)
                                gallery.unregisterRetry(zoomView.path)
                        }
                    }
                }
                Connections {
                    target: gallery
                    function onRetryRequested(path) {
                        if (path === zoomView.path)
                            image.retry()
                    }
                }
                TapHandler {
                    onTapped: page.chrome.toggleControls()
                }
            }
            PinchHandler {
                target: null
                property real startZoom: 1
                onActiveChanged: startZoom = zoomView.zoom
                onUpdated: {
                    if (active)
                        gallery.setZoomOf(zoomView.path, startZoom * activeScale)
                }
            }
            WheelHandler {
                onWheel: (wheel) => gallery.setZoomOf(zoomView.path,
                    zoomView.zoom * (wheel.angleDelta.y > 0 ? 1.1 : 1 / 1.1))
            }
        }
    }
}
