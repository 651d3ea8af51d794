import QtQuick
import Kestro

// The 16:9 banner that offers to resume one history entry. Standing alone (`focusable`) it is
// one focus stop with the side margins around it: select resumes, a long select opens the
// entry's actions. As a page of the continue-watching strip it reacts to pointers only: a tap
// resumes, a long press opens the actions.
Item {
    id: spotlight

    // A HistoryItem, as the continue-watching section hands it on.
    property var entry
    property bool autofocus: false
    property bool focusable: false
    signal longPressed()

    readonly property HeroSpotlightModel model: spotlightModel

    implicitHeight: spotlightModel.bannerHeight

    HeroSpotlightModel {
        id: spotlightModel
        entry: spotlight.entry
        windowSize: Qt.size(spotlight.Window.width, spotlight.Window.height)
    }

    TVFocusable {
        id: focusTarget
        objectName: "heroSpotlightFocus"
        anchors.fill: parent
        anchors.leftMargin: spotlight.focusable ? spotlightModel.sideMargin : 0
        anchors.rightMargin: spotlight.focusable ? spotlightModel.sideMargin : 0
        canRequestFocus: spotlight.focusable
        autofocus: spotlight.autofocus && spotlight.focusable
        enableFocusEffect: spotlightModel.tvLayout
        focusScale: 1
        borderRadius: 20
        onSelect: spotlightModel.resume()
        onLongPress: spotlight.longPressed()

        HeroBanner {
            objectName: "heroBanner"
            anchors.fill: parent
            spot: spotlightModel
            onPlayPressed: spotlightModel.resume()
        }
    }
}
