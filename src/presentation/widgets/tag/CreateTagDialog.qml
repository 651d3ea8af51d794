import QtQuick
import Kestro

// Creates a tag for the selector sheet, which gets the new tag selected.
TagDialogFrame {
    objectName: "createTagDialog"
    mode: "create"
}
