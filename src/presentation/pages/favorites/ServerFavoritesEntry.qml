import QtQuick
import Kestro

// The way to one media server's own favourites: a dark card with a red heart, the source's
// name and a chevron.
Rectangle {
    id: entry

    property string sourceId
    property string name
    signal open()

    implicitHeight: tile.implicitHeight
    radius: 12
    color: Theme.cardColor

    FocusableListTile {
        id: tile
        objectName: "serverFavorites_" + entry.sourceId
        anchors.fill: parent
        title: entry.name
        subtitle: qsTrId("favorites.serverFavoritesSubtitle")
        leading: Component {
            Rectangle {
                width: 40
                height: 40
                radius: 10
                color: Qt.rgba(0.937, 0.325, 0.314, 0.15)
                Icon {
                    anchors.centerIn: parent
                    name: "favorite"
                    color: Theme.favorite
                }
            }
        }
        trailing: Component {
            Icon {
                name: "chevron_right"
                color: Theme.textSecondary
            }
        }
        onTap: entry.open()
    }
}
