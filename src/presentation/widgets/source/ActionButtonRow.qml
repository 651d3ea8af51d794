import QtQuick
import Kestro

// The bottom buttons of a source form: cancel, and test and save when asked for. They share one
// line when their labels fit, else test goes on a line of its own, else each takes a line.
Item {
    id: row

    property bool hasTest: false
    property bool hasSave: true
    property string cancelLabel: qsTrId("common.cancel")
    property string testLabel: qsTrId("sources.form.test")
    property string saveLabel: qsTrId("common.save")
    property bool isSaving: false
    property bool isTesting: false
    property color accentColor: "transparent"
    readonly property alias cancelButton: cancel
    readonly property alias testButton: test
    readonly property alias saveButton: save

    signal cancelRequested()
    signal testRequested()
    signal saveRequested()

    readonly property var placed: FormKit.actionRowLayout(width, cancelLabel, testLabel, saveLabel, hasTest,
                                                          hasSave, Window.width, Window.height)

    function placeOf(slot) {
        for (let i = 0; i < placed.length; ++i) {
            if (placed[i].slot === slot)
                return placed[i]
        }
        return null
    }

    implicitHeight: placed.length > 0 ? placed[placed.length - 1].height : 0

    PremiumFormButton {
        id: cancel
        objectName: "actionRowCancel"
        readonly property var place: row.placeOf("cancel")
        x: place ? place.x : 0
        y: place ? place.y : 0
        width: place ? place.width : 0
        height: place ? place.height : 0
        label: row.cancelLabel
        actionEnabled: !row.isSaving
        onActivated: row.cancelRequested()
    }
    PremiumFormButton {
        id: test
        objectName: "actionRowTest"
        readonly property var place: row.placeOf("test")
        visible: row.hasTest
        x: place ? place.x : 0
        y: place ? place.y : 0
        width: place ? place.width : 0
        height: place ? place.height : 0
        label: row.testLabel
        icon: "wifi_find"
        loading: row.isTesting
        actionEnabled: !row.isSaving && !row.isTesting
        onActivated: row.testRequested()
    }
    PremiumFormButton {
        id: save
        objectName: "actionRowSave"
        readonly property var place: row.placeOf("save")
        visible: row.hasSave
        x: place ? place.x : 0
        y: place ? place.y : 0
        width: place ? place.width : 0
        height: place ? place.height : 0
        label: row.saveLabel
        role: "primary"
        accentColor: row.accentColor
        loading: row.isSaving
        actionEnabled: !row.isSaving
        onActivated: row.saveRequested()
    }
}
