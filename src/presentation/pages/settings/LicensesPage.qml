import QtQuick
import Kestro

// The licences: the LGPL notice, the engine's Debian packages with their exact versions,
// licences and source archives, how to use a build of one's own, the subtitle font, and the
// browser of every licence.
FocusScope {
    id: page
    objectName: "licensesPage"

    // Given by the router.
    property AppRoute route: null
    readonly property alias model: pageModel

    LicensesPageModel {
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
        objectName: "licensesBar"
        title: qsTrId("settings.licenses.title")
    }

    Flickable {
        id: list
        objectName: "licensesList"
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
                width: Math.min(list.width - 32, 720)
                anchors.horizontalCenter: parent.horizontalCenter
                spacing: 8

                TVFocusable {
                    objectName: "licensesNotice"
                    width: parent.width
                    height: notice.implicitHeight + 32
                    borderRadius: 12
                    borderWidth: 3
                    focusScale: 1
                    animationDuration: 200
                    Rectangle {
                        anchors.fill: parent
                        radius: 12
                        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
                    }
                    Column {
                        id: notice
                        x: 16
                        y: 16
                        width: parent.width - 32
                        spacing: 8
                        Row {
                            spacing: 8
                            Icon { name: "verified"; color: Theme.primary }
                            Text {
                                text: qsTrId("settings.licenses.lgplTitle")
                                color: Theme.textPrimary
                                font.pixelSize: 16
                                font.weight: Font.DemiBold
                            }
                        }
                        LicencesParagraph { text: qsTrId("settings.licenses.lgplIntro") }
                        LicencesParagraph { text: pageModel.offerText }
                    }
                }

                SettingsSectionHeader { title: qsTrId("settings.licenses.engineTitle") }
                LicencesParagraph { text: qsTrId("settings.licenses.engineSystem") }
                Repeater {
                    model: pageModel.engineRows
                    LicenceSourceTile {
                        required property var modelData
                        required property int index
                        objectName: "licenceEngine_" + index
                        width: rows.width
                        heading: modelData.title
                        lines: modelData.lines
                        url: modelData.url
                        onOpenLink: (url) => pageModel.open(url)
                    }
                }
                LicencesSubHeader { text: qsTrId("settings.licenses.engineLibraries") }
                Repeater {
                    model: pageModel.libraryRows
                    LicenceSourceTile {
                        required property var modelData
                        required property int index
                        objectName: "licenceLibrary_" + index
                        width: rows.width
                        heading: modelData.title
                        lines: modelData.lines
                        url: modelData.url
                        onOpenLink: (url) => pageModel.open(url)
                    }
                }
                LicencesSubHeader { text: qsTrId("settings.licenses.replaceTitle") }
                LicencesParagraph { text: qsTrId("settings.licenses.replaceSystemBody") }

                SettingsSectionHeader { title: qsTrId("settings.licenses.everythingElse") }
                LicencesParagraph { text: qsTrId("settings.licenses.freetypeNotice") }
                LicenceSourceTile {
                    objectName: "licenceFont"
                    width: rows.width
                    // The same in both languages.
                    heading: "Noto Sans CJK 2.004"
                    lines: "OFL-1.1\n" + qsTrId("settings.licenses.subtitleFontBeside") + "\n" + pageModel.fontUrl
                    url: pageModel.fontUrl
                    onOpenLink: (url) => pageModel.open(url)
                }
                SettingsTile {
                    objectName: "licencesViewAll"
                    icon: "description"
                    title: qsTrId("settings.licenses.viewAll")
                    subtitle: qsTrId("settings.licenses.viewAllSubtitle")
                    hasAction: true
                    onActivated: pageModel.openAllLicences()
                }
            }
        }
    }
}
