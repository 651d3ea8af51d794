import QtQuick
import Kestro

// Names a tag and picks its colour for the tag management page: a new tag when `tagId` is
// empty, else that tag. Save needs a name; it closes and says "Tag updated" either way.
TagDialogFrame {
    objectName: "tagEditDialog"
    mode: "edit"
}
