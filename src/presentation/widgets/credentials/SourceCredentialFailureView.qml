import QtQuick
import Kestro

// What a media-server page shows in place of its content when its load failed for the
// source's credentials: sign in again (the page reloads once the edit page closes, while this
// view is still shown), retry, or back when there is a page to go back to.
CredentialFailureState {
    id: view

    // The page's reload.
    property var reloadAction: null
    // The edit page this view opened, until it closes.
    property QtObject pendingEdit: null

    function retry() {
        if (reloadAction)
            reloadAction()
    }

    isMediaServer: true
    reenterAction: () => view.pendingEdit = Router.goToEditSource(view.sourceId)
    retryAction: () => view.retry()
    backAction: () => {
        if (Router.canPop)
            Router.pop()
    }

    Connections {
        target: view.pendingEdit
        function onRemoved() {
            view.pendingEdit = null
            if (view.visible)
                view.retry()
        }
    }
}
