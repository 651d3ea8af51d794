<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name></name>
    <message id="app.storageError.storageUnreachable">
        <source>Kestro couldn't reach its storage folders on this device. Nothing has been changed. Try again. If this keeps happening, restart the device.</source>
        <translation>Kestro 暂时无法访问本机的存储目录，没有改动任何数据。请重试；如果一直这样，请重启设备后再打开。</translation>
    </message>
    <message id="app.storageError.restoreIncomplete">
        <source>Some of your library's files couldn't be put back together, so it wasn't opened: opening it now could damage it. Nothing has been deleted. Try again. If this keeps happening, restart the device.</source>
        <translation>媒体库的部分文件没能归位，现在打开可能损坏数据，所以暂不打开。没有删除任何数据。请重试；如果一直这样，请重启设备后再打开。</translation>
    </message>
    <message id="app.storageError.databaseMissing">
        <source>Your library's database is no longer on this device, and Kestro hasn't created a new one in its place. If you've just restored this device from a backup, wait for the restore to finish, then try again. Otherwise, you can start a new, empty library.</source>
        <translation>本机上已找不到媒体库的数据库，Kestro 没有自动新建一个来代替它。如果刚从备份恢复这台设备，请等恢复完成后再重试；否则可以新建一个空媒体库。</translation>
    </message>
    <message id="app.storageError.settingsUnreadable">
        <source>Kestro couldn't read its settings, so it can't tell whether this is a new install or your library has gone missing. Try again. If this is a new install, you can start a new, empty library.</source>
        <translation>Kestro 读取不到自己的设置，无法判断这是新安装还是媒体库丢失了。请重试。如果这是新安装，可以新建一个空媒体库。</translation>
    </message>
    <message id="app.storageError.unexpected">
        <source>Something went wrong while preparing your library. Nothing has been deleted. Try again. If this keeps happening, restart the device.</source>
        <translation>准备媒体库时出错，没有删除任何数据。请重试；如果一直这样，请重启设备后再打开。</translation>
    </message>
    <message id="app.storageError.startNewTitle">
        <source>Start a new, empty library?</source>
        <translation>新建空媒体库？</translation>
    </message>
    <message id="app.storageError.startNewMessage">
        <source>Any earlier sources, history and playlists won't appear unless the missing database is restored. No files are deleted.</source>
        <translation>之前的来源、播放记录和播放列表不会显示，除非找回缺失的数据库。不会删除任何文件。</translation>
    </message>
    <message id="app.storageError.startNewConfirm">
        <source>Start New Library</source>
        <translation>新建</translation>
    </message>
    <message id="app.storageError.title">
        <source>Can't open your library</source>
        <translation>无法打开媒体库</translation>
    </message>
    <message id="app.storageError.stillFailing">
        <source>Tried again, but it still can't be opened.</source>
        <translation>已重试，仍然无法打开。</translation>
    </message>
    <message id="app.storageError.errorCode">
        <source>Error code: %1</source>
        <translation>错误代码：%1</translation>
    </message>
    <message id="app.storageError.startNew">
        <source>Start a New Library</source>
        <translation>新建空媒体库</translation>
    </message>
    <message id="common.retry">
        <source>Retry</source>
        <translation>重试</translation>
    </message>
    <message id="common.cancel">
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
</context>
</TS>
