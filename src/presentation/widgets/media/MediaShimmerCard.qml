import QtQuick
import Kestro

// The loading placeholder of one media card: a 2:3 poster, a title bar and a shorter subtitle.
Column {
    id: card
    objectName: "mediaShimmerCard"
    spacing: 0

    ShimmerEffect {
        width: card.width
        height: Math.max(0, Math.min(width * 1.5, card.height - 34))
        radius: 12
    }
    Item { width: 1; height: 8 }
    ShimmerEffect {
        width: card.width
        height: 12
    }
    Item { width: 1; height: 4 }
    ShimmerEffect {
        width: 80
        height: 10
    }
}
