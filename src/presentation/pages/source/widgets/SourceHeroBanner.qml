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
        const result = model.heroKey(event.key, banner.activeFocus && !buttons.activeFocus,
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

    Column {
        id: content
        objectName: "heroContent"
        x: banner.padding
        width: banner.width - 2 * banner.padding
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 56
        spacing: 0
        opacity: 1
        Behavior on opacity { NumberAnimation { duration: 400 } }

        Rectangle {
            objectName: "heroTypeBadge"
            width: badgeText.implicitWidth + 16
            height: badgeText.implicitHeight + 8
            radius: 4
            color: "transparent"
            border.width: 1
            border.color: Qt.rgba(1, 1, 1, 0.4)
            Text {
                id: badgeText
                anchors.centerIn: parent
                text: banner.item ? banner.item.typeLabel : ""
                color: Qt.rgba(1, 1, 1, 0.85)
                font.pixelSize: 10
                font.letterSpacing: 1.5
                font.capitalization: Font.AllUppercase
            }
        }
        Item { width: 1; height: 14 }
        Text {
            objectName: "heroTitle"
            width: (banner.isTV || banner.isTablet) ? Math.min(parent.width, 760) : parent.width
            text: banner.item ? banner.item.title : ""
            color: "white"
            font.pixelSize: banner.isTV ? 64 : banner.isTablet ? 48 : 36
            font.weight: Font.Light
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            style: Text.Raised
            styleColor: Qt.rgba(0, 0, 0, 0.35)
        }
        Item { width: 1; height: 10 }
        Flow {
            objectName: "heroMetaLine"
            width: parent.width
            spacing: 0
            readonly property real fontSize: banner.isTV ? 15 : 13
            Repeater {
                model: banner.item ? banner.item.meta : []
                Row {
                    required property int index
                    required property var modelData
                    Text {
                        visible: index > 0
                        leftPadding: 8
                        rightPadding: 8
                        text: "·"
                        color: Qt.rgba(1, 1, 1, 0.45)
                        font.pixelSize: parent.parent.fontSize + 2
                    }
                    Icon {
                        visible: modelData.kind === "rating"
                        name: "star"
                        size: parent.parent.fontSize + 3
                        color: Theme.accentGold
                    }
                    Text {
                        text: modelData.text
                        color: Qt.rgba(1, 1, 1, 0.78)
                        font.pixelSize: parent.parent.fontSize
                    }
                }
            }
        }
        Item { width: 1; height: overview.visible ? 14 : 0 }
        Text {
            id: overview
            objectName: "heroOverview"
            visible: text.length > 0
            width: (banner.isTV || banner.isTablet) ? Math.min(parent.width, 640) : parent.width
            text: banner.item ? banner.item.overview : ""
            color: Qt.rgba(1, 1, 1, 0.8)
            font.pixelSize: banner.isTV ? 16 : 14
            maximumLineCount: 2
            wrapMode: Text.Wrap
            elide: Text.ElideRight
        }
        Item { width: 1; height: 20 }
        FocusScope {
            id: buttons
            width: buttonRow.width
            height: buttonRow.height
            Flow {
                id: buttonRow
                spacing: 12
                CinemaPillButton {
                    objectName: "heroPlay"
                    primary: true
                    icon: "play_arrow"
                    label: qsTrId("mediaServer.hero.play")
                    onActivated: banner.model.heroPlay(banner.currentIndex)
                }
                CinemaPillButton {
                    objectName: "heroMoreInfo"
                    icon: "info"
                    label: qsTrId("mediaServer.hero.moreInfo")
                    onActivated: banner.model.heroInfo(banner.currentIndex)
                }
            }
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
        visible: banner.isTV && banner.activeFocus
    }
}
