import QtQuick
import Kestro

// The mark of an unread notice about the credential migration.
Rectangle {
    objectName: "credentials-migrated-dot"
    width: 8
    height: 8
    radius: 4
    color: Theme.primary
    Accessible.name: qsTrId("credentials.settings.newBadge")
}
