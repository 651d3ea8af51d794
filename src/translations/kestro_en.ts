<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
    <message id="app.version">
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="app.exitConfirm.title">
        <source>Exit Kestro?</source>
        <translation>Exit Kestro?</translation>
    </message>
    <message id="app.exitConfirm.message">
        <source>Are you sure you want to exit the application?</source>
        <translation>Are you sure you want to exit the application?</translation>
    </message>
    <message id="app.exitConfirm.exit">
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message id="app.storageError.storageUnreachable">
        <source>Kestro couldn't reach its storage folders on this device. Nothing has been changed. Try again. If this keeps happening, restart the device.</source>
        <translation>Kestro couldn't reach its storage folders on this device. Nothing has been changed. Try again. If this keeps happening, restart the device.</translation>
    </message>
    <message id="app.storageError.restoreIncomplete">
        <source>Some of your library's files couldn't be put back together, so it wasn't opened: opening it now could damage it. Nothing has been deleted. Try again. If this keeps happening, restart the device.</source>
        <translation>Some of your library's files couldn't be put back together, so it wasn't opened: opening it now could damage it. Nothing has been deleted. Try again. If this keeps happening, restart the device.</translation>
    </message>
    <message id="app.storageError.databaseMissing">
        <source>Your library's database is no longer on this device, and Kestro hasn't created a new one in its place. If you've just restored this device from a backup, wait for the restore to finish, then try again. Otherwise, you can start a new, empty library.</source>
        <translation>Your library's database is no longer on this device, and Kestro hasn't created a new one in its place. If you've just restored this device from a backup, wait for the restore to finish, then try again. Otherwise, you can start a new, empty library.</translation>
    </message>
    <message id="app.storageError.settingsUnreadable">
        <source>Kestro couldn't read its settings, so it can't tell whether this is a new install or your library has gone missing. Try again. If this is a new install, you can start a new, empty library.</source>
        <translation>Kestro couldn't read its settings, so it can't tell whether this is a new install or your library has gone missing. Try again. If this is a new install, you can start a new, empty library.</translation>
    </message>
    <message id="app.storageError.unexpected">
        <source>Something went wrong while preparing your library. Nothing has been deleted. Try again. If this keeps happening, restart the device.</source>
        <translation>Something went wrong while preparing your library. Nothing has been deleted. Try again. If this keeps happening, restart the device.</translation>
    </message>
    <message id="app.storageError.startNewTitle">
        <source>Start a new, empty library?</source>
        <translation>Start a new, empty library?</translation>
    </message>
    <message id="app.storageError.startNewMessage">
        <source>Any earlier sources, history and playlists won't appear unless the missing database is restored. No files are deleted.</source>
        <translation>Any earlier sources, history and playlists won't appear unless the missing database is restored. No files are deleted.</translation>
    </message>
    <message id="app.storageError.startNewConfirm">
        <source>Start New Library</source>
        <translation>Start New Library</translation>
    </message>
    <message id="app.storageError.title">
        <source>Can't open your library</source>
        <translation>Can't open your library</translation>
    </message>
    <message id="app.storageError.stillFailing">
        <source>Tried again, but it still can't be opened.</source>
        <translation>Tried again, but it still can't be opened.</translation>
    </message>
    <message id="app.storageError.errorCode">
        <source>Error code: %1</source>
        <translation>Error code: %1</translation>
    </message>
    <message id="app.storageError.startNew">
        <source>Start a New Library</source>
        <translation>Start a New Library</translation>
    </message>
    <message id="common.error">
        <source>Error</source>
        <translation>Error</translation>
    </message>
    <message id="common.retry">
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message id="common.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="common.close">
        <source>Close</source>
        <translation>Close</translation>
    </message>
    <message id="common.search">
        <source>Search</source>
        <translation>Search</translation>
    </message>
    <message id="common.refresh">
        <source>Refresh</source>
        <translation>Refresh</translation>
    </message>
    <message id="common.ok">
        <source>OK</source>
        <translation>OK</translation>
    </message>
    <message id="common.loading">
        <source>Loading...</source>
        <translation>Loading...</translation>
    </message>
    <message id="common.backToTop">
        <source>Back to top</source>
        <translation>Back to top</translation>
    </message>
    <message id="common.copy">
        <source>Copy</source>
        <translation>Copy</translation>
    </message>
    <message id="common.move">
        <source>Move</source>
        <translation>Move</translation>
    </message>
    <message id="common.delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="common.play">
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message id="common.select">
        <source>Select</source>
        <translation>Select</translation>
    </message>
    <message id="common.resumePlayback">
        <source>Resume playback</source>
        <translation>Resume playback</translation>
    </message>
    <message id="common.gridView">
        <source>Grid view</source>
        <translation>Grid view</translation>
    </message>
    <message id="common.listView">
        <source>List view</source>
        <translation>List view</translation>
    </message>
    <message id="common.more">
        <source>More</source>
        <translation>More</translation>
    </message>
    <message id="common.confirm">
        <source>Confirm</source>
        <translation>Confirm</translation>
    </message>
    <message id="common.refreshFailed">
        <source>Refresh failed: %1</source>
        <translation>Refresh failed: %1</translation>
    </message>
    <message id="common.disabled">
        <source>Disabled</source>
        <translation>Disabled</translation>
    </message>
    <message id="common.enabled">
        <source>Enabled</source>
        <translation>Enabled</translation>
    </message>
    <message id="common.create">
        <source>Create</source>
        <translation>Create</translation>
    </message>
    <message id="common.folder">
        <source>Folder</source>
        <translation>Folder</translation>
    </message>
    <message id="common.lastPlayed">
        <source>Last played</source>
        <translation>Last played</translation>
    </message>
    <message id="common.undo">
        <source>Undo</source>
        <translation>Undo</translation>
    </message>
    <message id="common.rename">
        <source>Rename</source>
        <translation>Rename</translation>
    </message>
    <message id="common.clear">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="common.save">
        <source>Save</source>
        <translation>Save</translation>
    </message>
    <message id="common.done">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="common.edit">
        <source>Edit</source>
        <translation>Edit</translation>
    </message>
    <message id="common.nothingToRefresh">
        <source>Nothing cached to refresh</source>
        <translation>Nothing cached to refresh</translation>
    </message>
    <message id="common.success">
        <source>Success</source>
        <translation>Success</translation>
    </message>
    <message id="media.seasonEpisode">
        <source>S%1E%2</source>
        <translation>S%1E%2</translation>
    </message>
    <message id="media.episode">
        <source>E%1</source>
        <translation>E%1</translation>
    </message>
    <message id="browser.root">
        <source>Root</source>
        <translation>Root</translation>
    </message>
    <message id="browser.errorLoadingContent">
        <source>Error loading content</source>
        <translation>Error loading content</translation>
    </message>
    <message id="browser.goBack">
        <source>Go back</source>
        <translation>Go back</translation>
    </message>
    <message id="browser.age.today">
        <source>Today</source>
        <translation>Today</translation>
    </message>
    <message id="browser.age.yesterday">
        <source>Yesterday</source>
        <translation>Yesterday</translation>
    </message>
    <message id="browser.age.daysAgo" numerus="yes">
        <source>%n days ago</source>
        <translation>
            <numerusform>%n day ago</numerusform>
            <numerusform>%n days ago</numerusform>
        </translation>
    </message>
    <message id="browser.age.weeksAgo" numerus="yes">
        <source>%n weeks ago</source>
        <translation>
            <numerusform>%n week ago</numerusform>
            <numerusform>%n weeks ago</numerusform>
        </translation>
    </message>
    <message id="browser.age.monthsAgo" numerus="yes">
        <source>%n months ago</source>
        <translation>
            <numerusform>%n month ago</numerusform>
            <numerusform>%n months ago</numerusform>
        </translation>
    </message>
    <message id="browser.age.yearsAgo" numerus="yes">
        <source>%n years ago</source>
        <translation>
            <numerusform>%n year ago</numerusform>
            <numerusform>%n years ago</numerusform>
        </translation>
    </message>
    <message id="router.notFound">
        <source>Page not found: %1</source>
        <translation>Page not found: %1</translation>
    </message>
    <message id="router.goHome">
        <source>Go Home</source>
        <translation>Go Home</translation>
    </message>
    <message id="browser.folderEmpty">
        <source>This folder is empty</source>
        <translation>This folder is empty</translation>
    </message>
    <message id="browser.failedGetSource">
        <source>Failed to get source information</source>
        <translation>Failed to get source information</translation>
    </message>
    <message id="browser.failedReadSource">
        <source>Failed to read source configuration</source>
        <translation>Failed to read source configuration</translation>
    </message>
    <message id="browser.smbOnly">
        <source>This feature is only available for SMB sources</source>
        <translation>This feature is only available for SMB sources</translation>
    </message>
    <message id="browser.navigateToFolderFirst">
        <source>Please navigate to a folder before saving as source</source>
        <translation>Please navigate to a folder before saving as source</translation>
    </message>
    <message id="browser.backHome">
        <source>Back to home</source>
        <translation>Back to home</translation>
    </message>
    <message id="browser.sort">
        <source>Sort</source>
        <translation>Sort</translation>
    </message>
    <message id="browser.moreOptions">
        <source>More options</source>
        <translation>More options</translation>
    </message>
    <message id="browser.hideHiddenFiles">
        <source>Hide hidden files</source>
        <translation>Hide hidden files</translation>
    </message>
    <message id="browser.showHiddenFiles">
        <source>Show hidden files</source>
        <translation>Show hidden files</translation>
    </message>
    <message id="browser.mediaFilesOnly">
        <source>Media files only</source>
        <translation>Media files only</translation>
    </message>
    <message id="browser.showAllFiles">
        <source>Show all files</source>
        <translation>Show all files</translation>
    </message>
    <message id="browser.saveAsSource">
        <source>Save as Source</source>
        <translation>Save as Source</translation>
    </message>
    <message id="browser.nameAsc">
        <source>Name (A-Z)</source>
        <translation>Name (A-Z)</translation>
    </message>
    <message id="browser.nameDesc">
        <source>Name (Z-A)</source>
        <translation>Name (Z-A)</translation>
    </message>
    <message id="browser.dateNewest">
        <source>Date (Newest)</source>
        <translation>Date (Newest)</translation>
    </message>
    <message id="browser.dateOldest">
        <source>Date (Oldest)</source>
        <translation>Date (Oldest)</translation>
    </message>
    <message id="browser.sizeLargest">
        <source>Size (Largest)</source>
        <translation>Size (Largest)</translation>
    </message>
    <message id="browser.sizeSmallest">
        <source>Size (Smallest)</source>
        <translation>Size (Smallest)</translation>
    </message>
    <message id="viewer.noImages">
        <source>No images to show</source>
        <translation>No images to show</translation>
    </message>
    <message id="viewer.failedDelete">
        <source>Failed to delete: %1</source>
        <translation>Failed to delete: %1</translation>
    </message>
    <message id="viewer.deleteTitle">
        <source>Delete this file?</source>
        <translation>Delete this file?</translation>
    </message>
    <message id="viewer.deleteMessage">
        <source>"%1" will be permanently deleted.</source>
        <translation>"%1" will be permanently deleted.</translation>
    </message>
    <message id="viewer.failedLoad">
        <source>Failed to load</source>
        <translation>Failed to load</translation>
    </message>
    <message id="viewer.loading">
        <source>Loading…</source>
        <translation>Loading…</translation>
    </message>
    <message id="viewer.previewUnsupported">
        <source>Preview isn't supported for this source on this platform</source>
        <translation>Preview isn't supported for this source on this platform</translation>
    </message>
    <message id="viewer.fileTooLarge">
        <source>File too large to preview</source>
        <translation>File too large to preview</translation>
    </message>
    <message id="viewer.pdfFailed">
        <source>Couldn't open this PDF</source>
        <translation>Couldn't open this PDF</translation>
    </message>
    <message id="fileOperations.failedCount">
        <source>Failed to %1 items</source>
        <translation>Failed to %1 items</translation>
    </message>
    <message id="fileOperations.busy">
        <source>Wait for the current file operation to finish</source>
        <translation>Wait for the current file operation to finish</translation>
    </message>
    <message id="fileOperations.itemsCopied">
        <source>%1 items copied</source>
        <translation>%1 items copied</translation>
    </message>
    <message id="fileOperations.itemsMoved">
        <source>%1 items moved</source>
        <translation>%1 items moved</translation>
    </message>
    <message id="fileOperations.itemsDeleted">
        <source>%1 items deleted</source>
        <translation>%1 items deleted</translation>
    </message>
    <message id="fileOperations.deleteManyTitle">
        <source>Delete %1 items?</source>
        <translation>Delete %1 items?</translation>
    </message>
    <message id="fileOperations.deleteListMessage">
        <source>This action cannot be undone. The following items will be permanently deleted:</source>
        <translation>This action cannot be undone. The following items will be permanently deleted:</translation>
    </message>
    <message id="fileOperations.andMore">
        <source>... and %1 more</source>
        <translation>... and %1 more</translation>
    </message>
    <message id="fileOperations.cannotUndo">
        <source>This action cannot be undone.</source>
        <translation>This action cannot be undone.</translation>
    </message>
    <message id="fileOperations.deleteFolderMessage">
        <source>This folder may not be empty. All of its contents will be permanently deleted. This action cannot be undone.</source>
        <translation>This folder may not be empty. All of its contents will be permanently deleted. This action cannot be undone.</translation>
    </message>
    <message id="fileOperations.deleteFolderCountMessage">
        <source>This folder contains %1 items. They will all be permanently deleted. This action cannot be undone.</source>
        <translation>This folder contains %1 items. They will all be permanently deleted. This action cannot be undone.</translation>
    </message>
    <message id="fileOperations.deleteOneTitle">
        <source>Delete "%1"?</source>
        <translation>Delete "%1"?</translation>
    </message>
    <message id="fileOperations.moveTo">
        <source>Move to</source>
        <translation>Move to</translation>
    </message>
    <message id="fileOperations.copyTo">
        <source>Copy to</source>
        <translation>Copy to</translation>
    </message>
    <message id="fileOperations.currentLocation">
        <source>Current location</source>
        <translation>Current location</translation>
    </message>
    <message id="fileOperations.openFolderFailed">
        <source>Couldn't open this folder</source>
        <translation>Couldn't open this folder</translation>
    </message>
    <message id="fileOperations.newFolder">
        <source>New Folder</source>
        <translation>New Folder</translation>
    </message>
    <message id="fileOperations.cannotCreateFolders">
        <source>This source can't create folders</source>
        <translation>This source can't create folders</translation>
    </message>
    <message id="fileOperations.createdFolder">
        <source>Created folder: %1</source>
        <translation>Created folder: %1</translation>
    </message>
    <message id="fileOperations.createFolderFailed">
        <source>Couldn't create the folder</source>
        <translation>Couldn't create the folder</translation>
    </message>
    <message id="fileOperations.folderName">
        <source>Folder name</source>
        <translation>Folder name</translation>
    </message>
    <message id="fileOperations.progressItem">
        <source>Item %1 of %2</source>
        <translation>Item %1 of %2</translation>
    </message>
    <message id="fileOperations.copying">
        <source>Copying…</source>
        <translation>Copying…</translation>
    </message>
    <message id="fileOperations.moving">
        <source>Moving…</source>
        <translation>Moving…</translation>
    </message>
    <message id="fileOperations.deleting">
        <source>Deleting…</source>
        <translation>Deleting…</translation>
    </message>
    <message id="fileOperations.renaming">
        <source>Renaming…</source>
        <translation>Renaming…</translation>
    </message>
    <message id="fileOperations.creatingFolder">
        <source>Creating folder…</source>
        <translation>Creating folder…</translation>
    </message>
    <message id="fileOperations.pickerCopyHere" numerus="yes">
        <source>Copy %n items here</source>
        <translation>
            <numerusform>Copy %n item here</numerusform>
            <numerusform>Copy %n items here</numerusform>
        </translation>
    </message>
    <message id="fileOperations.pickerMoveHere" numerus="yes">
        <source>Move %n items here</source>
        <translation>
            <numerusform>Move %n item here</numerusform>
            <numerusform>Move %n items here</numerusform>
        </translation>
    </message>
    <message id="playlist.emptyTitle">
        <source>Playlist is empty</source>
        <translation>Playlist is empty</translation>
    </message>
    <message id="playlist.emptySubtitle">
        <source>Add items from the browser</source>
        <translation>Add items from the browser</translation>
    </message>
    <message id="playlist.title">
        <source>Playlists</source>
        <translation>Playlists</translation>
    </message>
    <message id="playlist.playlistNotFound">
        <source>Playlist not found</source>
        <translation>Playlist not found</translation>
    </message>
    <message id="playlist.addTo">
        <source>Add to playlist</source>
        <translation>Add to playlist</translation>
    </message>
    <message id="playlist.created">
        <source>Playlist "%1" created</source>
        <translation>Playlist "%1" created</translation>
    </message>
    <message id="playlist.create">
        <source>Create Playlist</source>
        <translation>Create Playlist</translation>
    </message>
    <message id="playlist.nameLabel">
        <source>Playlist Name</source>
        <translation>Playlist Name</translation>
    </message>
    <message id="playlist.nameHint">
        <source>Enter playlist name</source>
        <translation>Enter playlist name</translation>
    </message>
    <message id="playlist.delete">
        <source>Delete Playlist</source>
        <translation>Delete Playlist</translation>
    </message>
    <message id="playlist.deleteConfirm">
        <source>Are you sure you want to delete "%1"?</source>
        <translation>Are you sure you want to delete "%1"?</translation>
    </message>
    <message id="playlist.deleted">
        <source>%1 deleted</source>
        <translation>%1 deleted</translation>
    </message>
    <message id="playlist.rename">
        <source>Rename Playlist</source>
        <translation>Rename Playlist</translation>
    </message>
    <message id="playlist.noPlaylists">
        <source>No playlists yet</source>
        <translation>No playlists yet</translation>
    </message>
    <message id="playlist.createFirst">
        <source>Create your first playlist</source>
        <translation>Create your first playlist</translation>
    </message>
    <message id="playlist.items">
        <source>%1 items</source>
        <translation>%1 items</translation>
    </message>
    <message id="playlist.removeFrom">
        <source>Remove from playlist</source>
        <translation>Remove from playlist</translation>
    </message>
    <message id="favorites.added">
        <source>Added "%1" to favorites</source>
        <translation>Added "%1" to favorites</translation>
    </message>
    <message id="favorites.removed">
        <source>Removed "%1" from favorites</source>
        <translation>Removed "%1" from favorites</translation>
    </message>
    <message id="favorites.title">
        <source>Favorites</source>
        <translation>Favorites</translation>
    </message>
    <message id="favorites.emptySubtitle">
        <source>Like items while browsing to add them here</source>
        <translation>Like items while browsing to add them here</translation>
    </message>
    <message id="favorites.emptyTitle">
        <source>No favorites yet</source>
        <translation>No favorites yet</translation>
    </message>
    <message id="favorites.serverFavorites">
        <source>Server favorites</source>
        <translation>Server favorites</translation>
    </message>
    <message id="favorites.localFavorites">
        <source>Local favorites</source>
        <translation>Local favorites</translation>
    </message>
    <message id="favorites.liked">
        <source>Liked</source>
        <translation>Liked</translation>
    </message>
    <message id="favorites.serverFavoritesSubtitle">
        <source>View favorites synced with this server</source>
        <translation>View favorites synced with this server</translation>
    </message>
    <message id="history.emptySubtitle">
        <source>Videos you watch will appear here</source>
        <translation>Videos you watch will appear here</translation>
    </message>
    <message id="history.emptyTitle">
        <source>No playback history</source>
        <translation>No playback history</translation>
    </message>
    <message id="history.watched">
        <source>Watched</source>
        <translation>Watched</translation>
    </message>
    <message id="history.title">
        <source>History</source>
        <translation>History</translation>
    </message>
    <message id="history.clearAll">
        <source>Clear all history</source>
        <translation>Clear all history</translation>
    </message>
    <message id="history.clearAllTitle">
        <source>Clear all history?</source>
        <translation>Clear all history?</translation>
    </message>
    <message id="history.clearAllMessage">
        <source>This action cannot be undone.</source>
        <translation>This action cannot be undone.</translation>
    </message>
    <message id="home.mediaLibrary">
        <source>Media Library</source>
        <translation>Media Library</translation>
    </message>
    <message id="watchNext.continueBadge">
        <source>CONTINUE</source>
        <translation>CONTINUE</translation>
    </message>
    <message id="watchNext.nextUpBadge">
        <source>NEXT UP</source>
        <translation>NEXT UP</translation>
    </message>
    <message id="watchNext.earlierBadge">
        <source>PICKED UP EARLIER</source>
        <translation>PICKED UP EARLIER</translation>
    </message>
    <message id="watchNext.positionUnknown">
        <source>Couldn't work out where you left off</source>
        <translation>Couldn't work out where you left off</translation>
    </message>
    <message id="watchNext.play">
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message id="watchNext.watchAgain">
        <source>Watch again · %1</source>
        <translation>Watch again · %1</translation>
    </message>
    <message id="watchNext.continueWith">
        <source>Continue · %1</source>
        <translation>Continue · %1</translation>
    </message>
    <message id="watchNext.playWith">
        <source>Play · %1</source>
        <translation>Play · %1</translation>
    </message>
    <message id="watchNext.playFromStart">
        <source>Play from the beginning</source>
        <translation>Play from the beginning</translation>
    </message>
    <message id="watchNext.cleared">
        <source>Cleared</source>
        <translation>Cleared</translation>
    </message>
    <message id="watchNext.serverKeepsPosition">
        <source>The server still has that position</source>
        <translation>The server still has that position</translation>
    </message>
    <message id="watchNext.caughtUp">
        <source>You're all caught up</source>
        <translation>You're all caught up</translation>
    </message>
    <message id="watchNext.removed">
        <source>Removed from Continue Watching</source>
        <translation>Removed from Continue Watching</translation>
    </message>
    <message id="watchNext.clear">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="watchNext.staleNoteOne">
        <source>1 earlier episode is still unfinished.</source>
        <translation>1 earlier episode is still unfinished.</translation>
    </message>
    <message id="watchNext.staleNoteMany">
        <source>%1 earlier episodes are still unfinished.</source>
        <translation>%1 earlier episodes are still unfinished.</translation>
    </message>
    <message id="watchNext.timeLeft">
        <source>%1 left</source>
        <translation>%1 left</translation>
    </message>
    <message id="watchNext.actions.removeHint">
        <source>Removes it from this row. Your watched marks are kept.</source>
        <translation>Removes it from this row. Your watched marks are kept.</translation>
    </message>
    <message id="watchNext.actions.goToSeries">
        <source>Go to series</source>
        <translation>Go to series</translation>
    </message>
    <message id="watchNext.actions.remove">
        <source>Remove from Continue Watching</source>
        <translation>Remove from Continue Watching</translation>
    </message>
    <message id="watchNext.actions.clearPosition">
        <source>Clear resume position</source>
        <translation>Clear resume position</translation>
    </message>
    <message id="watchNext.actions.markPrevious">
        <source>Mark all previous as watched</source>
        <translation>Mark all previous as watched</translation>
    </message>
    <message id="watchNext.actions.markUnwatched">
        <source>Mark as unwatched</source>
        <translation>Mark as unwatched</translation>
    </message>
    <message id="watchNext.actions.markWatched">
        <source>Mark as watched</source>
        <translation>Mark as watched</translation>
    </message>
    <message id="watchNext.actions.playFromStart">
        <source>Play from the beginning</source>
        <translation>Play from the beginning</translation>
    </message>
    <message id="watchNext.actions.play">
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message id="watchNext.markPrevious.nothingToMark">
        <source>Nothing earlier to mark</source>
        <translation>Nothing earlier to mark</translation>
    </message>
    <message id="watchNext.markPrevious.message">
        <source>Everything before %1 will be marked watched on the server.</source>
        <translation>Everything before %1 will be marked watched on the server.</translation>
    </message>
    <message id="watchNext.markPrevious.confirm">
        <source>Mark as watched</source>
        <translation>Mark as watched</translation>
    </message>
    <message id="watchNext.markPrevious.partial">
        <source>Marked %1 of %2 — the server rejected the rest</source>
        <translation>Marked %1 of %2 — the server rejected the rest</translation>
    </message>
    <message id="watchNext.markPrevious.title" numerus="yes">
        <source>Mark %n episodes as watched?</source>
        <translation>
            <numerusform>Mark %n episode as watched?</numerusform>
            <numerusform>Mark %n episodes as watched?</numerusform>
        </translation>
    </message>
    <message id="watchNext.markPrevious.done" numerus="yes">
        <source>Marked %n episodes as watched</source>
        <translation>
            <numerusform>Marked %n episode as watched</numerusform>
            <numerusform>Marked %n episodes as watched</numerusform>
        </translation>
    </message>
    <message id="errors.somethingWentWrong">
        <source>Something went wrong</source>
        <translation>Something went wrong</translation>
    </message>
    <message id="errors.errorOccurred">
        <source>An error occurred</source>
        <translation>An error occurred</translation>
    </message>
    <message id="time.justNow">
        <source>Just now</source>
        <translation>Just now</translation>
    </message>
    <message id="time.minutesAgo">
        <source>%1m ago</source>
        <translation>%1m ago</translation>
    </message>
    <message id="time.hoursAgo">
        <source>%1h ago</source>
        <translation>%1h ago</translation>
    </message>
    <message id="time.daysAgo">
        <source>%1d ago</source>
        <translation>%1d ago</translation>
    </message>
    <message id="tag.addTags">
        <source>Add Tags</source>
        <translation>Add Tags</translation>
    </message>
    <message id="tag.create">
        <source>Create</source>
        <translation>Create</translation>
    </message>
    <message id="tag.searchOrCreate">
        <source>Search or create tag</source>
        <translation>Search or create tag</translation>
    </message>
    <message id="tag.createNamed">
        <source>Create "%1"</source>
        <translation>Create "%1"</translation>
    </message>
    <message id="tag.createNew">
        <source>Create New Tag</source>
        <translation>Create New Tag</translation>
    </message>
    <message id="tag.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="tag.color">
        <source>Color</source>
        <translation>Color</translation>
    </message>
    <message id="tag.preview">
        <source>Preview</source>
        <translation>Preview</translation>
    </message>
    <message id="tag.exampleName">
        <source>Example</source>
        <translation>Example</translation>
    </message>
    <message id="tag.title">
        <source>Tags</source>
        <translation>Tags</translation>
    </message>
    <message id="tag.manageTags">
        <source>Manage Tags</source>
        <translation>Manage Tags</translation>
    </message>
    <message id="tag.searchTags">
        <source>Search tags...</source>
        <translation>Search tags...</translation>
    </message>
    <message id="tag.matchAll">
        <source>Match all</source>
        <translation>Match all</translation>
    </message>
    <message id="tag.clearFilter">
        <source>Clear filter</source>
        <translation>Clear filter</translation>
    </message>
    <message id="tag.matchAny">
        <source>Match any</source>
        <translation>Match any</translation>
    </message>
    <message id="tag.tagUpdated">
        <source>Tag updated</source>
        <translation>Tag updated</translation>
    </message>
    <message id="tag.filterMode">
        <source>Filter Mode</source>
        <translation>Filter Mode</translation>
    </message>
    <message id="tag.noMatchingVideosHint">
        <source>Try selecting fewer tags or different filter combinations</source>
        <translation>Try selecting fewer tags or different filter combinations</translation>
    </message>
    <message id="tag.tagDeleted">
        <source>Tag deleted</source>
        <translation>Tag deleted</translation>
    </message>
    <message id="tag.browseLibrary">
        <source>Browse Library</source>
        <translation>Browse Library</translation>
    </message>
    <message id="tag.noTaggedVideosHint">
        <source>Browse your library and add tags to videos to organize your collection</source>
        <translation>Browse your library and add tags to videos to organize your collection</translation>
    </message>
    <message id="tag.edit">
        <source>Edit Tag</source>
        <translation>Edit Tag</translation>
    </message>
    <message id="tag.noTags">
        <source>No tags yet</source>
        <translation>No tags yet</translation>
    </message>
    <message id="tag.taggedVideos">
        <source>Tagged Videos</source>
        <translation>Tagged Videos</translation>
    </message>
    <message id="tag.delete">
        <source>Delete Tag</source>
        <translation>Delete Tag</translation>
    </message>
    <message id="tag.noMatchingVideos">
        <source>No videos match your filters</source>
        <translation>No videos match your filters</translation>
    </message>
    <message id="tag.clearAll">
        <source>Clear all</source>
        <translation>Clear all</translation>
    </message>
    <message id="tag.noTaggedVideos">
        <source>No tagged videos yet</source>
        <translation>No tagged videos yet</translation>
    </message>
    <message id="tag.createFirst">
        <source>Create your first tag</source>
        <translation>Create your first tag</translation>
    </message>
    <message id="tag.showingVideos" numerus="yes">
        <source>Showing %n videos</source>
        <translation>
            <numerusform>Showing %n video</numerusform>
            <numerusform>Showing %n videos</numerusform>
        </translation>
    </message>
    <message id="tag.deleteConfirm">
        <source>Are you sure you want to delete tag "%1"? This will remove it from all videos.</source>
        <translation>Are you sure you want to delete tag "%1"? This will remove it from all videos.</translation>
    </message>
    <message id="tag.selectedCount" numerus="yes">
        <source>%n tags selected</source>
        <translation>
            <numerusform>%n tag selected</numerusform>
            <numerusform>%n tags selected</numerusform>
        </translation>
    </message>
    <message id="download.download">
        <source>Download</source>
        <translation>Download</translation>
    </message>
    <message id="download.downloadStarted">
        <source>Download started</source>
        <translation>Download started</translation>
    </message>
    <message id="download.title">
        <source>Downloads</source>
        <translation>Downloads</translation>
    </message>
    <message id="download.folders">
        <source>Folders</source>
        <translation>Folders</translation>
    </message>
    <message id="download.pauseAll">
        <source>Pause All</source>
        <translation>Pause All</translation>
    </message>
    <message id="download.resumeAll">
        <source>Resume All</source>
        <translation>Resume All</translation>
    </message>
    <message id="download.playAll">
        <source>Play All</source>
        <translation>Play All</translation>
    </message>
    <message id="download.clearAll">
        <source>Clear All Downloads</source>
        <translation>Clear All Downloads</translation>
    </message>
    <message id="download.deleteFolderConfirm">
        <source>Delete all %1 downloads in this folder? This action cannot be undone.</source>
        <translation>Delete all %1 downloads in this folder? This action cannot be undone.</translation>
    </message>
    <message id="download.clearAllTitle">
        <source>Clear All Downloads?</source>
        <translation>Clear All Downloads?</translation>
    </message>
    <message id="download.clearCompletedMessage">
        <source>This will remove all completed downloads and their local files.</source>
        <translation>This will remove all completed downloads and their local files.</translation>
    </message>
    <message id="download.clearCompleted">
        <source>Clear Completed</source>
        <translation>Clear Completed</translation>
    </message>
    <message id="download.clearAllMessage">
        <source>This will delete all downloaded files and cancel active downloads.</source>
        <translation>This will delete all downloaded files and cancel active downloads.</translation>
    </message>
    <message id="download.downloadCount">
        <source>Download %1 items</source>
        <translation>Download %1 items</translation>
    </message>
    <message id="download.selectItems">
        <source>Select items to download</source>
        <translation>Select items to download</translation>
    </message>
    <message id="download.selectAll">
        <source>Select All</source>
        <translation>Select All</translation>
    </message>
    <message id="download.fromCurrent">
        <source>From Current</source>
        <translation>From Current</translation>
    </message>
    <message id="download.selected">
        <source>%1 selected</source>
        <translation>%1 selected</translation>
    </message>
    <message id="download.batchDownload">
        <source>Batch Download</source>
        <translation>Batch Download</translation>
    </message>
    <message id="download.items">
        <source>%1 items</source>
        <translation>%1 items</translation>
    </message>
    <message id="download.deleteAll">
        <source>Delete All</source>
        <translation>Delete All</translation>
    </message>
    <message id="download.emptyTitle">
        <source>No downloads</source>
        <translation>No downloads</translation>
    </message>
    <message id="download.emptySubtitle">
        <source>Completed downloads will appear here</source>
        <translation>Completed downloads will appear here</translation>
    </message>
    <message id="download.deleteMessage">
        <source>This will delete the local file.</source>
        <translation>This will delete the local file.</translation>
    </message>
    <message id="download.delete">
        <source>Delete</source>
        <translation>Delete</translation>
    </message>
    <message id="download.deleteConfirm">
        <source>Delete Download?</source>
        <translation>Delete Download?</translation>
    </message>
    <message id="download.emptyActiveSubtitle">
        <source>Download videos to watch offline</source>
        <translation>Download videos to watch offline</translation>
    </message>
    <message id="download.storageUsed">
        <source>Storage Used</source>
        <translation>Storage Used</translation>
    </message>
    <message id="download.episodes">
        <source>Episodes</source>
        <translation>Episodes</translation>
    </message>
    <message id="download.errors.noDownloadLink">
        <source>Couldn't get a download link from the source.</source>
        <translation>Couldn't get a download link from the source.</translation>
    </message>
    <message id="download.errors.saveFailed">
        <source>The file was downloaded but couldn't be saved.</source>
        <translation>The file was downloaded but couldn't be saved.</translation>
    </message>
    <message id="download.errors.connectionEnded">
        <source>The connection ended before the whole file arrived. Retrying resumes from there.</source>
        <translation>The connection ended before the whole file arrived. Retrying resumes from there.</translation>
    </message>
    <message id="download.errors.resumeRejected">
        <source>The server didn't resume from where the download stopped. Try again.</source>
        <translation>The server didn't resume from where the download stopped. Try again.</translation>
    </message>
    <message id="tvKeyboard.hint">
        <source>Press OK on a key to type</source>
        <translation>Press OK on a key to type</translation>
    </message>
    <message id="tvKeyboard.clear">
        <source>Clear</source>
        <translation>Clear</translation>
    </message>
    <message id="tvKeyboard.show">
        <source>Show</source>
        <translation>Show</translation>
    </message>
    <message id="tvKeyboard.hide">
        <source>Hide</source>
        <translation>Hide</translation>
    </message>
    <message id="tvKeyboard.systemIme">
        <source>System IME</source>
        <translation>System IME</translation>
    </message>
    <message id="tvKeyboard.done">
        <source>Done</source>
        <translation>Done</translation>
    </message>
    <message id="diagnostics.tls.unverifiedNoSystemCerts">
        <source>Not verified (player couldn't read system certificates)</source>
        <translation>Not verified (player couldn't read system certificates)</translation>
    </message>
    <message id="diagnostics.tls.unverifiedCertsUnavailable">
        <source>Not verified (system certificates unavailable)</source>
        <translation>Not verified (system certificates unavailable)</translation>
    </message>
    <message id="diagnostics.tls.notApplicable">
        <source>Not applicable</source>
        <translation>Not applicable</translation>
    </message>
    <message id="diagnostics.tls.unencryptedHttp">
        <source>Not encrypted (http)</source>
        <translation>Not encrypted (http)</translation>
    </message>
    <message id="diagnostics.tls.unverifiedPlatformPending">
        <source>Not verified (not yet supported on this platform)</source>
        <translation>Not verified (not yet supported on this platform)</translation>
    </message>
    <message id="diagnostics.tls.unverifiedUserOptOut">
        <source>Not verified (turned off in source settings)</source>
        <translation>Not verified (turned off in source settings)</translation>
    </message>
    <message id="diagnostics.tls.unverifiedPolicy">
        <source>Not verified (this source type)</source>
        <translation>Not verified (this source type)</translation>
    </message>
    <message id="diagnostics.tls.verified">
        <source>Certificate verified</source>
        <translation>Certificate verified</translation>
    </message>
    <message id="diagnostics.tls.verifiedSystemStore">
        <source>Certificate verified (system trust store)</source>
        <translation>Certificate verified (system trust store)</translation>
    </message>
    <message id="sources.added">
        <source>Source "%1" added successfully</source>
        <translation>Source "%1" added successfully</translation>
    </message>
    <message id="sources.addFailed">
        <source>Failed to add source. Please try again.</source>
        <translation>Failed to add source. Please try again.</translation>
    </message>
    <message id="sources.addSource">
        <source>Add Source</source>
        <translation>Add Source</translation>
    </message>
    <message id="sources.scanning">
        <source>Scanning %1%</source>
        <translation>Scanning %1%</translation>
    </message>
    <message id="sources.discoveredServers">
        <source>Discovered Servers</source>
        <translation>Discovered Servers</translation>
    </message>
    <message id="sources.addManually">
        <source>Add Manually</source>
        <translation>Add Manually</translation>
    </message>
    <message id="sources.rescanNetwork">
        <source>Rescan network</source>
        <translation>Rescan network</translation>
    </message>
    <message id="sources.editSource">
        <source>Edit Source</source>
        <translation>Edit Source</translation>
    </message>
    <message id="sources.configure">
        <source>Configure %1</source>
        <translation>Configure %1</translation>
    </message>
    <message id="sources.deleted">
        <source>%1 deleted</source>
        <translation>%1 deleted</translation>
    </message>
    <message id="sources.scanningNetwork">
        <source>Scanning Network...</source>
        <translation>Scanning Network...</translation>
    </message>
    <message id="sources.noServersFound">
        <source>No Servers Found</source>
        <translation>No Servers Found</translation>
    </message>
    <message id="sources.scanProgress">
        <source>Looking for media servers (%1%)</source>
        <translation>Looking for media servers (%1%)</translation>
    </message>
    <message id="sources.addManuallyHint">
        <source>Try adding a source manually below</source>
        <translation>Try adding a source manually below</translation>
    </message>
    <message id="sources.searched">
        <source>Searched %1</source>
        <translation>Searched %1</translation>
    </message>
    <message id="sources.localNetworkHint">
        <source>If your NAS is switched on, this app may still be waiting for permission to reach the local network.</source>
        <translation>If your NAS is switched on, this app may still be waiting for permission to reach the local network.</translation>
    </message>
    <message id="sources.openLocalNetworkSettings">
        <source>Open Local Network settings</source>
        <translation>Open Local Network settings</translation>
    </message>
    <message id="sources.localNetworkSettingsPath">
        <source>System Settings › Privacy &amp; Security › Local Network</source>
        <translation>System Settings › Privacy &amp; Security › Local Network</translation>
    </message>
    <message id="sources.form.updated">
        <source>Source updated successfully</source>
        <translation>Source updated successfully</translation>
    </message>
    <message id="sources.form.connectionFailed">
        <source>Connection failed: %1</source>
        <translation>Connection failed: %1</translation>
    </message>
    <message id="sources.form.noPublicUsers">
        <source>Connected! No public users found. Enter credentials manually.</source>
        <translation>Connected! No public users found. Enter credentials manually.</translation>
    </message>
    <message id="sources.form.server">
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message id="sources.form.host">
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message id="sources.form.hostHint">
        <source>e.g. 192.168.1.100 or https://media.example.com/jellyfin</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>e.g. 192.168.1.100 or https://media.example.com/jellyfin</translation>
    </message>
    <message id="sources.form.port">
        <source>Port</source>
        <translation>Port</translation>
    </message>
    <message id="sources.form.authentication">
        <source>Authentication</source>
        <translation>Authentication</translation>
    </message>
    <message id="sources.form.test">
        <source>Test</source>
        <translation>Test</translation>
    </message>
    <message id="sources.form.authenticationFailed">
        <source>Authentication failed: %1</source>
        <translation>Authentication failed: %1</translation>
    </message>
    <message id="sources.form.usernameRequired">
        <source>Please enter username</source>
        <translation>Please enter username</translation>
    </message>
    <message id="sources.form.portFromAddress">
        <source>Set by the address above</source>
        <translation>Set by the address above</translation>
    </message>
    <message id="sources.form.defaultPort">
        <source>Default: %1</source>
        <translation>Default: %1</translation>
    </message>
    <message id="sources.form.directory">
        <source>Directory</source>
        <translation>Directory</translation>
    </message>
    <message id="sources.form.directoryPath">
        <source>Directory Path</source>
        <translation>Directory Path</translation>
    </message>
    <message id="sources.form.browse">
        <source>Browse</source>
        <translation>Browse</translation>
    </message>
    <message id="sources.form.directoryHint">
        <source>e.g., /storage/emulated/0/Movies</source>
        <translation>e.g., /storage/emulated/0/Movies</translation>
    </message>
    <message id="sources.form.name">
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message id="sources.form.nameDefault">
        <source>Default: server name</source>
        <translation>Default: server name</translation>
    </message>
    <message id="sources.form.noFolderPicked">
        <source>No folder picked? This TV may have no folder picker</source>
        <translation>No folder picked? This TV may have no folder picker</translation>
    </message>
    <message id="sources.form.pickerFailed">
        <source>Couldn't open the folder picker</source>
        <translation>Couldn't open the folder picker</translation>
    </message>
    <message id="sources.form.pickedFolderUnusable">
        <source>Kestro can't open the chosen folder by its path</source>
        <translation>Kestro can't open the chosen folder by its path</translation>
    </message>
    <message id="sources.form.noPicker">
        <source>This device has no folder picker</source>
        <translation>This device has no folder picker</translation>
    </message>
    <message id="sources.form.directoryMissing">
        <source>Directory does not exist</source>
        <translation>Directory does not exist</translation>
    </message>
    <message id="sources.form.selectDirectory">
        <source>Select a directory</source>
        <translation>Select a directory</translation>
    </message>
    <message id="sources.form.displayName">
        <source>Display Name (optional)</source>
        <translation>Display Name (optional)</translation>
    </message>
    <message id="sources.form.iptvNameHint">
        <source>My IPTV Playlist</source>
        <translation>My IPTV Playlist</translation>
    </message>
    <message id="sources.form.playlistUrlExample">
        <source>https://iptv.example.com/playlist.m3u8</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>https://iptv.example.com/playlist.m3u8</translation>
    </message>
    <message id="sources.form.customHeaders">
        <source>Custom Headers</source>
        <translation>Custom Headers</translation>
    </message>
    <message id="sources.form.headerName">
        <source>Header name</source>
        <translation>Header name</translation>
    </message>
    <message id="sources.form.value">
        <source>Value</source>
        <translation>Value</translation>
    </message>
    <message id="sources.form.smbHostHint">
        <source>e.g., 192.168.1.100</source>
        <translation>e.g., 192.168.1.100</translation>
    </message>
    <message id="sources.form.username">
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message id="sources.form.usernameHint">
        <source>Enter username</source>
        <translation>Enter username</translation>
    </message>
    <message id="sources.form.password">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="sources.form.passwordHint">
        <source>Enter password</source>
        <translation>Enter password</translation>
    </message>
    <message id="sources.form.anonymousLogin">
        <source>Anonymous Login</source>
        <translation>Anonymous Login</translation>
    </message>
    <message id="sources.form.anonymousHint">
        <source>Connect without credentials</source>
        <translation>Connect without credentials</translation>
    </message>
    <message id="sources.form.share">
        <source>Share</source>
        <translation>Share</translation>
    </message>
    <message id="sources.form.shareHint">
        <source>Leave empty to browse all shares</source>
        <translation>Leave empty to browse all shares</translation>
    </message>
    <message id="sources.form.advancedSettings">
        <source>Advanced Settings</source>
        <translation>Advanced Settings</translation>
    </message>
    <message id="sources.form.pressOkType">
        <source>Press OK to type</source>
        <translation>Press OK to type</translation>
    </message>
    <message id="sources.form.storagePermissionRequired">
        <source>Storage Permission Required</source>
        <translation>Storage Permission Required</translation>
    </message>
    <message id="sources.form.storagePermissionMessage">
        <source>Kestro needs storage permission to browse local directories. Please allow "Storage" in this app's permissions in Settings.</source>
        <translation>Kestro needs storage permission to browse local directories. Please allow "Storage" in this app's permissions in Settings.</translation>
    </message>
    <message id="sources.form.allFilesPermissionMessage">
        <source>Kestro needs storage permission to browse local directories. Please grant "All files access" permission in Settings.</source>
        <translation>Kestro needs storage permission to browse local directories. Please grant "All files access" permission in Settings.</translation>
    </message>
    <message id="sources.form.openSettings">
        <source>Open Settings</source>
        <translation>Open Settings</translation>
    </message>
    <message id="sources.form.http">
        <source>HTTP</source>
        <translation>HTTP</translation>
    </message>
    <message id="sources.form.selectUser">
        <source>Select User</source>
        <translation>Select User</translation>
    </message>
    <message id="sources.form.connectToServer">
        <source>Connect to Server</source>
        <translation>Connect to Server</translation>
    </message>
    <message id="sources.form.orEnterManually">
        <source>Or enter username manually</source>
        <translation>Or enter username manually</translation>
    </message>
    <message id="sources.form.login">
        <source>Login</source>
        <translation>Login</translation>
    </message>
    <message id="sources.form.https">
        <source>HTTPS</source>
        <translation>HTTPS</translation>
    </message>
    <message id="sources.form.changeUser">
        <source>Change User</source>
        <translation>Change User</translation>
    </message>
    <message id="sources.form.passwordOptional">
        <source>Leave empty if no password</source>
        <translation>Leave empty if no password</translation>
    </message>
    <message id="sources.form.loggedInAs">
        <source>Logged in as %1</source>
        <translation>Logged in as %1</translation>
    </message>
    <message id="sources.form.urlIssue.port">
        <source>The port must be a number from 1 to 65535</source>
        <translation>The port must be a number from 1 to 65535</translation>
    </message>
    <message id="sources.form.urlIssue.invalid">
        <source>This isn't a valid server address</source>
        <translation>This isn't a valid server address</translation>
    </message>
    <message id="sources.form.urlIssue.queryOrFragment">
        <source>Remove everything from “?” or “#” on. The address ends at its path, e.g. https://media.example.com/jellyfin</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>Remove everything from “?” or “#” on. The address ends at its path, e.g. https://media.example.com/jellyfin</translation>
    </message>
    <message id="sources.form.urlIssue.userInfo">
        <source>Don't put a user name or password in the address. Sign in below instead</source>
        <translation>Don't put a user name or password in the address. Sign in below instead</translation>
    </message>
    <message id="sources.form.urlIssue.noHost">
        <source>The address has no server name or IP</source>
        <translation>The address has no server name or IP</translation>
    </message>
    <message id="sources.form.urlIssue.scheme">
        <source>Only http:// and https:// addresses are supported</source>
        <translation>Only http:// and https:// addresses are supported</translation>
    </message>
    <message id="sources.form.urlIssue.empty">
        <source>Enter the server address</source>
        <translation>Enter the server address</translation>
    </message>
    <message id="source.emby.description">
        <source>Connect to Emby media server</source>
        <translation>Connect to Emby media server</translation>
    </message>
    <message id="source.jellyfin.description">
        <source>Connect to Jellyfin media server</source>
        <translation>Connect to Jellyfin media server</translation>
    </message>
    <message id="source.jellyfin.form.legacyAuthHeaderDesc">
        <source>Also send the X-Emby-Authorization header, for Jellyfin versions before 10.8.</source>
        <translation>Also send the X-Emby-Authorization header, for Jellyfin versions before 10.8.</translation>
    </message>
    <message id="source.jellyfin.form.legacyAuthHeader">
        <source>Compatible with old Jellyfin (&lt; 10.8)</source>
        <translation>Compatible with old Jellyfin (&lt; 10.8)</translation>
    </message>
    <message id="source.smb.description">
        <source>Network file sharing</source>
        <translation>Network file sharing</translation>
    </message>
    <message id="source.m3u8.description">
        <source>IPTV playlists and live streams</source>
        <translation>IPTV playlists and live streams</translation>
    </message>
    <message id="source.local.description">
        <source>Browse media files on device (Android/Desktop)</source>
        <translation>Browse media files on device (Android/Desktop)</translation>
    </message>
    <message id="source.local.name">
        <source>Local Directory</source>
        <translation>Local Directory</translation>
    </message>
    <message id="source.webdav.description">
        <source>Nextcloud / ownCloud / generic WebDAV</source>
        <translation>Nextcloud / ownCloud / generic WebDAV</translation>
    </message>
    <message id="source.webdav.form.server">
        <source>Server</source>
        <translation>Server</translation>
    </message>
    <message id="source.webdav.form.serverUrl">
        <source>Server URL</source>
        <translation>Server URL</translation>
    </message>
    <message id="source.webdav.form.urlExample">
        <source>https://cloud.example.com/remote.php/dav/files/alice/</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>https://cloud.example.com/remote.php/dav/files/alice/</translation>
    </message>
    <message id="source.webdav.form.username">
        <source>Username</source>
        <translation>Username</translation>
    </message>
    <message id="source.webdav.form.usernameHint">
        <source>Enter username (leave empty for anonymous)</source>
        <translation>Enter username (leave empty for anonymous)</translation>
    </message>
    <message id="source.webdav.form.passwordHint">
        <source>Enter password or app-specific password</source>
        <translation>Enter password or app-specific password</translation>
    </message>
    <message id="source.webdav.form.password">
        <source>Password</source>
        <translation>Password</translation>
    </message>
    <message id="source.webdav.form.tokenHint">
        <source>Paste your OAuth / app token</source>
        <translation>Paste your OAuth / app token</translation>
    </message>
    <message id="source.webdav.form.basePath">
        <source>Base Path</source>
        <translation>Base Path</translation>
    </message>
    <message id="source.webdav.form.verifyTlsCertificate">
        <source>Verify TLS certificate</source>
        <translation>Verify TLS certificate</translation>
    </message>
    <message id="source.webdav.form.verifyTlsHint">
        <source>Turn off only for self-signed home servers</source>
        <translation>Turn off only for self-signed home servers</translation>
    </message>
    <message id="source.webdav.form.advancedOptions">
        <source>Advanced Options</source>
        <translation>Advanced Options</translation>
    </message>
    <message id="source.webdav.form.invalidUrl">
        <source>Please enter a valid http(s) URL</source>
        <translation>Please enter a valid http(s) URL</translation>
    </message>
    <message id="source.webdav.form.urlRequired">
        <source>Server URL is required</source>
        <translation>Server URL is required</translation>
    </message>
    <message id="source.webdav.form.authTypeLabel">
        <source>Authentication</source>
        <translation>Authentication</translation>
    </message>
    <message id="source.webdav.form.authType.basic">
        <source>Basic</source>
        <translation>Basic</translation>
    </message>
    <message id="source.webdav.form.authType.none">
        <source>Anonymous</source>
        <translation>Anonymous</translation>
    </message>
    <message id="source.webdav.form.authType.bearer">
        <source>Bearer Token</source>
        <translation>Bearer Token</translation>
    </message>
    <message id="source.webdav.form.authType.digest">
        <source>Digest</source>
        <translation>Digest</translation>
    </message>
    <message id="source.playlist.name">
        <source>Playlist</source>
        <translation>Playlist</translation>
    </message>
    <message id="source.playlist.description">
        <source>Create and manage playlists</source>
        <translation>Create and manage playlists</translation>
    </message>
    <message id="mediaServer.noEpisodesFound">
        <source>No episodes found</source>
        <translation>No episodes found</translation>
    </message>
    <message id="mediaServer.collection">
        <source>Collection</source>
        <translation>Collection</translation>
    </message>
    <message id="mediaServer.favorites">
        <source>Favorites</source>
        <translation>Favorites</translation>
    </message>
    <message id="mediaServer.continueWatching">
        <source>Continue Watching</source>
        <translation>Continue Watching</translation>
    </message>
    <message id="mediaServer.favorited">
        <source>Favorited</source>
        <translation>Favorited</translation>
    </message>
    <message id="mediaServer.favorite">
        <source>Favorite</source>
        <translation>Favorite</translation>
    </message>
    <message id="mediaServer.addedFavorites">
        <source>Added to favorites</source>
        <translation>Added to favorites</translation>
    </message>
    <message id="mediaServer.removedFavorites">
        <source>Removed from favorites</source>
        <translation>Removed from favorites</translation>
    </message>
    <message id="mediaServer.favoriteFailed">
        <source>Couldn't update favorite</source>
        <translation>Couldn't update favorite</translation>
    </message>
    <message id="mediaServer.episodesLoadFailed">
        <source>Couldn't load this season's episodes</source>
        <translation>Couldn't load this season's episodes</translation>
    </message>
    <message id="mediaServer.unknownError">
        <source>Unknown error</source>
        <translation>Unknown error</translation>
    </message>
    <message id="mediaServer.searchHint">
        <source>Search movies, TV shows...</source>
        <translation>Search movies, TV shows...</translation>
    </message>
    <message id="mediaServer.noContentFound">
        <source>No content found</source>
        <translation>No content found</translation>
    </message>
    <message id="mediaServer.adjustFilters">
        <source>Try adjusting filter conditions</source>
        <translation>Try adjusting filter conditions</translation>
    </message>
    <message id="mediaServer.viewDetails">
        <source>View Details</source>
        <translation>View Details</translation>
    </message>
    <message id="mediaServer.playbackFailed">
        <source>Playback failed: %1</source>
        <translation>Playback failed: %1</translation>
    </message>
    <message id="mediaServer.collectionEmpty">
        <source>This collection is empty</source>
        <translation>This collection is empty</translation>
    </message>
    <message id="mediaServer.overview">
        <source>Overview</source>
        <translation>Overview</translation>
    </message>
    <message id="mediaServer.showMore">
        <source>Show more</source>
        <translation>Show more</translation>
    </message>
    <message id="mediaServer.showLess">
        <source>Show less</source>
        <translation>Show less</translation>
    </message>
    <message id="mediaServer.seasons">
        <source>Seasons</source>
        <translation>Seasons</translation>
    </message>
    <message id="mediaServer.cast">
        <source>Cast</source>
        <translation>Cast</translation>
    </message>
    <message id="mediaServer.favoritesEmptyTitle">
        <source>No favorites yet</source>
        <translation>No favorites yet</translation>
    </message>
    <message id="mediaServer.favoritesEmptySubtitle">
        <source>Mark movies and shows you love to find them here</source>
        <translation>Mark movies and shows you love to find them here</translation>
    </message>
    <message id="mediaServer.removeFavorites">
        <source>Remove from favorites</source>
        <translation>Remove from favorites</translation>
    </message>
    <message id="mediaServer.noSearchResults">
        <source>No results found for "%1"</source>
        <translation>No results found for "%1"</translation>
    </message>
    <message id="mediaServer.tryOtherKeywords">
        <source>Try using other keywords</source>
        <translation>Try using other keywords</translation>
    </message>
    <message id="mediaServer.searchFailed">
        <source>Search failed</source>
        <translation>Search failed</translation>
    </message>
    <message id="mediaServer.searchTitle">
        <source>Search movies, TV shows</source>
        <translation>Search movies, TV shows</translation>
    </message>
    <message id="mediaServer.searchPrompt">
        <source>Enter keywords to start searching</source>
        <translation>Enter keywords to start searching</translation>
    </message>
    <message id="mediaServer.seeAll">
        <source>See All</source>
        <translation>See All</translation>
    </message>
    <message id="mediaServer.filters.resetFilters">
        <source>Reset Filters</source>
        <translation>Reset Filters</translation>
    </message>
    <message id="mediaServer.filters.year">
        <source>Year</source>
        <translation>Year</translation>
    </message>
    <message id="mediaServer.filters.all">
        <source>All</source>
        <translation>All</translation>
    </message>
    <message id="mediaServer.filters.rating">
        <source>Rating</source>
        <translation>Rating</translation>
    </message>
    <message id="mediaServer.errors.unknownError">
        <source>Unknown error</source>
        <translation>Unknown error</translation>
    </message>
    <message id="mediaServer.errors.loadingFailed">
        <source>Loading failed</source>
        <translation>Loading failed</translation>
    </message>
    <message id="mediaServer.hero.play">
        <source>Play</source>
        <translation>Play</translation>
    </message>
    <message id="mediaServer.hero.moreInfo">
        <source>More Info</source>
        <translation>More Info</translation>
    </message>
    <message id="mediaServer.typeBadge.episode">
        <source>EPISODE</source>
        <translation>EPISODE</translation>
    </message>
    <message id="mediaServer.typeBadge.video">
        <source>VIDEO</source>
        <translation>VIDEO</translation>
    </message>
    <message id="mediaServer.typeBadge.series">
        <source>SERIES</source>
        <translation>SERIES</translation>
    </message>
    <message id="mediaServer.typeBadge.movie">
        <source>MOVIE</source>
        <translation>MOVIE</translation>
    </message>
    <message id="mediaServer.episodesLoadFailedReason.timeout">
        <source>The server took too long to answer.</source>
        <translation>The server took too long to answer.</translation>
    </message>
    <message id="mediaServer.episodesLoadFailedReason.other">
        <source>Something went wrong. Try again.</source>
        <translation>Something went wrong. Try again.</translation>
    </message>
    <message id="mediaServer.signInRedirected">
        <source>The server redirected the sign-in to another address.</source>
        <translation>The server redirected the sign-in to another address.</translation>
    </message>
    <message id="mediaServer.episodesLoadFailedReason.httpError">
        <source>The server answered with an error (HTTP %1).</source>
        <translation>The server answered with an error (HTTP %1).</translation>
    </message>
    <message id="mediaServer.episodesLoadFailedReason.unreachable">
        <source>Can't reach the server. Check that it is running and this device is online.</source>
        <translation>Can't reach the server. Check that it is running and this device is online.</translation>
    </message>
    <message id="m3u8.added">
        <source>IPTV source added successfully</source>
        <translation>IPTV source added successfully</translation>
    </message>
    <message id="m3u8.formIntro">
        <source>Add an M3U8 or M3U playlist URL to access IPTV channels.</source>
        <translation>Add an M3U8 or M3U playlist URL to access IPTV channels.</translation>
    </message>
    <message id="m3u8.tryDemo">
        <source>Try Demo</source>
        <translation>Try Demo</translation>
    </message>
    <message id="m3u8.playlistUrl">
        <source>Playlist URL</source>
        <translation>Playlist URL</translation>
    </message>
    <message id="m3u8.playlistUrlHint">
        <source>Enter M3U8 or M3U playlist URL</source>
        <translation>Enter M3U8 or M3U playlist URL</translation>
    </message>
    <message id="m3u8.nameHint">
        <source>Leave empty to auto-detect from playlist</source>
        <translation>Leave empty to auto-detect from playlist</translation>
    </message>
    <message id="m3u8.userAgentOptional">
        <source>User Agent (optional)</source>
        <translation>User Agent (optional)</translation>
    </message>
    <message id="m3u8.userAgentHelp">
        <source>Some providers require specific user agent</source>
        <translation>Some providers require specific user agent</translation>
    </message>
    <message id="m3u8.userAgentHint">
        <source>Custom user agent string</source>
        <translation>Custom user agent string</translation>
    </message>
    <message id="m3u8.headersHelp">
        <source>Add custom HTTP headers if required by your provider.</source>
        <translation>Add custom HTTP headers if required by your provider.</translation>
    </message>
    <message id="m3u8.addHeaders">
        <source>Add Headers</source>
        <translation>Add Headers</translation>
    </message>
    <message id="m3u8.headersConfigured">
        <source>%1 headers configured</source>
        <translation>%1 headers configured</translation>
    </message>
    <message id="m3u8.advancedOptions">
        <source>Advanced Options</source>
        <translation>Advanced Options</translation>
    </message>
    <message id="m3u8.testPlaylist">
        <source>Test Playlist</source>
        <translation>Test Playlist</translation>
    </message>
    <message id="m3u8.playableStream">
        <source>This is a playable video stream</source>
        <translation>This is a playable video stream</translation>
    </message>
    <message id="m3u8.channels">
        <source>Channels</source>
        <translation>Channels</translation>
    </message>
    <message id="m3u8.groups">
        <source>Groups</source>
        <translation>Groups</translation>
    </message>
    <message id="m3u8.moreGroups">
        <source>+%1 more groups</source>
        <translation>+%1 more groups</translation>
    </message>
    <message id="m3u8.unrecognized">
        <source>Unrecognized format. No channels or streams found.</source>
        <translation>Unrecognized format. No channels or streams found.</translation>
    </message>
    <message id="m3u8.failed">
        <source>Failed: %1</source>
        <translation>Failed: %1</translation>
    </message>
    <message id="m3u8.directStream">
        <source>Direct video stream detected</source>
        <translation>Direct video stream detected</translation>
    </message>
    <message id="m3u8.loaded">
        <source>Playlist loaded successfully!</source>
        <translation>Playlist loaded successfully!</translation>
    </message>
    <message id="m3u8.urlScheme">
        <source>URL must start with http:// or https://</source>
        <translation>URL must start with http:// or https://</translation>
    </message>
    <message id="m3u8.urlRequired">
        <source>Please enter playlist URL</source>
        <translation>Please enter playlist URL</translation>
    </message>
    <message id="m3u8.demoStream">
        <source>Demo Stream</source>
        <translation>Demo Stream</translation>
    </message>
    <message id="m3u8.addHeader">
        <source>Add Header</source>
        <translation>Add Header</translation>
    </message>
    <message id="m3u8.opening">
        <source>Opening “%1”…</source>
        <translation>Opening “%1”…</translation>
    </message>
    <message id="m3u8.downloaded">
        <source>Downloaded %1</source>
        <translation>Downloaded %1</translation>
    </message>
    <message id="m3u8.downloadedOf">
        <source>Downloaded %1 of %2</source>
        <translation>Downloaded %1 of %2</translation>
    </message>
    <message id="m3u8.auto">
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message id="m3u8.failedLoadPlaylist">
        <source>Failed to load playlist</source>
        <translation>Failed to load playlist</translation>
    </message>
    <message id="m3u8.noChannels">
        <source>No available channels</source>
        <translation>No available channels</translation>
    </message>
    <message id="m3u8.loadTimeout">
        <source>Loading the channel list timed out. Check your network or the playlist URL and try again.</source>
        <translation>Loading the channel list timed out. Check your network or the playlist URL and try again.</translation>
    </message>
    <message id="m3u8.loadingFailed">
        <source>Loading failed: %1</source>
        <translation>Loading failed: %1</translation>
    </message>
    <message id="m3u8.noSearchResults">
        <source>No results for "%1"</source>
        <translation>No results for "%1"</translation>
    </message>
    <message id="m3u8.searchChannels">
        <source>Search Channels</source>
        <translation>Search Channels</translation>
    </message>
    <message id="m3u8.backClearsSearch">
        <source>Back clears the search</source>
        <translation>Back clears the search</translation>
    </message>
    <message id="m3u8.typeSearch">
        <source>Type to search</source>
        <translation>Type to search</translation>
    </message>
    <message id="m3u8.enterChannelName">
        <source>Enter channel name...</source>
        <translation>Enter channel name...</translation>
    </message>
    <message id="m3u8.title">
        <source>IPTV</source>
        <translation>IPTV</translation>
    </message>
    <message id="m3u8.livePlayer.stayingOn">
        <source>Other lines are no better — staying on %1</source>
        <translation>Other lines are no better — staying on %1</translation>
    </message>
    <message id="m3u8.livePlayer.backTo">
        <source>Other lines were worse — back to %1</source>
        <translation>Other lines were worse — back to %1</translation>
    </message>
    <message id="m3u8.livePlayer.switchedTo">
        <source>Switched to %1: %2</source>
        <translation>Switched to %1: %2</translation>
    </message>
    <message id="m3u8.livePlayer.line">
        <source>Line %1</source>
        <translation>Line %1</translation>
    </message>
    <message id="m3u8.livePlayer.connecting">
        <source>Connecting...</source>
        <translation>Connecting...</translation>
    </message>
    <message id="m3u8.livePlayer.paused">
        <source>Paused</source>
        <translation>Paused</translation>
    </message>
    <message id="m3u8.livePlayer.tapReturnLive">
        <source>Tap to return to live</source>
        <translation>Tap to return to live</translation>
    </message>
    <message id="m3u8.livePlayer.channelList">
        <source>Channel List</source>
        <translation>Channel List</translation>
    </message>
    <message id="m3u8.livePlayer.exitPlayer">
        <source>Exit Player</source>
        <translation>Exit Player</translation>
    </message>
    <message id="m3u8.livePlayer.exitMessage">
        <source>Are you sure you want to exit?</source>
        <translation>Are you sure you want to exit?</translation>
    </message>
    <message id="m3u8.livePlayer.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="m3u8.livePlayer.exit">
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message id="m3u8.livePlayer.nowBadge">
        <source>NOW</source>
        <translation>NOW</translation>
    </message>
    <message id="m3u8.livePlayer.sourceIndex">
        <source>Source %1/%2</source>
        <translation>Source %1/%2</translation>
    </message>
    <message id="m3u8.livePlayer.reconnecting">
        <source>Reconnecting %1…</source>
        <translation>Reconnecting %1…</translation>
    </message>
    <message id="m3u8.livePlayer.retrying">
        <source>Can't connect yet, retrying…</source>
        <translation>Can't connect yet, retrying…</translation>
    </message>
    <message id="m3u8.livePlayer.notResponding">
        <source>This channel is not responding</source>
        <translation>This channel is not responding</translation>
    </message>
    <message id="m3u8.livePlayer.streamStopped">
        <source>The stream stopped</source>
        <translation>The stream stopped</translation>
    </message>
    <message id="m3u8.livePlayer.off">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="m3u8.livePlayer.noSourcesAvailable">
        <source>No sources available</source>
        <translation>No sources available</translation>
    </message>
    <message id="m3u8.livePlayer.autoSwitchTimeout">
        <source>Auto-switch timeout</source>
        <translation>Auto-switch timeout</translation>
    </message>
    <message id="m3u8.livePlayer.autoSwitchTimeoutHint">
        <source>When the picture freezes this long: reconnect, then switch lines. Off: never switch automatically.</source>
        <translation>When the picture freezes this long: reconnect, then switch lines. Off: never switch automatically.</translation>
    </message>
    <message id="m3u8.livePlayer.seconds">
        <source>%1 sec</source>
        <translation>%1 sec</translation>
    </message>
    <message id="m3u8.livePlayer.channelCount">
        <source>%1 channels</source>
        <translation>%1 channels</translation>
    </message>
    <message id="m3u8.livePlayer.switchReason.undecodable">
        <source>the previous line's picture could not be decoded</source>
        <translation>the previous line's picture could not be decoded</translation>
    </message>
    <message id="m3u8.livePlayer.switchReason.stalling">
        <source>the previous line kept stalling</source>
        <translation>the previous line kept stalling</translation>
    </message>
    <message id="m3u8.livePlayer.switchReason.dropping">
        <source>the previous line kept dropping</source>
        <translation>the previous line kept dropping</translation>
    </message>
    <message id="m3u8.livePlayer.switchReason.unreachable">
        <source>the previous line could not connect</source>
        <translation>the previous line could not connect</translation>
    </message>
    <message id="m3u8.livePlayer.lineState.dropped">
        <source>Dropped</source>
        <translation>Dropped</translation>
    </message>
    <message id="m3u8.livePlayer.lineState.stalling">
        <source>Stalling</source>
        <translation>Stalling</translation>
    </message>
    <message id="m3u8.livePlayer.lineState.unreachable">
        <source>Unreachable</source>
        <translation>Unreachable</translation>
    </message>
    <message id="m3u8.livePlayer.stats.manualPinned">
        <source>Manual (pinned)</source>
        <translation>Manual (pinned)</translation>
    </message>
    <message id="m3u8.livePlayer.stats.auto">
        <source>Auto · %1s</source>
        <translation>Auto · %1s</translation>
    </message>
    <message id="m3u8.livePlayer.stats.retry">
        <source> · retry %1/%2</source>
        <translation> · retry %1/%2</translation>
    </message>
    <message id="m3u8.livePlayer.stats.cooldownEntry">
        <source>%1 %2 %3m</source>
        <translation>%1 %2 %3m</translation>
    </message>
    <message id="m3u8.livePlayer.stats.line">
        <source>Line</source>
        <translation>Line</translation>
    </message>
    <message id="m3u8.livePlayer.stats.host">
        <source>Host</source>
        <translation>Host</translation>
    </message>
    <message id="m3u8.livePlayer.stats.stalls">
        <source>Stalls</source>
        <translation>Stalls</translation>
    </message>
    <message id="m3u8.livePlayer.stats.failover">
        <source>Failover</source>
        <translation>Failover</translation>
    </message>
    <message id="m3u8.livePlayer.stats.cooling">
        <source>Cooling</source>
        <translation>Cooling</translation>
    </message>
    <message id="m3u8.livePlayer.stats.stallSummary">
        <source>%1 · %2% / %3s</source>
        <translation>%1 · %2% / %3s</translation>
    </message>
    <message id="m3u8.refresh.channelListUpdated">
        <source>Channel list updated</source>
        <translation>Channel list updated</translation>
    </message>
    <message id="m3u8.refresh.currentChannelGone">
        <source>The channel you are watching is no longer in the playlist</source>
        <translation>The channel you are watching is no longer in the playlist</translation>
    </message>
    <message id="m3u8.refresh.playlistUnchanged">
        <source>Playlist unchanged</source>
        <translation>Playlist unchanged</translation>
    </message>
    <message id="m3u8.refresh.refreshing">
        <source>Refreshing…</source>
        <translation>Refreshing…</translation>
    </message>
    <message id="m3u8.refresh.refreshNow">
        <source>Refresh now</source>
        <translation>Refresh now</translation>
    </message>
    <message id="m3u8.refresh.contentChanged">
        <source>Content changed %1</source>
        <translation>Content changed %1</translation>
    </message>
    <message id="m3u8.refresh.notUpdated">
        <source>Not updated yet</source>
        <translation>Not updated yet</translation>
    </message>
    <message id="m3u8.refresh.updated">
        <source>Updated %1</source>
        <translation>Updated %1</translation>
    </message>
    <message id="m3u8.refresh.updatedChannels">
        <source>Updated %1 · %2 channels</source>
        <translation>Updated %1 · %2 channels</translation>
    </message>
    <message id="m3u8.refresh.autoUpdate">
        <source>Auto-update playlist</source>
        <translation>Auto-update playlist</translation>
    </message>
    <message id="m3u8.refresh.autoUpdateHint">
        <source>How often to check the playlist for changes. A check is cheap: when the server supports it, only a version tag is compared.</source>
        <translation>How often to check the playlist for changes. A check is cheap: when the server supports it, only a version tag is compared.</translation>
    </message>
    <message id="m3u8.refresh.intervalAuto">
        <source>Automatic (every 30 min)</source>
        <translation>Automatic (every 30 min)</translation>
    </message>
    <message id="m3u8.refresh.intervalManual">
        <source>Manual only</source>
        <translation>Manual only</translation>
    </message>
    <message id="m3u8.refresh.intervalMinutes">
        <source>Every %1 minutes</source>
        <translation>Every %1 minutes</translation>
    </message>
    <message id="m3u8.refresh.intervalHours">
        <source>Every %1 hours</source>
        <translation>Every %1 hours</translation>
    </message>
    <message id="m3u8.refresh.playlistUpdated">
        <source>Playlist updated: %1 → %2 channels</source>
        <translation>Playlist updated: %1 → %2 channels</translation>
    </message>
    <message id="danmaku.comments">
        <source>%1 comments</source>
        <translation>%1 comments</translation>
    </message>
    <message id="danmaku.title">
        <source>Danmaku</source>
        <translation>Danmaku</translation>
    </message>
    <message id="danmaku.on">
        <source>Danmaku On</source>
        <translation>Danmaku On</translation>
    </message>
    <message id="danmaku.off">
        <source>Danmaku Off</source>
        <translation>Danmaku Off</translation>
    </message>
    <message id="danmaku.langNotice.title">
        <source>Chinese danmaku only</source>
        <translation>Chinese danmaku only</translation>
    </message>
    <message id="danmaku.langNotice.message">
        <source>Danmaku comments are currently available in Chinese only. Do you still want to enable danmaku?</source>
        <translation>Danmaku comments are currently available in Chinese only. Do you still want to enable danmaku?</translation>
    </message>
    <message id="danmaku.langNotice.enable">
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message id="danmaku.skippedReason.unsupportedType">
        <source>Skipped: danmaku not supported for this media type (short clip / live / music, etc.)</source>
        <translation>Skipped: danmaku not supported for this media type (short clip / live / music, etc.)</translation>
    </message>
    <message id="danmaku.settings.title">
        <source>Danmaku Settings</source>
        <translation>Danmaku Settings</translation>
    </message>
    <message id="danmaku.settings.scrolling">
        <source>Scrolling</source>
        <translation>Scrolling</translation>
    </message>
    <message id="danmaku.settings.topFixed">
        <source>Top Fixed</source>
        <translation>Top Fixed</translation>
    </message>
    <message id="danmaku.settings.bottomFixed">
        <source>Bottom Fixed</source>
        <translation>Bottom Fixed</translation>
    </message>
    <message id="danmaku.settings.full">
        <source>Full</source>
        <translation>Full</translation>
    </message>
    <message id="danmaku.settings.displayArea">
        <source>Display Area</source>
        <translation>Display Area</translation>
    </message>
    <message id="danmaku.settings.avoidSubtitles">
        <source>Avoid Subtitles</source>
        <translation>Avoid Subtitles</translation>
    </message>
    <message id="danmaku.settings.avoidSubtitlesHint">
        <source>Danmaku stay above the subtitles while any are shown</source>
        <translation>Danmaku stay above the subtitles while any are shown</translation>
    </message>
    <message id="danmaku.settings.opacity">
        <source>Opacity</source>
        <translation>Opacity</translation>
    </message>
    <message id="danmaku.settings.fontSize">
        <source>Font Size</source>
        <translation>Font Size</translation>
    </message>
    <message id="danmaku.settings.speed">
        <source>Speed</source>
        <translation>Speed</translation>
    </message>
    <message id="danmaku.servers.title">
        <source>Danmaku Servers</source>
        <translation>Danmaku Servers</translation>
    </message>
    <message id="danmaku.servers.addServer">
        <source>Add Server</source>
        <translation>Add Server</translation>
    </message>
    <message id="danmaku.servers.loadFailed">
        <source>Couldn't load the danmaku servers</source>
        <translation>Couldn't load the danmaku servers</translation>
    </message>
    <message id="danmaku.servers.serverName">
        <source>Server Name</source>
        <translation>Server Name</translation>
    </message>
    <message id="danmaku.servers.serverUrl">
        <source>Server URL</source>
        <translation>Server URL</translation>
    </message>
    <message id="danmaku.servers.headerNameOptional">
        <source>Header Name (Optional)</source>
        <translation>Header Name (Optional)</translation>
    </message>
    <message id="danmaku.servers.headerValueOptional">
        <source>Header Value (Optional)</source>
        <translation>Header Value (Optional)</translation>
    </message>
    <message id="danmaku.servers.builtIn">
        <source>Built-in</source>
        <translation>Built-in</translation>
    </message>
    <message id="danmaku.servers.disable">
        <source>Disable</source>
        <translation>Disable</translation>
    </message>
    <message id="danmaku.servers.enable">
        <source>Enable</source>
        <translation>Enable</translation>
    </message>
    <message id="danmaku.servers.deleteConfirm">
        <source>Delete this danmaku server?</source>
        <translation>Delete this danmaku server?</translation>
    </message>
    <message id="danmaku.servers.subtitle">
        <source>Manage danmaku sources</source>
        <translation>Manage danmaku sources</translation>
    </message>
    <message id="danmaku.search.hint">
        <source>Anime name (separate keywords with spaces)</source>
        <translation>Anime name (separate keywords with spaces)</translation>
    </message>
    <message id="danmaku.search.noResults">
        <source>No results found</source>
        <translation>No results found</translation>
    </message>
    <message id="danmaku.search.episodes">
        <source>%1 episodes</source>
        <translation>%1 episodes</translation>
    </message>
    <message id="danmaku.search.title">
        <source>Search Danmaku</source>
        <translation>Search Danmaku</translation>
    </message>
    <message id="danmaku.binding.currentMatch">
        <source>Current match</source>
        <translation>Current match</translation>
    </message>
    <message id="danmaku.binding.notMatched">
        <source>Not matched yet</source>
        <translation>Not matched yet</translation>
    </message>
    <message id="danmaku.binding.episodeId">
        <source>Episode ID</source>
        <translation>Episode ID</translation>
    </message>
    <message id="danmaku.binding.reSearch">
        <source>Re-search</source>
        <translation>Re-search</translation>
    </message>
    <message id="danmaku.binding.manualSearch">
        <source>Manual search</source>
        <translation>Manual search</translation>
    </message>
    <message id="danmaku.binding.unbind">
        <source>Unbind</source>
        <translation>Unbind</translation>
    </message>
    <message id="danmaku.binding.unbound">
        <source>Unbound</source>
        <translation>Unbound</translation>
    </message>
    <message id="danmaku.binding.unbindTitle">
        <source>Unbind danmaku</source>
        <translation>Unbind danmaku</translation>
    </message>
    <message id="danmaku.binding.unbindMessage">
        <source>Remove the saved match. Danmaku will no longer show for this video.</source>
        <translation>Remove the saved match. Danmaku will no longer show for this video.</translation>
    </message>
    <message id="danmaku.binding.reSearching">
        <source>Re-searching danmaku…</source>
        <translation>Re-searching danmaku…</translation>
    </message>
    <message id="credentials.saveFolderPasswordUnreadable">
        <source>The password saved for this source can't be read right now. Re-enter it in the source's settings before saving this folder as a source.</source>
        <translation>The password saved for this source can't be read right now. Re-enter it in the source's settings before saving this folder as a source.</translation>
    </message>
    <message id="credentials.badge.unavailable">
        <source>Can't read saved credentials right now</source>
        <translation>Can't read saved credentials right now</translation>
    </message>
    <message id="credentials.badge.passwordNeeded">
        <source>Password needed</source>
        <translation>Password needed</translation>
    </message>
    <message id="credentials.badge.signAgain">
        <source>Sign in again</source>
        <translation>Sign in again</translation>
    </message>
    <message id="credentials.state.credentialsNeeded">
        <source>Credentials needed</source>
        <translation>Credentials needed</translation>
    </message>
    <message id="credentials.state.signInUnusableDetail">
        <source>The sign-in saved for this server can't be used on this device (for example after moving to a new device or restoring from a backup). Sign in again to continue: this device signs in as a new device, and other devices aren't affected.</source>
        <translation>The sign-in saved for this server can't be used on this device (for example after moving to a new device or restoring from a backup). Sign in again to continue: this device signs in as a new device, and other devices aren't affected.</translation>
    </message>
    <message id="credentials.state.passwordUnreadableDetail">
        <source>The password saved for this source can't be read on this device (for example after moving to a new device or restoring from a backup). Enter it again to continue.</source>
        <translation>The password saved for this source can't be read on this device (for example after moving to a new device or restoring from a backup). Enter it again to continue.</translation>
    </message>
    <message id="credentials.state.signInRejectedDetail">
        <source>The server no longer accepts the saved sign-in (it may have been signed out on the server, or the password was changed). Sign in again to continue.</source>
        <translation>The server no longer accepts the saved sign-in (it may have been signed out on the server, or the password was changed). Sign in again to continue.</translation>
    </message>
    <message id="credentials.state.unavailableTitle">
        <source>Can't read saved credentials</source>
        <translation>Can't read saved credentials</translation>
    </message>
    <message id="credentials.state.unavailableDetail">
        <source>The system's secure storage isn't available right now. Try again in a moment, or enter the credentials again.</source>
        <translation>The system's secure storage isn't available right now. Try again in a moment, or enter the credentials again.</translation>
    </message>
    <message id="credentials.action.back">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="credentials.action.retry">
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message id="credentials.action.signAgain">
        <source>Sign in again</source>
        <translation>Sign in again</translation>
    </message>
    <message id="credentials.action.reEnter">
        <source>Re-enter</source>
        <translation>Re-enter</translation>
    </message>
    <message id="credentials.form.signInAgainHint">
        <source>Please sign in again. This device will sign in as a new device; other devices aren't affected.</source>
        <translation>Please sign in again. This device will sign in as a new device; other devices aren't affected.</translation>
    </message>
    <message id="credentials.form.passwordUnavailableHint">
        <source>The saved password can't be read right now (the system's secure storage is unavailable). You can come back later, or enter it again.</source>
        <translation>The saved password can't be read right now (the system's secure storage is unavailable). You can come back later, or enter it again.</translation>
    </message>
    <message id="credentials.form.passwordUnreadableHint">
        <source>The password saved earlier can't be read on this device (for example after moving to a new device or restoring from a backup). Please enter it again.</source>
        <translation>The password saved earlier can't be read on this device (for example after moving to a new device or restoring from a backup). Please enter it again.</translation>
    </message>
    <message id="credentials.form.needsReentry">
        <source>Needs to be re-entered</source>
        <translation>Needs to be re-entered</translation>
    </message>
    <message id="credentials.save.noSecureStorage">
        <source>Couldn't save the password securely: this device's secure storage can't be used.</source>
        <translation>Couldn't save the password securely: this device's secure storage can't be used.</translation>
    </message>
    <message id="credentials.save.secureStorageUnavailable">
        <source>Couldn't save the password securely: the system's secure storage is temporarily unavailable. Please try again later.</source>
        <translation>Couldn't save the password securely: the system's secure storage is temporarily unavailable. Please try again later.</translation>
    </message>
    <message id="credentials.settings.title">
        <source>Credential storage</source>
        <translation>Credential storage</translation>
    </message>
    <message id="credentials.settings.checking">
        <source>Checking…</source>
        <translation>Checking…</translation>
    </message>
    <message id="credentials.settings.hardwareBacked">
        <source>Hardware-backed</source>
        <translation>Hardware-backed</translation>
    </message>
    <message id="credentials.settings.systemSecureStorage">
        <source>System secure storage</source>
        <translation>System secure storage</translation>
    </message>
    <message id="credentials.settings.softwareProtected">
        <source>Software-protected</source>
        <translation>Software-protected</translation>
    </message>
    <message id="credentials.settings.appPrivateFile">
        <source>App-private file (secure storage isn't available on this device)</source>
        <translation>App-private file (secure storage isn't available on this device)</translation>
    </message>
    <message id="credentials.settings.someNeedReentry">
        <source>Some saved credentials need to be re-entered</source>
        <translation>Some saved credentials need to be re-entered</translation>
    </message>
    <message id="credentials.settings.temporarilyUnavailable">
        <source>Temporarily unavailable</source>
        <translation>Temporarily unavailable</translation>
    </message>
    <message id="credentials.settings.notInUse">
        <source>Not in use yet</source>
        <translation>Not in use yet</translation>
    </message>
    <message id="credentials.settings.enabled">
        <source>Enabled</source>
        <translation>Enabled</translation>
    </message>
    <message id="credentials.settings.resetTitle">
        <source>Reset saved credentials</source>
        <translation>Reset saved credentials</translation>
    </message>
    <message id="credentials.settings.resetSubtitle">
        <source>Make this device forget every saved password and sign-in</source>
        <translation>Make this device forget every saved password and sign-in</translation>
    </message>
    <message id="credentials.settings.resetFailed">
        <source>Couldn't reset saved credentials. Please try again later.</source>
        <translation>Couldn't reset saved credentials. Please try again later.</translation>
    </message>
    <message id="credentials.settings.resetPartial">
        <source>Saved credentials reset, but not every key could be confirmed removed from the system's secure storage. Any left over are no longer used.</source>
        <translation>Saved credentials reset, but not every key could be confirmed removed from the system's secure storage. Any left over are no longer used.</translation>
    </message>
    <message id="credentials.settings.resetDone">
        <source>Saved credentials reset. Sources will ask for their password or sign-in again.</source>
        <translation>Saved credentials reset. Sources will ask for their password or sign-in again.</translation>
    </message>
    <message id="credentials.settings.newBadge">
        <source>New</source>
        <translation>New</translation>
    </message>
    <message id="credentials.settings.keyInAppFile">
        <source>This device has no secure storage, so the key that unlocks them is kept in an app-private file: that protects them if a backup or the library file gets out, but not from anyone or anything that can read this app's private files (a rooted device, for example).</source>
        <translation>This device has no secure storage, so the key that unlocks them is kept in an app-private file: that protects them if a backup or the library file gets out, but not from anyone or anything that can read this app's private files (a rooted device, for example).</translation>
    </message>
    <message id="credentials.settings.keyInSecureStorage">
        <source>The key that unlocks them is kept in this device's secure storage.</source>
        <translation>The key that unlocks them is kept in this device's secure storage.</translation>
    </message>
    <message id="credentials.settings.keyNotYetMade">
        <source>The key that unlocks them is made the first time one is needed and kept in this device's secure storage — or, where there is none, in an app-private file.</source>
        <translation>The key that unlocks them is made the first time one is needed and kept in this device's secure storage — or, where there is none, in an app-private file.</translation>
    </message>
    <message id="credentials.settings.resetConfirmTitle">
        <source>Reset saved credentials?</source>
        <translation>Reset saved credentials?</translation>
    </message>
    <message id="credentials.settings.resetConfirmMessage">
        <source>Every password and sign-in saved on this device will stop working, and each source will ask you to enter its password or sign in again. Emby / Jellyfin sign-ins are also signed out on their servers; a server that can't be reached right now keeps its sign-in until you remove this device in its dashboard. Your sources, watch history and library are kept.</source>
        <translation>Every password and sign-in saved on this device will stop working, and each source will ask you to enter its password or sign in again. Emby / Jellyfin sign-ins are also signed out on their servers; a server that can't be reached right now keeps its sign-in until you remove this device in its dashboard. Your sources, watch history and library are kept.</translation>
    </message>
    <message id="credentials.settings.resetConfirm">
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message id="credentials.settings.currently">
        <source>Currently: %1</source>
        <translation>Currently: %1</translation>
    </message>
    <message id="credentials.settings.encryptedIntro">
        <source>Passwords for NAS and WebDAV sources, and your Emby / Jellyfin sign-ins, are saved encrypted in your library. %1</source>
        <translation>Passwords for NAS and WebDAV sources, and your Emby / Jellyfin sign-ins, are saved encrypted in your library. %1</translation>
    </message>
    <message id="credentials.settings.migrationNote">
        <source>This update moved your saved passwords and sign-ins into encrypted storage. Backups made before the update (iCloud, computer backups, Google Drive and the like) may still hold the old unencrypted copies.</source>
        <translation>This update moved your saved passwords and sign-ins into encrypted storage. Backups made before the update (iCloud, computer backups, Google Drive and the like) may still hold the old unencrypted copies.</translation>
    </message>
    <message id="credentials.settings.revokeAdvice">
        <source>Signing in again in a source's settings revokes the old Emby / Jellyfin sign-in. For NAS and WebDAV sources, consider changing the password.</source>
        <translation>Signing in again in a source's settings revokes the old Emby / Jellyfin sign-in. For NAS and WebDAV sources, consider changing the password.</translation>
    </message>
    <message id="settings.title">
        <source>Settings</source>
        <translation>Settings</translation>
    </message>
    <message id="settings.language.title">
        <source>Language</source>
        <translation>Language</translation>
    </message>
    <message id="settings.language.systemDefault">
        <source>System Default</source>
        <translation>System Default</translation>
    </message>
    <message id="settings.sections.player">
        <source>Player</source>
        <translation>Player</translation>
    </message>
    <message id="settings.sections.storage">
        <source>Storage</source>
        <translation>Storage</translation>
    </message>
    <message id="settings.sections.privacySecurity">
        <source>Privacy &amp; Security</source>
        <translation>Privacy &amp; Security</translation>
    </message>
    <message id="settings.sections.debug">
        <source>Debug</source>
        <translation>Debug</translation>
    </message>
    <message id="settings.sections.update">
        <source>Update</source>
        <translation>Update</translation>
    </message>
    <message id="settings.sections.about">
        <source>About</source>
        <translation>About</translation>
    </message>
    <message id="settings.sections.emby">
        <source>Emby</source>
        <translation>Emby</translation>
    </message>
    <message id="settings.resumePlayback.enabledSubtitle">
        <source>Continue from where you left off</source>
        <translation>Continue from where you left off</translation>
    </message>
    <message id="settings.resumePlayback.disabledSubtitle">
        <source>Always start from beginning</source>
        <translation>Always start from beginning</translation>
    </message>
    <message id="settings.resumePlayback.title">
        <source>Resume playback</source>
        <translation>Resume playback</translation>
    </message>
    <message id="settings.playbackSpeed.title">
        <source>Default playback speed</source>
        <translation>Default playback speed</translation>
    </message>
    <message id="settings.playbackSpeed.normal">
        <source>1x (Normal)</source>
        <translation>1x (Normal)</translation>
    </message>
    <message id="settings.playbackSpeed.dialogTitle">
        <source>Default Playback Speed</source>
        <translation>Default Playback Speed</translation>
    </message>
    <message id="settings.gestureControls.title">
        <source>Gesture controls</source>
        <translation>Gesture controls</translation>
    </message>
    <message id="settings.gestureControls.speedBoost.enabledSubtitle">
        <source>Hold the left or right edge to play faster; release to resume</source>
        <translation>Hold the left or right edge to play faster; release to resume</translation>
    </message>
    <message id="settings.gestureControls.speedBoost.disabledSubtitle">
        <source>Long-press speed boost is off</source>
        <translation>Long-press speed boost is off</translation>
    </message>
    <message id="settings.gestureControls.speedBoost.title">
        <source>Long-press for speed boost</source>
        <translation>Long-press for speed boost</translation>
    </message>
    <message id="settings.gestureControls.speedBoost.multiplier.title">
        <source>Speed boost multiplier</source>
        <translation>Speed boost multiplier</translation>
    </message>
    <message id="settings.gestureControls.speedBoost.multiplier.dialogTitle">
        <source>Speed Boost Multiplier</source>
        <translation>Speed Boost Multiplier</translation>
    </message>
    <message id="settings.autoSkipIntro.enabledSubtitle">
        <source>Automatically skip TV show intros</source>
        <translation>Automatically skip TV show intros</translation>
    </message>
    <message id="settings.autoSkipIntro.disabledSubtitle">
        <source>Show skip button during intro</source>
        <translation>Show skip button during intro</translation>
    </message>
    <message id="settings.autoSkipIntro.title">
        <source>Auto skip intro</source>
        <translation>Auto skip intro</translation>
    </message>
    <message id="settings.autoSkipCredits.enabledSubtitle">
        <source>Automatically skip to next episode</source>
        <translation>Automatically skip to next episode</translation>
    </message>
    <message id="settings.autoSkipCredits.disabledSubtitle">
        <source>Show skip button during credits</source>
        <translation>Show skip button during credits</translation>
    </message>
    <message id="settings.autoSkipCredits.title">
        <source>Auto skip credits</source>
        <translation>Auto skip credits</translation>
    </message>
    <message id="settings.cache.thumbnails">
        <source>Thumbnails: %1</source>
        <translation>Thumbnails: %1</translation>
    </message>
    <message id="settings.cache.title">
        <source>Clear cache</source>
        <translation>Clear cache</translation>
    </message>
    <message id="settings.cache.confirmTitle">
        <source>Clear cache?</source>
        <translation>Clear cache?</translation>
    </message>
    <message id="settings.cache.confirmMessage">
        <source>This will delete all cached thumbnails. Videos will need to generate new thumbnails when played.</source>
        <translation>This will delete all cached thumbnails. Videos will need to generate new thumbnails when played.</translation>
    </message>
    <message id="settings.cache.cleared">
        <source>Cache cleared successfully</source>
        <translation>Cache cleared successfully</translation>
    </message>
    <message id="settings.cache.clearFailed">
        <source>Failed to clear cache: %1</source>
        <translation>Failed to clear cache: %1</translation>
    </message>
    <message id="settings.logs.calculating">
        <source>Calculating...</source>
        <translation>Calculating...</translation>
    </message>
    <message id="settings.logs.size">
        <source>Size: %1</source>
        <translation>Size: %1</translation>
    </message>
    <message id="settings.logs.title">
        <source>Debug logs</source>
        <translation>Debug logs</translation>
    </message>
    <message id="settings.logs.dialogTitle">
        <source>Debug Logs</source>
        <translation>Debug Logs</translation>
    </message>
    <message id="settings.logs.viewLogs">
        <source>View logs</source>
        <translation>View logs</translation>
    </message>
    <message id="settings.logs.viewLogsSubtitle">
        <source>View recent log entries</source>
        <translation>View recent log entries</translation>
    </message>
    <message id="settings.logs.exportLogs">
        <source>Export logs</source>
        <translation>Export logs</translation>
    </message>
    <message id="settings.logs.exportLogsSubtitle">
        <source>Save logs to Documents folder</source>
        <translation>Save logs to Documents folder</translation>
    </message>
    <message id="settings.logs.exportLogsToExportsSubtitle">
        <source>Save logs to the app's log exports folder</source>
        <translation>Save logs to the app's log exports folder</translation>
    </message>
    <message id="settings.logs.copyLogs">
        <source>Copy to clipboard</source>
        <translation>Copy to clipboard</translation>
    </message>
    <message id="settings.logs.copyLogsSubtitle">
        <source>Copy recent logs to clipboard</source>
        <translation>Copy recent logs to clipboard</translation>
    </message>
    <message id="settings.logs.clearLogs">
        <source>Clear logs</source>
        <translation>Clear logs</translation>
    </message>
    <message id="settings.logs.clearLogsSubtitle">
        <source>Delete all log files</source>
        <translation>Delete all log files</translation>
    </message>
    <message id="settings.logs.diagnostics">
        <source>Diagnostics &amp; Crash Records</source>
        <translation>Diagnostics &amp; Crash Records</translation>
    </message>
    <message id="settings.logs.diagnosticsSubtitle">
        <source>Engine logs, crash history, share bundle</source>
        <translation>Engine logs, crash history, share bundle</translation>
    </message>
    <message id="settings.logs.clearConfirmTitle">
        <source>Clear logs?</source>
        <translation>Clear logs?</translation>
    </message>
    <message id="settings.logs.clearConfirmMessage">
        <source>This will delete all debug log files. This action cannot be undone.</source>
        <translation>This will delete all debug log files. This action cannot be undone.</translation>
    </message>
    <message id="settings.logs.logsCleared">
        <source>Logs cleared</source>
        <translation>Logs cleared</translation>
    </message>
    <message id="settings.logs.failedClearLogs">
        <source>Failed to clear logs: %1</source>
        <translation>Failed to clear logs: %1</translation>
    </message>
    <message id="settings.logs.logsCopied">
        <source>Logs copied to clipboard</source>
        <translation>Logs copied to clipboard</translation>
    </message>
    <message id="settings.logs.failedCopyLogs">
        <source>Failed to copy logs: %1</source>
        <translation>Failed to copy logs: %1</translation>
    </message>
    <message id="settings.logs.logsExported">
        <source>Logs exported to:
%1</source>
        <translation>Logs exported to:
%1</translation>
    </message>
    <message id="settings.logs.failedExportLogs">
        <source>Failed to export logs: %1</source>
        <translation>Failed to export logs: %1</translation>
    </message>
    <message id="settings.logs.logViewer">
        <source>Log Viewer</source>
        <translation>Log Viewer</translation>
    </message>
    <message id="settings.logs.noLogsAvailable">
        <source>No logs available</source>
        <translation>No logs available</translation>
    </message>
    <message id="settings.diagnostics.diagnosticsSharing">
        <source>Diagnostics sharing</source>
        <translation>Diagnostics sharing</translation>
    </message>
    <message id="settings.diagnostics.sharingStopped">
        <source>Sharing stopped</source>
        <translation>Sharing stopped</translation>
    </message>
    <message id="settings.diagnostics.shareFailed">
        <source>Couldn't start sharing: %1</source>
        <translation>Couldn't start sharing: %1</translation>
    </message>
    <message id="settings.diagnostics.building">
        <source>Building diagnostics bundle…</source>
        <translation>Building diagnostics bundle…</translation>
    </message>
    <message id="settings.diagnostics.crashRecords">
        <source>Crash records</source>
        <translation>Crash records</translation>
    </message>
    <message id="settings.diagnostics.noCrashRecords">
        <source>No crash records yet</source>
        <translation>No crash records yet</translation>
    </message>
    <message id="settings.diagnostics.crashDetail">
        <source>Crash detail</source>
        <translation>Crash detail</translation>
    </message>
    <message id="settings.diagnostics.rawOnly">
        <source>Raw data saved; could not be decoded</source>
        <translation>Raw data saved; could not be decoded</translation>
    </message>
    <message id="settings.diagnostics.noUpdateCheck">
        <source>No successful update check yet</source>
        <translation>No successful update check yet</translation>
    </message>
    <message id="settings.diagnostics.lastCheckDevChannel">
        <source>Last check: dev channel (local network)</source>
        <translation>Last check: dev channel (local network)</translation>
    </message>
    <message id="settings.diagnostics.lastCheckChannelsFile">
        <source>Last check: channels file, version %1</source>
        <translation>Last check: channels file, version %1</translation>
    </message>
    <message id="settings.diagnostics.lastCheckLegacyManifest">
        <source>Last check: old manifest (%1)</source>
        <translation>Last check: old manifest (%1)</translation>
    </message>
    <message id="settings.diagnostics.flagsNotEnabled">
        <source>Not enabled in this build</source>
        <translation>Not enabled in this build</translation>
    </message>
    <message id="settings.diagnostics.flagsNotUsed">
        <source>Not used on this platform</source>
        <translation>Not used on this platform</translation>
    </message>
    <message id="settings.diagnostics.flagsNoFile">
        <source>No switch file received yet; built-in defaults apply</source>
        <translation>No switch file received yet; built-in defaults apply</translation>
    </message>
    <message id="settings.diagnostics.shareOpenHint">
        <source>Open this on your computer</source>
        <translation>Open this on your computer</translation>
    </message>
    <message id="settings.diagnostics.shareTerminalHint">
        <source>Or run in a terminal:</source>
        <translation>Or run in a terminal:</translation>
    </message>
    <message id="settings.diagnostics.shareRetrieved">
        <source>Retrieved %1 time(s)</source>
        <translation>Retrieved %1 time(s)</translation>
    </message>
    <message id="settings.diagnostics.shareStopsIn">
        <source>Stops in %1</source>
        <translation>Stops in %1</translation>
    </message>
    <message id="settings.diagnostics.shareNotice">
        <source>Trusted local network only. Stops automatically in 10 minutes.</source>
        <translation>Trusted local network only. Stops automatically in 10 minutes.</translation>
    </message>
    <message id="settings.diagnostics.stopSharing">
        <source>Stop sharing</source>
        <translation>Stop sharing</translation>
    </message>
    <message id="settings.diagnostics.title">
        <source>Diagnostics</source>
        <translation>Diagnostics</translation>
    </message>
    <message id="settings.diagnostics.engineLogSubtitle">
        <source>Record mpv's own log to a session file and the app log</source>
        <translation>Record mpv's own log to a session file and the app log</translation>
    </message>
    <message id="settings.diagnostics.restartNote">
        <source>Takes effect after restarting the app</source>
        <translation>Takes effect after restarting the app</translation>
    </message>
    <message id="settings.diagnostics.engineLog">
        <source>Engine log</source>
        <translation>Engine log</translation>
    </message>
    <message id="settings.diagnostics.crashRecordsSubtitle">
        <source>Native crashes and ANRs captured on this device</source>
        <translation>Native crashes and ANRs captured on this device</translation>
    </message>
    <message id="settings.diagnostics.shareDiagnosticsBundle">
        <source>Share diagnostics bundle</source>
        <translation>Share diagnostics bundle</translation>
    </message>
    <message id="settings.diagnostics.shareSubtitle">
        <source>Serve a zip over your local network</source>
        <translation>Serve a zip over your local network</translation>
    </message>
    <message id="settings.diagnostics.remoteSwitches">
        <source>Remote switches</source>
        <translation>Remote switches</translation>
    </message>
    <message id="settings.diagnostics.updateSource">
        <source>Update source</source>
        <translation>Update source</translation>
    </message>
    <message id="settings.diagnostics.flagsStatus">
        <source>Version %1 · %2 set remotely</source>
        <translation>Version %1 · %2 set remotely</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.unusable">
        <source>channels file could not be used</source>
        <translation>channels file could not be used</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.rollback">
        <source>channels file older than one already seen</source>
        <translation>channels file older than one already seen</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.signatureUnchecked">
        <source>channels file signature could not be checked</source>
        <translation>channels file signature could not be checked</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.signatureInvalid">
        <source>channels file signature did not verify</source>
        <translation>channels file signature did not verify</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.fetchFailed">
        <source>channels file could not be fetched</source>
        <translation>channels file could not be fetched</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.noKey">
        <source>no signing key in this build</source>
        <translation>no signing key in this build</translation>
    </message>
    <message id="settings.update.retryDownload">
        <source>Retry download</source>
        <translation>Retry download</translation>
    </message>
    <message id="settings.update.later">
        <source>Later</source>
        <translation>Later</translation>
    </message>
    <message id="settings.update.grantPermission">
        <source>Grant Permission</source>
        <translation>Grant Permission</translation>
    </message>
    <message id="settings.update.installNow">
        <source>Install Now</source>
        <translation>Install Now</translation>
    </message>
    <message id="settings.update.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="settings.update.skipVersion">
        <source>Skip this version</source>
        <translation>Skip this version</translation>
    </message>
    <message id="settings.update.remindMeLater">
        <source>Remind me later</source>
        <translation>Remind me later</translation>
    </message>
    <message id="settings.update.downloadUpdate">
        <source>Download Update</source>
        <translation>Download Update</translation>
    </message>
    <message id="settings.update.verifyingUpdate">
        <source>Verifying update…</source>
        <translation>Verifying update…</translation>
    </message>
    <message id="settings.update.latestVersion">
        <source>Kestro v%1 is the latest version.</source>
        <translation>Kestro v%1 is the latest version.</translation>
    </message>
    <message id="settings.update.allowUnknownSources">
        <source>Please allow Kestro to install apps from unknown sources.</source>
        <translation>Please allow Kestro to install apps from unknown sources.</translation>
    </message>
    <message id="settings.update.tvUnknownSourcesPath">
        <source>On your TV: Settings › Device Preferences › Security &amp; restrictions › Unknown sources, then allow Kestro.</source>
        <translation>On your TV: Settings › Device Preferences › Security &amp; restrictions › Unknown sources, then allow Kestro.</translation>
    </message>
    <message id="settings.update.developerOptionsHint">
        <source>If the toggle is greyed out, enable Developer options first.</source>
        <translation>If the toggle is greyed out, enable Developer options first.</translation>
    </message>
    <message id="settings.update.requiredMessage">
        <source>This update is required to keep using Kestro. Please install it to continue.</source>
        <translation>This update is required to keep using Kestro. Please install it to continue.</translation>
    </message>
    <message id="settings.update.readyToInstall">
        <source>Kestro v%1 is ready to install.</source>
        <translation>Kestro v%1 is ready to install.</translation>
    </message>
    <message id="settings.update.withdrawnMessage">
        <source>This version was withdrawn after it was downloaded, so it will not be installed. The downloaded package has been deleted.</source>
        <translation>This version was withdrawn after it was downloaded, so it will not be installed. The downloaded package has been deleted.</translation>
    </message>
    <message id="settings.update.installFailed">
        <source>Installation could not be started</source>
        <translation>Installation could not be started</translation>
    </message>
    <message id="settings.update.verificationFailed">
        <source>The downloaded file failed verification</source>
        <translation>The downloaded file failed verification</translation>
    </message>
    <message id="settings.update.invalidInfo">
        <source>The update information is invalid. Please try again later.</source>
        <translation>The update information is invalid. Please try again later.</translation>
    </message>
    <message id="settings.update.serverUnreachable">
        <source>Couldn't reach the update server. Please try again later.</source>
        <translation>Couldn't reach the update server. Please try again later.</translation>
    </message>
    <message id="settings.update.offline">
        <source>No internet connection. Please check your network and try again.</source>
        <translation>No internet connection. Please check your network and try again.</translation>
    </message>
    <message id="settings.update.downloadFailed">
        <source>Download failed</source>
        <translation>Download failed</translation>
    </message>
    <message id="settings.update.reDownloading">
        <source>Re-downloading…</source>
        <translation>Re-downloading…</translation>
    </message>
    <message id="settings.update.downloading">
        <source>Downloading...</source>
        <translation>Downloading...</translation>
    </message>
    <message id="settings.update.connectionLostRetrying">
        <source>Connection lost, retrying…</source>
        <translation>Connection lost, retrying…</translation>
    </message>
    <message id="settings.update.secondsLeft">
        <source>%1 s left</source>
        <translation>%1 s left</translation>
    </message>
    <message id="settings.update.calculating">
        <source>Calculating…</source>
        <translation>Calculating…</translation>
    </message>
    <message id="settings.update.downloadProgressSpoken">
        <source>Downloading, %1 percent complete</source>
        <translation>Downloading, %1 percent complete</translation>
    </message>
    <message id="settings.update.whatsNew">
        <source>What's New</source>
        <translation>What's New</translation>
    </message>
    <message id="settings.update.noReleaseNotes">
        <source>No release notes for this version.</source>
        <translation>No release notes for this version.</translation>
    </message>
    <message id="settings.update.updateDownloaded">
        <source>Update downloaded</source>
        <translation>Update downloaded</translation>
    </message>
    <message id="settings.update.installPermissionRequired">
        <source>Install permission required</source>
        <translation>Install permission required</translation>
    </message>
    <message id="settings.update.upToDate">
        <source>You're up to date!</source>
        <translation>You're up to date!</translation>
    </message>
    <message id="settings.update.updateRequired">
        <source>Update required</source>
        <translation>Update required</translation>
    </message>
    <message id="settings.update.checkUpdates">
        <source>Check for Updates</source>
        <translation>Check for Updates</translation>
    </message>
    <message id="settings.update.newVersionAvailable">
        <source>New version available: v%1</source>
        <translation>New version available: v%1</translation>
    </message>
    <message id="settings.update.updateWithdrawn">
        <source>Update withdrawn</source>
        <translation>Update withdrawn</translation>
    </message>
    <message id="settings.update.failedCheckUpdates">
        <source>Failed to check for updates</source>
        <translation>Failed to check for updates</translation>
    </message>
    <message id="settings.update.neverChecked">
        <source>Never checked</source>
        <translation>Never checked</translation>
    </message>
    <message id="settings.update.lastChecked">
        <source>Last checked: %1</source>
        <translation>Last checked: %1</translation>
    </message>
    <message id="settings.update.autoCheckOn">
        <source>Kestro will check for updates automatically</source>
        <translation>Kestro will check for updates automatically</translation>
    </message>
    <message id="settings.update.autoCheckOff">
        <source>Check for updates manually</source>
        <translation>Check for updates manually</translation>
    </message>
    <message id="settings.update.automaticUpdates">
        <source>Automatic Updates</source>
        <translation>Automatic Updates</translation>
    </message>
    <message id="settings.update.clearSkippedVersion">
        <source>Clear skipped version</source>
        <translation>Clear skipped version</translation>
    </message>
    <message id="settings.update.skipCleared">
        <source>You'll be notified about this version again</source>
        <translation>You'll be notified about this version again</translation>
    </message>
    <message id="settings.update.betaChannel.enabledSubtitle">
        <source>Get beta builds before they are released; they may be less stable. Turning this off keeps your current version until a stable release catches up.</source>
        <translation>Get beta builds before they are released; they may be less stable. Turning this off keeps your current version until a stable release catches up.</translation>
    </message>
    <message id="settings.update.betaChannel.disabledSubtitle">
        <source>Stable releases only</source>
        <translation>Stable releases only</translation>
    </message>
    <message id="settings.update.betaChannel.title">
        <source>Join beta</source>
        <translation>Join beta</translation>
    </message>
    <message id="settings.whatsNew.gotIt">
        <source>Got It</source>
        <translation>Got It</translation>
    </message>
    <message id="settings.whatsNew.title">
        <source>What's New</source>
        <translation>What's New</translation>
    </message>
    <message id="settings.whatsNew.version">
        <source>Version %1</source>
        <translation>Version %1</translation>
    </message>
    <message id="settings.about.title">
        <source>About Kestro</source>
        <translation>About Kestro</translation>
    </message>
    <message id="settings.about.description">
        <source>A cross-platform media player supporting multiple sources including SMB, Emby, IPTV, and more.</source>
        <translation>A cross-platform media player supporting multiple sources including SMB, Emby, IPTV, and more.</translation>
    </message>
    <message id="settings.feedback.title">
        <source>Feedback &amp; Support</source>
        <translation>Feedback &amp; Support</translation>
    </message>
    <message id="settings.feedback.subtitle">
        <source>Report issues or suggest features</source>
        <translation>Report issues or suggest features</translation>
    </message>
    <message id="settings.feedback.openFailed">
        <source>Could not open feedback page</source>
        <translation>Could not open feedback page</translation>
    </message>
    <message id="settings.licenses.viewAll">
        <source>View all licenses</source>
        <translation>View all licenses</translation>
    </message>
    <message id="settings.licenses.viewAllSubtitle">
        <source>Full license texts of the UI toolkit and of every package this app uses</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>Full license texts of the UI toolkit and of every package this app uses</translation>
    </message>
    <message id="settings.licenses.viewSource">
        <source>View source</source>
        <translation>View source</translation>
    </message>
    <message id="settings.licenses.noLinkHandler">
        <source>No app on this device can open the link. Its address is shown on the item.</source>
        <translation>No app on this device can open the link. Its address is shown on the item.</translation>
    </message>
    <message id="settings.licenses.dualLicense">
        <source>Available under %1; used here under %2</source>
        <translation>Available under %1; used here under %2</translation>
    </message>
    <message id="settings.licenses.title">
        <source>Open Source Licenses</source>
        <translation>Open Source Licenses</translation>
    </message>
    <message id="settings.licenses.subtitle">
        <source>Third-party software used in this app</source>
        <translation>Third-party software used in this app</translation>
    </message>
    <message id="settings.licenses.lgplTitle">
        <source>LGPL libraries</source>
        <translation>LGPL libraries</translation>
    </message>
    <message id="settings.licenses.lgplIntro">
        <source>Kestro plays media with libmpv and FFmpeg, free software licensed under the GNU Lesser General Public License (LGPL). They ship as separate libraries, not compiled into the app's own code. Below are the exact builds in this version, where to get their complete source code, and how to replace them with builds of your own.</source>
        <translation>Kestro plays media with libmpv and FFmpeg, free software licensed under the GNU Lesser General Public License (LGPL). They ship as separate libraries, not compiled into the app's own code. Below are the exact builds in this version, where to get their complete source code, and how to replace them with builds of your own.</translation>
    </message>
    <message id="settings.licenses.sourceOffer">
        <source>If a link stops working, email %1 to ask for the complete corresponding source code, and we will provide it.</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>If a link stops working, email %1 to ask for the complete corresponding source code, and we will provide it.</translation>
    </message>
    <message id="settings.licenses.engineTitle">
        <source>Playback engine (libmpv)</source>
        <translation>Playback engine (libmpv)</translation>
    </message>
    <message id="settings.licenses.engineSystem">
        <source>Kestro plays media with this system&apos;s libmpv. It, FFmpeg and the libraries below are Debian packages: each a separate shared library that the package manager installs, not compiled into the app&apos;s own code. Each row names the exact package version and the archive that keeps its complete source.</source>
        <translation>Kestro plays media with this system&apos;s libmpv. It, FFmpeg and the libraries below are Debian packages: each a separate shared library that the package manager installs, not compiled into the app&apos;s own code. Each row names the exact package version and the archive that keeps its complete source.</translation>
    </message>
    <message id="settings.licenses.loadedNow">
        <source>Loaded now: %1</source>
        <translation>Loaded now: %1</translation>
    </message>
    <message id="settings.licenses.engineLibraries">
        <source>The libraries libmpv links directly</source>
        <translation>The libraries libmpv links directly</translation>
    </message>
    <message id="settings.licenses.debianSource">
        <source>Debian source package %1, version %2</source>
        <translation>Debian source package %1, version %2</translation>
    </message>
    <message id="settings.licenses.replaceSystemBody">
        <source>Each library is a shared library of the system. To use a modified libmpv, build it with the same interface and start Kestro with LIBMPV_LIBRARY_PATH set to its file; the other libraries are replaced the same way, through the system&apos;s library search path.</source>
        <translation>Each library is a shared library of the system. To use a modified libmpv, build it with the same interface and start Kestro with LIBMPV_LIBRARY_PATH set to its file; the other libraries are replaced the same way, through the system&apos;s library search path.</translation>
    </message>
    <message id="settings.licenses.subtitleFontBeside">
        <source>The font the playback engine draws text subtitles with, carried beside the app. Copyright 2014-2021 Adobe (http://www.adobe.com/).</source>
        <translation>The font the playback engine draws text subtitles with, carried beside the app. Copyright 2014-2021 Adobe (http://www.adobe.com/).</translation>
    </message>
    <message id="settings.licenses.licenseInCopyright">
        <source>License in the copyright text</source>
        <translation>License in the copyright text</translation>
    </message>
    <message id="settings.licenses.bundledComponents">
        <source>Bundled components</source>
        <translation>Bundled components</translation>
    </message>
    <message id="settings.licenses.systemPackages">
        <source>Packages this app uses</source>
        <translation>Packages this app uses</translation>
    </message>
    <message id="settings.licenses.replaceTitle">
        <source>Using your own build</source>
        <translation>Using your own build</translation>
    </message>
    <message id="settings.licenses.everythingElse">
        <source>Everything else</source>
        <translation>Everything else</translation>
    </message>
    <message id="settings.licenses.freetypeNotice">
        <source>Portions of this software are copyright © 2024 The FreeType Project (www.freetype.org). All rights reserved.</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>Portions of this software are copyright © 2024 The FreeType Project (www.freetype.org). All rights reserved.</translation>
    </message>
    <message id="settings.privacy.title">
        <source>Privacy Policy</source>
        <translation>Privacy Policy</translation>
    </message>
    <message id="settings.privacy.subtitle">
        <source>How we handle your data</source>
        <translation>How we handle your data</translation>
    </message>
    <message id="player.subtitle">
        <source>Subtitle</source>
        <translation>Subtitle</translation>
    </message>
    <message id="player.failedPlay">
        <source>Failed to play: %1</source>
        <translation>Failed to play: %1</translation>
    </message>
    <message id="player.videoFormatUnsupported">
        <source>This device can't decode this video's picture format, so it can't be played here.</source>
        <translation>This device can't decode this video's picture format, so it can't be played here.</translation>
    </message>
    <message id="player.unrecognizedFile">
        <source>This device can't recognize this file's format. It may not be a video, or what arrived was not the file itself — for example a sign-in page from the server, or an incomplete download. Please try again.</source>
        <translation>This device can't recognize this file's format. It may not be a video, or what arrived was not the file itself — for example a sign-in page from the server, or an incomplete download. Please try again.</translation>
    </message>
    <message id="player.unknownRealVideoCodec">
        <source>unknown RealVideo codec</source>
        <translation>unknown RealVideo codec</translation>
    </message>
    <message id="player.resumedFromOtherDevice">
        <source>Resumed from where another device left off</source>
        <translation>Resumed from where another device left off</translation>
    </message>
    <message id="player.audioBusy">
        <source>Can't play right now: another app is using audio (e.g. a call)</source>
        <translation>Can't play right now: another app is using audio (e.g. a call)</translation>
    </message>
    <message id="player.removeFavorites">
        <source>Remove from favorites</source>
        <translation>Remove from favorites</translation>
    </message>
    <message id="player.addFavorites">
        <source>Add to favorites</source>
        <translation>Add to favorites</translation>
    </message>
    <message id="player.actionFailed">
        <source>Action failed</source>
        <translation>Action failed</translation>
    </message>
    <message id="player.addPlaylist">
        <source>Add to Playlist</source>
        <translation>Add to Playlist</translation>
    </message>
    <message id="player.addedToPlaylist">
        <source>Added to "%1"</source>
        <translation>Added to "%1"</translation>
    </message>
    <message id="player.noPlaylistsAvailable">
        <source>No playlists available. Create a playlist first.</source>
        <translation>No playlists available. Create a playlist first.</translation>
    </message>
    <message id="player.smbUnsupported">
        <source>Opening files from network shares (SMB) isn't supported on this platform.</source>
        <translation>Opening files from network shares (SMB) isn't supported on this platform.</translation>
    </message>
    <message id="player.smbPrepareFailed">
        <source>Couldn't prepare this network share for playback. Please try again.</source>
        <translation>Couldn't prepare this network share for playback. Please try again.</translation>
    </message>
    <message id="player.switching">
        <source>Switching to: %1</source>
        <translation>Switching to: %1</translation>
    </message>
    <message id="player.buffering">
        <source>Buffering…</source>
        <translation>Buffering…</translation>
    </message>
    <message id="player.connecting">
        <source>Connecting…</source>
        <translation>Connecting…</translation>
    </message>
    <message id="player.reconnectingAttempt">
        <source>Reconnecting... (%1/%2)</source>
        <translation>Reconnecting... (%1/%2)</translation>
    </message>
    <message id="player.buffered">
        <source>Buffered %1 / %2</source>
        <translation>Buffered %1 / %2</translation>
    </message>
    <message id="player.checkingServer">
        <source>Checking server...</source>
        <translation>Checking server...</translation>
    </message>
    <message id="player.retryCountdown">
        <source>Connection unstable. Retrying in %1s</source>
        <translation>Connection unstable. Retrying in %1s</translation>
    </message>
    <message id="player.tapToRetry">
        <source>Tap to retry now</source>
        <translation>Tap to retry now</translation>
    </message>
    <message id="player.serverUnreachable">
        <source>Can't reach the server. It may be offline, or this device is off the network.</source>
        <translation>Can't reach the server. It may be offline, or this device is off the network.</translation>
    </message>
    <message id="player.streamStopped">
        <source>The video stream stopped, but the source is still reachable. Retrying usually fixes it.</source>
        <translation>The video stream stopped, but the source is still reachable. Retrying usually fixes it.</translation>
    </message>
    <message id="player.playbackStopped">
        <source>Playback stopped</source>
        <translation>Playback stopped</translation>
    </message>
    <message id="player.exit">
        <source>Exit</source>
        <translation>Exit</translation>
    </message>
    <message id="player.startFailed">
        <source>Couldn't start playback</source>
        <translation>Couldn't start playback</translation>
    </message>
    <message id="player.exitPlayer">
        <source>Exit Player?</source>
        <translation>Exit Player?</translation>
    </message>
    <message id="player.exitMessage">
        <source>Are you sure you want to exit the player?</source>
        <translation>Are you sure you want to exit the player?</translation>
    </message>
    <message id="player.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
    <message id="player.fileUnreadable">
        <source>This file couldn't be read. It may have been moved or deleted, or this app may no longer have permission to open it.</source>
        <translation>This file couldn't be read. It may have been moved or deleted, or this app may no longer have permission to open it.</translation>
    </message>
    <message id="player.nothingPlayable">
        <source>Nothing in this file can be played on this device: no picture or sound could be decoded (the file may be damaged, or its format may not be supported here).</source>
        <translation>Nothing in this file can be played on this device: no picture or sound could be decoded (the file may be damaged, or its format may not be supported here).</translation>
    </message>
    <message id="player.openFailed">
        <source>The player couldn't open this video. Please try again.</source>
        <translation>The player couldn't open this video. Please try again.</translation>
    </message>
    <message id="player.sourceOffline">
        <source>The source may be offline, or the file may have been moved or renamed.</source>
        <translation>The source may be offline, or the file may have been moved or renamed.</translation>
    </message>
    <message id="player.sourceRemoved">
        <source>This video's source has been removed, so it can't be played.</source>
        <translation>This video's source has been removed, so it can't be played.</translation>
    </message>
    <message id="player.undecodableNoSoundCodec">
        <source>This video's picture can't be decoded (the file may be damaged, or this device may not support %1), and the file has no sound to play.</source>
        <translation>This video's picture can't be decoded (the file may be damaged, or this device may not support %1), and the file has no sound to play.</translation>
    </message>
    <message id="player.undecodableNoSound">
        <source>This video's picture can't be decoded (the file may be damaged, or this device may not support its format), and the file has no sound to play.</source>
        <translation>This video's picture can't be decoded (the file may be damaged, or this device may not support its format), and the file has no sound to play.</translation>
    </message>
    <message id="player.connectingServer">
        <source>Connecting to server...</source>
        <translation>Connecting to server...</translation>
    </message>
    <message id="player.loadingVideo">
        <source>Loading video...</source>
        <translation>Loading video...</translation>
    </message>
    <message id="player.restoringPosition">
        <source>Restoring position...</source>
        <translation>Restoring position...</translation>
    </message>
    <message id="player.reconnectingShort">
        <source>Reconnecting...</source>
        <translation>Reconnecting...</translation>
    </message>
    <message id="player.playbackSpeed">
        <source>Playback Speed</source>
        <translation>Playback Speed</translation>
    </message>
    <message id="player.normal">
        <source>Normal</source>
        <translation>Normal</translation>
    </message>
    <message id="player.markUnwatched">
        <source>Mark as Unwatched</source>
        <translation>Mark as Unwatched</translation>
    </message>
    <message id="player.markWatched">
        <source>Mark as Watched</source>
        <translation>Mark as Watched</translation>
    </message>
    <message id="player.deleteVideo">
        <source>Delete Video</source>
        <translation>Delete Video</translation>
    </message>
    <message id="player.deleteInUse">
        <source>Couldn't delete: the file is still in use. Please try again in a moment.</source>
        <translation>Couldn't delete: the file is still in use. Please try again in a moment.</translation>
    </message>
    <message id="player.failedDelete">
        <source>Failed to delete: %1</source>
        <translation>Failed to delete: %1</translation>
    </message>
    <message id="player.deleteConfirm">
        <source>Are you sure you want to delete "%1"?

This action cannot be undone.</source>
        <translation>Are you sure you want to delete "%1"?

This action cannot be undone.</translation>
    </message>
    <message id="player.markedWatched">
        <source>Marked as watched</source>
        <translation>Marked as watched</translation>
    </message>
    <message id="player.markedUnwatched">
        <source>Marked as unwatched</source>
        <translation>Marked as unwatched</translation>
    </message>
    <message id="player.keyboardShortcuts">
        <source>Keyboard Shortcuts</source>
        <translation>Keyboard Shortcuts</translation>
    </message>
    <message id="player.playPause">
        <source>Play / Pause</source>
        <translation>Play / Pause</translation>
    </message>
    <message id="player.rewind10">
        <source>Rewind 10s</source>
        <translation>Rewind 10s</translation>
    </message>
    <message id="player.forward10">
        <source>Forward 10s</source>
        <translation>Forward 10s</translation>
    </message>
    <message id="player.muteUnmute">
        <source>Mute / Unmute</source>
        <translation>Mute / Unmute</translation>
    </message>
    <message id="player.decreaseSpeed">
        <source>Decrease Speed</source>
        <translation>Decrease Speed</translation>
    </message>
    <message id="player.increaseSpeed">
        <source>Increase Speed</source>
        <translation>Increase Speed</translation>
    </message>
    <message id="player.subtitleSelection">
        <source>Subtitle Selection</source>
        <translation>Subtitle Selection</translation>
    </message>
    <message id="player.nextEpisode">
        <source>Next Episode</source>
        <translation>Next Episode</translation>
    </message>
    <message id="player.seekPercent">
        <source>Seek to 0%–90%</source>
        <translation>Seek to 0%–90%</translation>
    </message>
    <message id="player.showHelp">
        <source>Show This Help</source>
        <translation>Show This Help</translation>
    </message>
    <message id="player.skipIntro">
        <source>Skip Intro</source>
        <translation>Skip Intro</translation>
    </message>
    <message id="player.skipCredits">
        <source>Skip Credits</source>
        <translation>Skip Credits</translation>
    </message>
    <message id="player.softwareDecodeNoPicture">
        <source>This video can only be decoded in software, and this device couldn't show its picture: there is sound but no picture.</source>
        <translation>This video can only be decoded in software, and this device couldn't show its picture: there is sound but no picture.</translation>
    </message>
    <message id="player.hardwareDecodeNoPicture">
        <source>This video can't be hardware-decoded, so with the video on its own layer there is sound but no picture. Turn off “Video on its own layer” in playback settings and restart the app to play it.</source>
        <translation>This video can't be hardware-decoded, so with the video on its own layer there is sound but no picture. Turn off “Video on its own layer” in playback settings and restart the app to play it.</translation>
    </message>
    <message id="player.playQueue">
        <source>Play Queue</source>
        <translation>Play Queue</translation>
    </message>
    <message id="player.playbackSettings">
        <source>Playback Settings</source>
        <translation>Playback Settings</translation>
    </message>
    <message id="player.rotatePicture">
        <source>Rotate picture</source>
        <translation>Rotate picture</translation>
    </message>
    <message id="player.rotateUnavailable">
        <source>Not available while the video is on its own layer. Turn off “Independent video layer” below to use it.</source>
        <translation>Not available while the video is on its own layer. Turn off “Independent video layer” below to use it.</translation>
    </message>
    <message id="player.orientation">
        <source>Orientation</source>
        <translation>Orientation</translation>
    </message>
    <message id="player.portrait">
        <source>Portrait</source>
        <translation>Portrait</translation>
    </message>
    <message id="player.landscape">
        <source>Landscape</source>
        <translation>Landscape</translation>
    </message>
    <message id="player.off">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="player.videoCodecUnsupported">
        <source>This device can't decode this video's picture (%1), so it can't be played here.</source>
        <translation>This device can't decode this video's picture (%1), so it can't be played here.</translation>
    </message>
    <message id="player.skippedWatchedEpisodes" numerus="yes">
        <source>Skipped %n watched episodes</source>
        <translation>
            <numerusform>Skipped %n watched episode</numerusform>
            <numerusform>Skipped %n watched episodes</numerusform>
        </translation>
    </message>
    <message id="player.speedBoost.label">
        <source>%1× speed</source>
        <translation>%1× speed</translation>
    </message>
    <message id="player.audioTrack.title">
        <source>Audio Track</source>
        <translation>Audio Track</translation>
    </message>
    <message id="player.audioTrack.unknownLanguage">
        <source>Unknown</source>
        <translation>Unknown</translation>
    </message>
    <message id="player.audioTrack.default">
        <source>Default</source>
        <translation>Default</translation>
    </message>
    <message id="player.audioTrack.noAudioTracks">
        <source>No audio tracks available</source>
        <translation>No audio tracks available</translation>
    </message>
    <message id="player.audioTrack.channels">
        <source>%1 ch</source>
        <translation>%1 ch</translation>
    </message>
    <message id="player.videoTrack.title">
        <source>Video Track</source>
        <translation>Video Track</translation>
    </message>
    <message id="player.videoTrack.noAlternateVideo">
        <source>No alternate video tracks</source>
        <translation>No alternate video tracks</translation>
    </message>
    <message id="player.audioDelay.title">
        <source>Audio Delay</source>
        <translation>Audio Delay</translation>
    </message>
    <message id="player.audioDelay.reset">
        <source>Reset</source>
        <translation>Reset</translation>
    </message>
    <message id="player.audioDelay.hint">
        <source>Positive = audio delayed, negative = audio earlier</source>
        <translation>Positive = audio delayed, negative = audio earlier</translation>
    </message>
    <message id="player.subtitleStyle.title">
        <source>Subtitle Style</source>
        <translation>Subtitle Style</translation>
    </message>
    <message id="player.subtitleStyle.fontSize">
        <source>Font Size</source>
        <translation>Font Size</translation>
    </message>
    <message id="player.subtitleStyle.verticalPosition">
        <source>Vertical Position</source>
        <translation>Vertical Position</translation>
    </message>
    <message id="player.subtitleStyle.subtitleDelay">
        <source>Subtitle Delay</source>
        <translation>Subtitle Delay</translation>
    </message>
    <message id="player.subtitleStyle.delayHint">
        <source>Positive = subtitles later, negative = subtitles earlier</source>
        <translation>Positive = subtitles later, negative = subtitles earlier</translation>
    </message>
    <message id="player.subtitleStyle.restoreDefaults">
        <source>Restore Defaults</source>
        <translation>Restore Defaults</translation>
    </message>
    <message id="player.aspectRatio.title">
        <source>Aspect Ratio</source>
        <translation>Aspect Ratio</translation>
    </message>
    <message id="player.aspectRatio.stretch">
        <source>Stretch</source>
        <translation>Stretch</translation>
    </message>
    <message id="player.aspectRatio.cover">
        <source>Cover</source>
        <translation>Cover</translation>
    </message>
    <message id="player.aspectRatio.fit">
        <source>Fit</source>
        <translation>Fit</translation>
    </message>
    <message id="player.aspectRatio.auto">
        <source>Auto</source>
        <translation>Auto</translation>
    </message>
    <message id="player.aspectRatio.ratio4x3">
        <source>4:3</source>
        <translation>4:3</translation>
    </message>
    <message id="player.aspectRatio.ratio16x9">
        <source>16:9</source>
        <translation>16:9</translation>
    </message>
    <message id="player.repeatMode.title">
        <source>Repeat</source>
        <translation>Repeat</translation>
    </message>
    <message id="player.repeatMode.all">
        <source>Repeat All</source>
        <translation>Repeat All</translation>
    </message>
    <message id="player.repeatMode.one">
        <source>Repeat One</source>
        <translation>Repeat One</translation>
    </message>
    <message id="player.repeatMode.off">
        <source>Off</source>
        <translation>Off</translation>
    </message>
    <message id="player.stats.playbackStats">
        <source>Playback Stats</source>
        <translation>Playback Stats</translation>
    </message>
    <message id="player.stats.title">
        <source>Playback Info</source>
        <translation>Playback Info</translation>
    </message>
    <message id="player.stats.filtered">
        <source>%1 filtered</source>
        <translation>%1 filtered</translation>
    </message>
    <message id="player.stats.resolution">
        <source>Resolution</source>
        <translation>Resolution</translation>
    </message>
    <message id="player.stats.video">
        <source>Video</source>
        <translation>Video</translation>
    </message>
    <message id="player.stats.audio">
        <source>Audio</source>
        <translation>Audio</translation>
    </message>
    <message id="player.stats.fps">
        <source>FPS</source>
        <translation>FPS</translation>
    </message>
    <message id="player.stats.videoBitrate">
        <source>Video Bitrate</source>
        <translation>Video Bitrate</translation>
    </message>
    <message id="player.stats.netIn">
        <source>Net In</source>
        <translation>Net In</translation>
    </message>
    <message id="player.stats.audioBitrate">
        <source>Audio Bitrate</source>
        <translation>Audio Bitrate</translation>
    </message>
    <message id="player.stats.buffer">
        <source>Buffer</source>
        <translation>Buffer</translation>
    </message>
    <message id="player.stats.decoder">
        <source>Decoder</source>
        <translation>Decoder</translation>
    </message>
    <message id="player.stats.dropped">
        <source>Dropped</source>
        <translation>Dropped</translation>
    </message>
    <message id="player.stats.danmakuJitter">
        <source>Danmaku Jitter</source>
        <translation>Danmaku Jitter</translation>
    </message>
    <message id="player.stats.uiFrames">
        <source>UI Frames</source>
        <translation>UI Frames</translation>
    </message>
    <message id="player.stats.build">
        <source>Build</source>
        <translation>Build</translation>
    </message>
    <message id="player.stats.raster">
        <source>Raster</source>
        <translation>Raster</translation>
    </message>
    <message id="player.stats.rasterSplit">
        <source>Raster Split</source>
        <translation>Raster Split</translation>
    </message>
    <message id="player.stats.positionEvents">
        <source>Position Ev.</source>
        <translation>Position Ev.</translation>
    </message>
    <message id="player.stats.surface">
        <source>Surface</source>
        <translation>Surface</translation>
    </message>
    <message id="player.stats.display">
        <source>Display</source>
        <translation>Display</translation>
    </message>
    <message id="player.stats.mpvVo">
        <source>mpv VO</source>
        <translation>mpv VO</translation>
    </message>
    <message id="player.stats.mpvSize">
        <source>mpv Size</source>
        <translation>mpv Size</translation>
    </message>
    <message id="player.stats.audioOut">
        <source>Audio Out</source>
        <translation>Audio Out</translation>
    </message>
    <message id="player.stats.subtitles">
        <source>Subtitles</source>
        <translation>Subtitles</translation>
    </message>
    <message id="player.stats.remoteFlags">
        <source>Remote Flags</source>
        <translation>Remote Flags</translation>
    </message>
    <message id="player.stats.videoPlane">
        <source>Video Plane</source>
        <translation>Video Plane</translation>
    </message>
    <message id="player.stats.osdPlane">
        <source>OSD Plane</source>
        <translation>OSD Plane</translation>
    </message>
    <message id="player.stats.device">
        <source>Device</source>
        <translation>Device</translation>
    </message>
    <message id="player.stats.cjkFonts">
        <source>CJK Fonts</source>
        <translation>CJK Fonts</translation>
    </message>
    <message id="player.stats.lastExit">
        <source>Last Exit</source>
        <translation>Last Exit</translation>
    </message>
    <message id="player.stats.pairs">
        <source>pairs: %1</source>
        <translation>pairs: %1</translation>
    </message>
    <message id="player.videoUndecodable.codecWithDepth">
        <source>%1, %2-bit</source>
        <translation>%1, %2-bit</translation>
    </message>
    <message id="player.videoUndecodable.badgeWithCodec">
        <source>Can't decode (%1): sound only</source>
        <translation>Can't decode (%1): sound only</translation>
    </message>
    <message id="player.videoUndecodable.badge">
        <source>Can't decode: sound only</source>
        <translation>Can't decode: sound only</translation>
    </message>
    <message id="player.videoUndecodable.picture">
        <source>Picture</source>
        <translation>Picture</translation>
    </message>
    <message id="player.videoUndecodable.midStreamWithCodec">
        <source>The rest of this video's picture can't be decoded (the file may be damaged, or this device may not support %1). Only the sound will continue.</source>
        <translation>The rest of this video's picture can't be decoded (the file may be damaged, or this device may not support %1). Only the sound will continue.</translation>
    </message>
    <message id="player.videoUndecodable.midStream">
        <source>The rest of this video's picture can't be decoded (the file may be damaged, or this device may not support its format). Only the sound will continue.</source>
        <translation>The rest of this video's picture can't be decoded (the file may be damaged, or this device may not support its format). Only the sound will continue.</translation>
    </message>
    <message id="player.videoUndecodable.atStartWithCodec">
        <source>This video's picture can't be decoded (the file may be damaged, or this device may not support %1). Only the sound will play.</source>
        <translation>This video's picture can't be decoded (the file may be damaged, or this device may not support %1). Only the sound will play.</translation>
    </message>
    <message id="player.videoUndecodable.atStart">
        <source>This video's picture can't be decoded (the file may be damaged, or this device may not support its format). Only the sound will play.</source>
        <translation>This video's picture can't be decoded (the file may be damaged, or this device may not support its format). Only the sound will play.</translation>
    </message>
    <message id="player.openFailure.certificateTitle">
        <source>Can't connect securely</source>
        <translation>Can't connect securely</translation>
    </message>
    <message id="player.openFailure.back">
        <source>Back</source>
        <translation>Back</translation>
    </message>
    <message id="player.openFailure.redirectedNote">
        <source>The server sent playback on to a different address, and it's that address's certificate that failed.</source>
        <translation>The server sent playback on to a different address, and it's that address's certificate that failed.</translation>
    </message>
    <message id="player.openFailure.trustHint">
        <source>If this is your own server and you trust it, you can turn off "Verify TLS certificate" in the source's settings.</source>
        <translation>If this is your own server and you trust it, you can turn off "Verify TLS certificate" in the source's settings.</translation>
    </message>
    <message id="player.openFailure.credentialsTitle">
        <source>Can't play: credentials needed</source>
        <translation>Can't play: credentials needed</translation>
    </message>
    <message id="player.openFailure.credentialsBody">
        <source>Playback can start once they've been entered again.</source>
        <translation>Playback can start once they've been entered again.</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.generic">
        <source>The server's security certificate couldn't be verified. Playback was stopped to protect your account.</source>
        <translation>The server's security certificate couldn't be verified. Playback was stopped to protect your account.</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.selfSigned">
        <source>The server uses a self-signed certificate that this device can't verify. Playback was stopped to protect your account.</source>
        <translation>The server uses a self-signed certificate that this device can't verify. Playback was stopped to protect your account.</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.untrusted">
        <source>This device doesn't trust the server's security certificate. Playback was stopped to protect your account.</source>
        <translation>This device doesn't trust the server's security certificate. Playback was stopped to protect your account.</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.hostMismatch">
        <source>The server's security certificate doesn't match the address being played. Playback was stopped to protect your account.</source>
        <translation>The server's security certificate doesn't match the address being played. Playback was stopped to protect your account.</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.notYetValid">
        <source>The server's security certificate isn't valid yet, or this device's date and time are wrong. Playback was stopped to protect your account.</source>
        <translation>The server's security certificate isn't valid yet, or this device's date and time are wrong. Playback was stopped to protect your account.</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.expired">
        <source>The server's security certificate has expired. Playback was stopped to protect your account. Ask the server's administrator to renew it.</source>
        <translation>The server's security certificate has expired. Playback was stopped to protect your account. Ask the server's administrator to renew it.</translation>
    </message>
    <message id="player.videoPlane.subtitlesFallbackNotice">
        <source>Engine-drawn subtitles ran into a problem on this device and were turned off automatically. Text subtitles are shown the basic way; image subtitles (such as PGS or VobSub) can't be shown for now. You can turn it back on in playback settings.</source>
        <translation>Engine-drawn subtitles ran into a problem on this device and were turned off automatically. Text subtitles are shown the basic way; image subtitles (such as PGS or VobSub) can't be shown for now. You can turn it back on in playback settings.</translation>
    </message>
    <message id="player.textureSubtitles.offByRemote">
        <source>Turned off remotely for now.</source>
        <translation>Turned off remotely for now.</translation>
    </message>
    <message id="player.textureSubtitles.offSlow">
        <source>Turned off automatically: playback could not keep up on this device. Turn it on to try again.</source>
        <translation>Turned off automatically: playback could not keep up on this device. Turn it on to try again.</translation>
    </message>
    <message id="player.textureSubtitles.offUnresponsive">
        <source>Turned off automatically: the video output stopped responding. Restart the app to try again.</source>
        <translation>Turned off automatically: the video output stopped responding. Restart the app to try again.</translation>
    </message>
    <message id="player.textureSubtitles.offAfterProblem">
        <source>Turned off automatically after a problem. Turn it on to try again.</source>
        <translation>Turned off automatically after a problem. Turn it on to try again.</translation>
    </message>
    <message id="player.textureSubtitles.engineDrawn">
        <source>Subtitles drawn by the playback engine</source>
        <translation>Subtitles drawn by the playback engine</translation>
    </message>
    <message id="player.subtitleEffects.heldOverUser">
        <source>Required on remotely; your choice is kept for when that ends.</source>
        <translation>Required on remotely; your choice is kept for when that ends.</translation>
    </message>
    <message id="player.subtitleEffects.byRemote">
        <source>Turned on remotely for now.</source>
        <translation>Turned on remotely for now.</translation>
    </message>
    <message id="player.subtitleEffects.appDrawnNote">
        <source>Subtitles are drawn by the app right now, so this only hides positioned effect lines.</source>
        <translation>Subtitles are drawn by the app right now, so this only hides positioned effect lines.</translation>
    </message>
    <message id="player.subtitleEffects.simplify">
        <source>Simplify subtitle effects</source>
        <translation>Simplify subtitle effects</translation>
    </message>
    <message id="player.subtitleEffects.description">
        <source>Turn on if ASS subtitles with heavy effects (moving signs, karaoke) stutter: positioned effect lines (signs, per-syllable karaoke, drawings) are hidden, and the remaining dialogue is shown as plain lines in the standard subtitle style at the bottom.</source>
        <translation>Turn on if ASS subtitles with heavy effects (moving signs, karaoke) stutter: positioned effect lines (signs, per-syllable karaoke, drawings) are hidden, and the remaining dialogue is shown as plain lines in the standard subtitle style at the bottom.</translation>
    </message>
    <message id="player.bitmapSubtitle.tag">
        <source>Image</source>
        <translation>Image</translation>
    </message>
    <message id="player.bitmapSubtitle.menu.unavailable">
        <source>Not available in the current playback mode</source>
        <translation>Not available in the current playback mode</translation>
    </message>
    <message id="player.bitmapSubtitle.notice.message">
        <source>Image subtitles (such as PGS or VobSub) can't be shown on this device right now. Please pick a text subtitle.</source>
        <translation>Image subtitles (such as PGS or VobSub) can't be shown on this device right now. Please pick a text subtitle.</translation>
    </message>
</context>
</TS>
