import QtQuick
import Kestro

// The settings: one scrolling column of sections, each row stored at once through the holder
// that owns its value. The first row holds the focus when the page opens.
FocusScope {
    id: page
    objectName: "settingsPage"

    // Given by the router.
    property AppRoute route: null
    readonly property alias model: pageModel

    SettingsPageModel {
        id: pageModel
    }
    Component.onCompleted: pageModel.start()

    Keys.onPressed: (event) => {
        if (event.key === Qt.Key_Escape || event.key === Qt.Key_Back) {
            event.accepted = true
            Router.pop()
        }
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    SettingsAppBar {
        id: appBar
        objectName: "settings"
        title: qsTrId("settings.title")
    }

    Flickable {
        id: list
        objectName: "settingsList"
        y: appBar.height
        width: parent.width
        height: parent.height - appBar.height
        clip: true
        contentHeight: rows.height + 48
        boundsBehavior: Flickable.StopAtBounds

        FocusScope {
            width: list.width
            height: list.contentHeight
            focus: true

            Column {
                id: rows
                x: 16
                width: Math.min(list.width - 32, 720)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8

                SettingsSectionHeader { title: qsTrId("settings.sections.player"); topPadding: 8 }
                SettingsTile {
                    objectName: "settingsResumePlayback"
                    icon: "play_circle_outline"
                    title: qsTrId("settings.resumePlayback.title")
                    subtitle: pageModel.resumePlayback ? qsTrId("settings.resumePlayback.enabledSubtitle")
                                                       : qsTrId("settings.resumePlayback.disabledSubtitle")
                    hasSwitch: true
                    switchValue: pageModel.resumePlayback
                    autofocus: true
                    onSwitchToggled: pageModel.toggleResumePlayback()
                }
                SettingsTile {
                    objectName: "settingsPlaybackSpeed"
                    icon: "speed"
                    title: qsTrId("settings.playbackSpeed.title")
                    subtitle: pageModel.speedText
                    hasAction: true
                    onActivated: pageModel.openSpeedMenu()
                }
                SettingsTile {
                    objectName: "settingsSpeedBoost"
                    icon: "fast_forward"
                    title: qsTrId("settings.gestureControls.speedBoost.title")
                    subtitle: pageModel.speedBoostEnabled ? qsTrId("settings.gestureControls.speedBoost.enabledSubtitle")
                                                          : qsTrId("settings.gestureControls.speedBoost.disabledSubtitle")
                    hasSwitch: true
                    switchValue: pageModel.speedBoostEnabled
                    onSwitchToggled: pageModel.toggleSpeedBoost()
                }
                SettingsTile {
                    objectName: "settingsSpeedBoostMultiplier"
                    visible: pageModel.speedBoostEnabled
                    icon: "double_arrow"
                    title: qsTrId("settings.gestureControls.speedBoost.multiplier.title")
                    subtitle: pageModel.multiplierText
                    hasAction: true
                    onActivated: pageModel.openMultiplierMenu()
                }

                SettingsSectionHeader { title: qsTrId("danmaku.title") }
                SettingsTile {
                    objectName: "settingsDanmaku"
                    icon: "subtitles"
                    title: qsTrId("danmaku.title")
                    subtitle: pageModel.danmakuEnabled ? qsTrId("danmaku.on") : qsTrId("danmaku.off")
                    hasSwitch: true
                    switchValue: pageModel.danmakuEnabled
                    onSwitchToggled: pageModel.toggleDanmaku()
                }
                SettingsTile {
                    objectName: "settingsDanmakuServers"
                    icon: "dns"
                    title: qsTrId("danmaku.servers.title")
                    subtitle: qsTrId("danmaku.servers.subtitle")
                    hasAction: true
                    onActivated: pageModel.openDanmakuServers()
                }

                // The same in both languages.
                SettingsSectionHeader { title: "Emby" }
                SettingsTile {
                    objectName: "settingsAutoSkipIntro"
                    icon: "skip_next"
                    title: qsTrId("settings.autoSkipIntro.title")
                    subtitle: pageModel.autoSkipIntro ? qsTrId("settings.autoSkipIntro.enabledSubtitle")
                                                      : qsTrId("settings.autoSkipIntro.disabledSubtitle")
                    hasSwitch: true
                    switchValue: pageModel.autoSkipIntro
                    onSwitchToggled: pageModel.toggleAutoSkipIntro()
                }
                SettingsTile {
                    objectName: "settingsAutoSkipCredits"
                    icon: "last_page"
                    title: qsTrId("settings.autoSkipCredits.title")
                    subtitle: pageModel.autoSkipCredits ? qsTrId("settings.autoSkipCredits.enabledSubtitle")
                                                        : qsTrId("settings.autoSkipCredits.disabledSubtitle")
                    hasSwitch: true
                    switchValue: pageModel.autoSkipCredits
                    onSwitchToggled: pageModel.toggleAutoSkipCredits()
                }

                SettingsSectionHeader { title: qsTrId("tag.title") }
                SettingsTile {
                    objectName: "settingsManageTags"
                    icon: "label"
                    title: qsTrId("tag.manageTags")
                    subtitle: pageModel.tagsText
                    hasAction: true
                    onActivated: pageModel.openTags()
                }

                SettingsSectionHeader { title: qsTrId("settings.sections.storage") }
                CacheSettingsTile {
                    objectName: "settingsCache"
                }

                SettingsSectionHeader { title: qsTrId("settings.sections.privacySecurity") }
                SettingsTile {
                    objectName: "settingsCredentialStorage"
                    icon: "lock"
                    title: qsTrId("credentials.settings.title")
                    subtitle: pageModel.credentialLabel
                    hasAction: true
                    trailingView: pageModel.credentialNoticePending ? noticeTrailing : null
                    onActivated: pageModel.openCredentialStorage()
                }
                SettingsTile {
                    objectName: "settingsResetCredentials"
                    icon: "key_off"
                    title: qsTrId("credentials.settings.resetTitle")
                    subtitle: qsTrId("credentials.settings.resetSubtitle")
                    hasAction: true
                    onActivated: pageModel.resetCredentials()
                }

                SettingsSectionHeader { title: qsTrId("settings.sections.debug") }
                LogSettingsTile {
                    objectName: "settingsLogs"
                }

                SettingsSectionHeader { title: qsTrId("settings.language.title") }
                SettingsTile {
                    objectName: "settingsLanguage"
                    icon: "language"
                    title: qsTrId("settings.language.title")
                    subtitle: pageModel.languageText
                    hasAction: true
                    onActivated: pageModel.openLanguageDialog()
                }

                SettingsSectionHeader {
                    visible: pageModel.updateKind !== "none"
                    title: qsTrId("settings.sections.update")
                }
                Loader {
                    width: parent.width
                    active: pageModel.updateKind !== "none"
                    visible: active
                    sourceComponent: pageModel.updateKind === "apk" ? packageTile : nativeTile
                }

                SettingsSectionHeader { title: qsTrId("settings.sections.about") }
                SettingsTile {
                    objectName: "settingsAbout"
                    icon: "info_outline"
                    title: qsTrId("settings.about.title")
                    subtitle: pageModel.versionText
                    hasAction: true
                    onActivated: pageModel.openAbout()
                }
                SettingsTile {
                    objectName: "settingsFeedback"
                    icon: "feedback"
                    title: qsTrId("settings.feedback.title")
                    subtitle: qsTrId("settings.feedback.subtitle")
                    hasAction: true
                    onActivated: pageModel.openFeedback()
                }
                SettingsTile {
                    objectName: "settingsLicenses"
                    icon: "description"
                    title: qsTrId("settings.licenses.title")
                    subtitle: qsTrId("settings.licenses.subtitle")
                    hasAction: true
                    onActivated: pageModel.openLicences()
                }
                SettingsTile {
                    objectName: "settingsPrivacy"
                    icon: "privacy_tip"
                    title: qsTrId("settings.privacy.title")
                    subtitle: qsTrId("settings.privacy.subtitle")
                    hasAction: true
                    onActivated: pageModel.openPrivacyPolicy()
                }
            }
        }
    }

    Component {
        id: nativeTile
        UpdateSettingsTile {}
    }
    Component {
        id: packageTile
        PackageUpdateSettingsTile {}
    }
    Component {
        id: noticeTrailing
        Row {
            spacing: 8
            CredentialsNoticeDot {
                anchors.verticalCenter: parent.verticalCenter
            }
            Icon {
                anchors.verticalCenter: parent.verticalCenter
                name: "chevron_right"
                color: Theme.textSecondary
            }
        }
    }
}
