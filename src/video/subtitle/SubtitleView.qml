import QtQuick

// The player's subtitle lines at the bottom centre, inside the padding, in the style the
// view-model (SubtitleViewModel) gives.
Item {
    id: view
    property QtObject viewModel

    Binding {
        target: view.viewModel
        property: "availableWidth"
        value: view.width
    }
    Binding {
        target: view.viewModel
        property: "availableHeight"
        value: view.height
    }

    Item {
        id: inside
        anchors.fill: parent
        anchors.leftMargin: view.viewModel ? view.viewModel.paddingLeft : 0
        anchors.topMargin: view.viewModel ? view.viewModel.paddingTop : 0
        anchors.rightMargin: view.viewModel ? view.viewModel.paddingRight : 0
        anchors.bottomMargin: view.viewModel ? view.viewModel.paddingBottom : 0
        Behavior on anchors.leftMargin { NumberAnimation { duration: 100 } }
        Behavior on anchors.topMargin { NumberAnimation { duration: 100 } }
        Behavior on anchors.rightMargin { NumberAnimation { duration: 100 } }
        Behavior on anchors.bottomMargin { NumberAnimation { duration: 100 } }

        Column {
            id: lines
            objectName: "subtitleLines"
            anchors.bottom: parent.bottom
            anchors.horizontalCenter: parent.horizontalCenter
            width: parent.width

            Repeater {
                model: view.viewModel ? view.viewModel.lines : []

                Rectangle {
                    readonly property int alignment: view.viewModel ? view.viewModel.horizontalAlignment
                                                                     : Text.AlignHCenter
                    x: alignment === Text.AlignLeft ? 0
                       : alignment === Text.AlignRight ? lines.width - width
                       : (lines.width - width) / 2
                    width: line.width
                    height: line.height
                    color: view.viewModel ? view.viewModel.backgroundColor : "transparent"

                    Text {
                        id: line
                        objectName: "subtitleLine"
                        width: Math.min(implicitWidth, lines.width)
                        text: modelData
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                        horizontalAlignment: parent.alignment
                        color: view.viewModel ? view.viewModel.color : "white"
                        font.pixelSize: Math.max(1, view.viewModel ? view.viewModel.fontPixelSize : 32)
                        font.weight: view.viewModel ? view.viewModel.fontWeight : Font.Normal
                        font.letterSpacing: view.viewModel ? view.viewModel.letterSpacing : 0
                        font.wordSpacing: view.viewModel ? view.viewModel.wordSpacing : 0
                        lineHeightMode: Text.ProportionalHeight
                        lineHeight: view.viewModel ? view.viewModel.lineHeight : 1.4
                    }
                }
            }
        }
    }
}
