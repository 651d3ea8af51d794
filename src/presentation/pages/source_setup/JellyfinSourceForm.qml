import QtQuick
import Kestro

// Adds or edits a Jellyfin server source: the Emby form with the legacy-header option.
MediaServerSourceForm {
    kind: "jellyfin"
    accentColor: Theme.accentJellyfin
}
