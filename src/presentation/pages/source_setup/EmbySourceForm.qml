import QtQuick
import Kestro

// Adds or edits an Emby server source.
MediaServerSourceForm {
    kind: "emby"
    accentColor: Theme.accentEmby
}
