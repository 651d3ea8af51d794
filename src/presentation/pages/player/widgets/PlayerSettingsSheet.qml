import QtQuick
import Kestro

// The playback settings sheet: navigation rows to the track and style sheets, the fit, repeat
// and rotation chips, the statistics switch and, on the texture output, the two subtitle
// switches. Every pick goes to the page through the actions it passed, to the play queue or to
// the subtitle switches. A navigation row closes this sheet before it acts.
PlayerSheetFrame {
    id: sheet
    objectName: "playerSettingsSheet"

    // From the page, at opening. The track actions are null when the page offers no such row.
    property int fitMode
    property int quarterTurns
    property bool showStats
    property bool isLandscape: true
    property var audioTrackAction: null
    property var videoTrackAction: null
    property var subtitleStyleAction: null
    property var fitModeAction: null
    property var rotationAction: null
    property var orientationAction: null
    property var showStatsAction: null

    icon: "tune"
    title: qsTrId("player.playbackSettings")

    function navigate(action) {
        sheet.close()
        if (action)
            action()
    }

    PlayerSettingsSheetModel {
        id: settings
        fitMode: sheet.fitMode
        quarterTurns: sheet.quarterTurns
        showStats: sheet.showStats
        isLandscape: sheet.isLandscape
        onFitModeChosen: (mode) => { if (sheet.fitModeAction) sheet.fitModeAction(mode) }
        onRotationChosen: (turns) => { if (sheet.rotationAction) sheet.rotationAction(turns) }
        onShowStatsChosen: (show) => { if (sheet.showStatsAction) sheet.showStatsAction(show) }
        onOrientationToggled: { if (sheet.orientationAction) sheet.orientationAction() }
    }
    Component.onCompleted: settings.open()
    Component.onDestruction: settings.close()

    SheetRow {
        objectName: "settingsAudioTrack"
        visible: sheet.audioTrackAction !== null
        width: parent.width
        icon: "audiotrack"
        title: qsTrId("player.audioTrack.title")
        chevron: true
        focus: visible
        onActivated: sheet.navigate(sheet.audioTrackAction)
    }
    SheetRow {
        objectName: "settingsVideoTrack"
        visible: sheet.videoTrackAction !== null
        width: parent.width
        icon: "high_quality"
        title: qsTrId("player.videoTrack.title")
        chevron: true
        focus: visible && sheet.audioTrackAction === null
        onActivated: sheet.navigate(sheet.videoTrackAction)
    }
    SheetRow {
        objectName: "settingsSubtitleStyle"
        width: parent.width
        icon: "subtitles"
        title: qsTrId("player.subtitleStyle.title")
        trailing: settings.styleSummary
        chevron: true
        focus: sheet.audioTrackAction === null && sheet.videoTrackAction === null
        onActivated: sheet.navigate(sheet.subtitleStyleAction)
    }

    SheetSection { text: qsTrId("player.aspectRatio.title") }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: settings.fitLabels
            SheetChip {
                required property int index
                required property string modelData
                objectName: "fitChip" + index
                label: modelData
                selected: settings.fitMode === index
                onActivated: settings.pickFit(index)
            }
        }
    }

    SheetSection { text: qsTrId("player.repeatMode.title") }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: settings.repeatLabels
            SheetChip {
                required property int index
                required property string modelData
                objectName: "repeatChip" + index
                label: modelData
                selected: settings.repeatMode === index
                onActivated: settings.pickRepeat(index)
            }
        }
    }

    // No video plane is ever applied on this platform, so the rotation chips always show.
    SheetSection { text: qsTrId("player.rotatePicture") }
    Flow {
        width: parent.width
        spacing: 8
        Repeater {
            model: 4
            SheetChip {
                required property int index
                objectName: "rotationChip" + index
                label: (index * 90) + "°"
                selected: settings.quarterTurns === index
                onActivated: settings.pickRotation(index)
            }
        }
    }

    SheetSection {
        visible: sheet.orientationAction !== null
        text: qsTrId("player.orientation")
    }
    Flow {
        visible: sheet.orientationAction !== null
        width: parent.width
        spacing: 8
        SheetChip {
            label: qsTrId("player.portrait")
            selected: !settings.isLandscape
            onActivated: settings.pickOrientation(false)
        }
        SheetChip {
            label: qsTrId("player.landscape")
            selected: settings.isLandscape
            onActivated: settings.pickOrientation(true)
        }
    }

    SheetRow {
        objectName: "settingsStats"
        width: parent.width
        icon: "bar_chart"
        title: qsTrId("player.stats.playbackStats")
        hasSwitch: true
        switchOn: settings.showStats
        onActivated: settings.toggleStats()
    }
    SheetRow {
        objectName: "settingsTextureSubtitles"
        visible: settings.showsTextureRows
        width: parent.width
        icon: "subtitles"
        title: qsTrId("player.textureSubtitles.engineDrawn")
        note: settings.textureNote
        hasSwitch: true
        switchOn: settings.textureOn
        onActivated: settings.toggleTexture()
    }
    SheetRow {
        objectName: "settingsSubtitleEffects"
        visible: settings.showsTextureRows
        width: parent.width
        icon: "format_clear"
        title: qsTrId("player.subtitleEffects.simplify")
        note: settings.effectsNote
        description: qsTrId("player.subtitleEffects.description")
        hasSwitch: true
        switchOn: settings.effectsSimplified
        onActivated: settings.toggleEffects()
    }
}
