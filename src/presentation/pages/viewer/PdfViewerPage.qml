import QtQuick
import QtQuick.Controls.Basic
import Kestro

// The full-screen PDF viewer: the document's pages side by side, one per view, stepped with the
// arrows; the file is a local one or a preview copy made first, with its progress.
FullscreenViewerFrame {
    id: page

    property var args
    property AppRoute route

    title: pdf.title
    keyHandler: pdf
    tapToggles: true
    onBack: pdf.exit()
    actions: Component {
        ViewerCircleButton {
            objectName: "pdfDeleteButton"
            icon: "delete_outline"
            onPressed: pdf.confirmDelete()
        }
    }
    bottomBar: pdf.totalPages >= 1 ? indicator : null

    PdfViewerPageModel {
        id: pdf
        objectName: "pdfViewerModel"
        args: page.args
        chrome: page.chrome
        onCloseRequested: Router.removeRoute(page.route)
        onPageRequested: (index) => {
            pager.highlightMoveDuration = 250
            pager.currentIndex = index
        }
    }
    Component {
        id: indicator
        PageIndicatorBar {
            text: pdf.indicatorText
        }
    }
    Column {
        objectName: "pdfLoading"
        anchors.centerIn: parent
        spacing: 16
        visible: pdf.status === PdfViewerPageModel.Loading

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 44
            height: 44
            readonly property bool determinate: pdf.downloadProgress > 0
                                                && pdf.downloadProgress < 1
            BusyIndicator {
                anchors.fill: parent
                running: !parent.determinate && parent.visible
                visible: !parent.determinate
            }
            Canvas {
                id: progressArc
                anchors.fill: parent
                visible: parent.determinate
                property real progress: pdf.downloadProgress
                onProgressChanged: requestPaint()
                onPaint: {
                    const ctx = getContext("2d")
                    ctx.reset()
                    ctx.lineWidth = 3
                    ctx.strokeStyle = "white"
                    ctx.beginPath()
                    ctx.arc(width / 2, height / 2, width / 2 - 2, -Math.PI / 2,
                            -Math.PI / 2 + 2 * Math.PI * progress)
                    ctx.stroke()
                }
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: qsTrId("pdf.loading")
            color: Qt.rgba(1, 1, 1, 0.7)
        }
    }
    Column {
        objectName: "pdfError"
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 16
        visible: pdf.status === PdfViewerPageModel.Failed

        Icon {
            anchors.horizontalCenter: parent.horizontalCenter
            name: "picture_as_pdf"
            size: 56
            color: Qt.rgba(1, 1, 1, 0.54)
        }
        Text {
            objectName: "pdfErrorText"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: pdf.errorText
            color: Qt.rgba(1, 1, 1, 0.7)
            font.pixelSize: 15
        }
    }
    ListView {
        id: pager
        objectName: "pdfPager"
        anchors.fill: parent
        visible: pdf.status === PdfViewerPageModel.Ready
        model: pdf.status === PdfViewerPageModel.Ready ? pdf.totalPages : 0
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        highlightMoveDuration: 0
        boundsBehavior: Flickable.StopAtBounds
        onCurrentIndexChanged: pdf.pageChanged(currentIndex + 1)

        delegate: PdfPageView {
            required property int index
            objectName: "pdfPage"
            width: pager.width
            height: pager.height
            viewer: pdf
            page: index
        }
    }
}
