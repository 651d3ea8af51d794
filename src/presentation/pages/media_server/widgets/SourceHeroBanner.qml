import QtQuick
import Kestro

// The tall banner atop a source home, paging through its recently added titles. Each page's
// backdrop drifts (only the current one) and follows the page's scroll; over it lie the
// title's badge, name, meta line, overview, Play and More Info, and the line indicator. Left
// and right page, select plays, up goes to the top bar; the rest is left to the page.
FocusScope {
    id: banner
    objectName: "sourceHeroBanner"

    // The page's model (SourceBrowserPageModel) and its hero list.
    property var model: null
    property var items: []
    // The page's scroll offset.
    property real scrollOffset: 0
    property int currentIndex: 0
    signal moveUp()

    readonly property bool isTV: DeviceUtils.isTV(Window.width, Window.height)
    readonly property bool isTablet: DeviceUtils.isTablet(Window.width, Window.height)
    readonly property real padding: isTV ? 64 : isTablet ? 40 : 20
    readonly property var item: items.length > 0 ? items[Math.min(currentIndex, items.length - 1)] : null
    // The slide background's parallax: grown with the scroll up to 1.08, pushed down by 0.4 of it.
    readonly property real parallaxScale: Math.max(1.0, Math.min(1.08, 1 + 0.0004 * scrollOffset))
    readonly property real parallaxShift: 0.4 * scrollOffset
    readonly property alias pages: pages
    // How long the text takes to change with the page, and whether it is changing now.
    readonly property int switchDuration: 400
    readonly property bool switchingContent: contentSwitch.running
    // The item whose text shows, to tell the old text from the new on a page change.
    property var shownItem: null

    visible: items.length > 0
    height: visible ? model.bannerHeight(Window.width, Window.height, isTV, isTablet) : 0
    activeFocusOnTab: true
    focus: true

    function goTo(index) {
        if (index < 0 || index >= items.length)
            return
        pages.currentIndex = index
    }

    Keys.onPressed: (event) => {
        if (event.isAutoRepeat)
            return
        const result = model.heroKey(event.key, banner.activeFocus && !content.buttonsFocused,
                                     currentIndex)
        event.accepted = result.handled
        if (result.effect === "previous")
            goTo(currentIndex - 1)
        else if (result.effect === "next")
            goTo(currentIndex + 1)
        else if (result.effect === "moveUp")
            banner.moveUp()
        else if (result.effect === "play")
            model.heroPlay(currentIndex)
    }
    Component.onCompleted: model.publishHero(0)
    onItemChanged: {
        if (shownItem && item && shownItem.id !== item.id) {
            outgoing.item = shownItem
            contentSwitch.restart()
        }
        shownItem = item
    }

    ListView {
        id: pages
        objectName: "heroPages"
        anchors.fill: parent
        orientation: ListView.Horizontal
        snapMode: ListView.SnapOneItem
        highlightRangeMode: ListView.StrictlyEnforceRange
        preferredHighlightBegin: 0
        preferredHighlightEnd: width
        highlightMoveDuration: 320
        boundsBehavior: Flickable.DragOverBounds
        activeFocusOnTab: false
        focus: false
        interactive: true
        clip: true
        model: banner.items
        onCurrentIndexChanged: {
            if (banner.currentIndex === currentIndex)
                return
            banner.currentIndex = currentIndex
            CinemaHaptics.selection()
            banner.model.publishHero(currentIndex)
        }
        delegate: Item {
            id: slide
            required property int index
            required property var modelData
            width: pages.width
            height: pages.height
            clip: true
            KenBurnsImage {
                objectName: "heroSlideImage"
                width: parent.width
                height: parent.height
                imageUrl: slide.modelData.imageUrl
                active: slide.index === banner.currentIndex
                transform: [
                    Scale {
                        origin.x: slide.width / 2
                        origin.y: slide.height / 2
                        xScale: banner.parallaxScale
                        yScale: banner.parallaxScale
                    },
                    Translate { y: banner.parallaxShift }
                ]
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0; color: Qt.rgba(0, 0, 0, 0.55) }
                    GradientStop { position: 0.35; color: Qt.rgba(0, 0, 0, 0.2) }
                    GradientStop { position: 0.6; color: "transparent" }
                }
            }
            Rectangle {
                id: bottomScrim
                anchors.fill: parent
                readonly property color bg: Theme.scaffoldBackground
                gradient: Gradient {
                    GradientStop { position: 0.5; color: "transparent" }
                    GradientStop {
                        position: 0.85
                        color: Qt.rgba(bottomScrim.bg.r, bottomScrim.bg.g, bottomScrim.bg.b, 0.6)
                    }
                    GradientStop { position: 1; color: bottomScrim.bg }
                }
            }
        }
    }

    // The page's text changes through a 400 ms switch: the new text fades in while rising
    // from 4 % of its height below, and the old one leaves the reverse way.
    Item {
        id: contentArea
        x: banner.padding
        width: banner.width - 2 * banner.padding
        height: content.height
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 56

        HeroContent {
            id: content
            objectName: "heroContent"
            width: parent.width
            anchors.bottom: parent.bottom
            item: banner.item
            isTV: banner.isTV
            isTablet: banner.isTablet
            // Not the banner's focused child: the banner itself is the focus stop, so the arrows
            // it leaves to the page move on from it.
            transform: Translate { id: contentShift }
            onPlay: banner.model.heroPlay(banner.currentIndex)
            onInfo: banner.model.heroInfo(banner.currentIndex)
        }
        HeroContent {
            id: outgoing
            objectName: "heroOutgoingContent"
            width: parent.width
            anchors.bottom: parent.bottom
            isTV: banner.isTV
            isTablet: banner.isTablet
            // Drawn under the new text, and never focused or pressed.
            z: -1
            enabled: false
            opacity: 0
            visible: opacity > 0
            transform: Translate { id: outgoingShift }
        }
    }

    // Both halves run the one curve: an ease-out in, and an ease-in played backwards out.
    ParallelAnimation {
        id: contentSwitch
        readonly property var curve: [0, 0, 0.58, 1, 1, 1]
        NumberAnimation {
            target: content; property: "opacity"; from: 0; to: 1
            duration: banner.switchDuration
            easing.type: Easing.BezierSpline; easing.bezierCurve: contentSwitch.curve
        }
        NumberAnimation {
            target: contentShift; property: "y"; from: 0.04 * content.height; to: 0
            duration: banner.switchDuration
            easing.type: Easing.BezierSpline; easing.bezierCurve: contentSwitch.curve
        }
        NumberAnimation {
            target: outgoing; property: "opacity"; from: 1; to: 0
            duration: banner.switchDuration
            easing.type: Easing.BezierSpline; easing.bezierCurve: contentSwitch.curve
        }
        NumberAnimation {
            target: outgoingShift; property: "y"; from: 0; to: 0.04 * outgoing.height
            duration: banner.switchDuration
            easing.type: Easing.BezierSpline; easing.bezierCurve: contentSwitch.curve
        }
    }
    CinemaLineIndicator {
        x: banner.padding
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 22
        count: banner.items.length
        currentIndex: banner.currentIndex
    }

    Rectangle {
        objectName: "heroFocusFrame"
        anchors.fill: parent
        color: "transparent"
        border.width: 2
        border.color: "white"
        visible: banner.activeFocus && (banner.isTV || Theme.keyboardHighlight)
    }
}
