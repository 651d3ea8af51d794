<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US">
<context>
    <name></name>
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
    <message id="common.retry">
        <source>Retry</source>
        <translation>Retry</translation>
    </message>
    <message id="common.cancel">
        <source>Cancel</source>
        <translation>Cancel</translation>
    </message>
</context>
</TS>
