import QtQuick
import QtQuick.Controls
import Kestro

// One page route in the navigator's StackView; the page itself is created inside it.
FocusScope {
    id: host

    property AppRoute route
    property QtObject controller
    // Arrows move among this route's own controls only.
    TVFocusTraversal.root: true

    StackView.onRemoved: {
        if (host.controller)
            host.controller.hostRemoved(host)
    }
}
