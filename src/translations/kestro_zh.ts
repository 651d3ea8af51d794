<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name></name>
    <message id="app.version">
        <source>Version %1</source>
        <translation>%1 版本</translation>
    </message>
    <message id="app.exitConfirm.title">
        <source>Exit Kestro?</source>
        <translation>退出 Kestro？</translation>
    </message>
    <message id="app.exitConfirm.message">
        <source>Are you sure you want to exit the application?</source>
        <translation>确定要退出应用吗？</translation>
    </message>
    <message id="app.exitConfirm.exit">
        <source>Exit</source>
        <translation>退出</translation>
    </message>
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
    <message id="common.error">
        <source>Error</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>错误</translation>
    </message>
    <message id="common.retry">
        <source>Retry</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重试</translation>
    </message>
    <message id="common.cancel">
        <source>Cancel</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>取消</translation>
    </message>
    <message id="common.close">
        <source>Close</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>关闭</translation>
    </message>
    <message id="common.search">
        <source>Search</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>搜索</translation>
    </message>
    <message id="common.refresh">
        <source>Refresh</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>刷新</translation>
    </message>
    <message id="common.ok">
        <source>OK</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>确定</translation>
    </message>
    <message id="common.loading">
        <source>Loading...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>加载中...</translation>
    </message>
    <message id="common.backToTop">
        <source>Back to top</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>回到顶部</translation>
    </message>
    <message id="common.copy">
        <source>Copy</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>复制</translation>
    </message>
    <message id="common.move">
        <source>Move</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>移动</translation>
    </message>
    <message id="common.delete">
        <source>Delete</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>删除</translation>
    </message>
    <message id="common.play">
        <source>Play</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放</translation>
    </message>
    <message id="common.select">
        <source>Select</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>选择</translation>
    </message>
    <message id="common.resumePlayback">
        <source>Resume playback</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>继续播放</translation>
    </message>
    <message id="common.gridView">
        <source>Grid view</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>网格视图</translation>
    </message>
    <message id="common.listView">
        <source>List view</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>列表视图</translation>
    </message>
    <message id="common.more">
        <source>More</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>更多</translation>
    </message>
    <message id="common.confirm">
        <source>Confirm</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>确认</translation>
    </message>
    <message id="common.refreshFailed">
        <source>Refresh failed: %1</source>
        <translation>刷新失败：%1</translation>
    </message>
    <message id="common.disabled">
        <source>Disabled</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已禁用</translation>
    </message>
    <message id="common.enabled">
        <source>Enabled</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已启用</translation>
    </message>
    <message id="common.create">
        <source>Create</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>创建</translation>
    </message>
    <message id="common.folder">
        <source>Folder</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>文件夹</translation>
    </message>
    <message id="common.lastPlayed">
        <source>Last played</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>最近播放</translation>
    </message>
    <message id="common.undo">
        <source>Undo</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>撤销</translation>
    </message>
    <message id="common.rename">
        <source>Rename</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重命名</translation>
    </message>
    <message id="common.clear">
        <source>Clear</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>清除</translation>
    </message>
    <message id="common.save">
        <source>Save</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>保存</translation>
    </message>
    <message id="common.done">
        <source>Done</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>完成</translation>
    </message>
    <message id="common.edit">
        <source>Edit</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>编辑</translation>
    </message>
    <message id="common.nothingToRefresh">
        <source>Nothing cached to refresh</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有可刷新的缓存内容</translation>
    </message>
    <message id="common.success">
        <source>Success</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>成功</translation>
    </message>
    <message id="media.seasonEpisode">
        <source>S%1E%2</source>
        <translation>第%1季 第%2集</translation>
    </message>
    <message id="media.episode">
        <source>E%1</source>
        <translation>第%1集</translation>
    </message>
    <message id="browser.root">
        <source>Root</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>根目录</translation>
    </message>
    <message id="browser.errorLoadingContent">
        <source>Error loading content</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>内容加载出错</translation>
    </message>
    <message id="browser.goBack">
        <source>Go back</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>返回上一级</translation>
    </message>
    <message id="browser.age.today">
        <source>Today</source>
        <translation>今天</translation>
    </message>
    <message id="browser.age.yesterday">
        <source>Yesterday</source>
        <translation>昨天</translation>
    </message>
    <message id="browser.age.daysAgo" numerus="yes">
        <source>%n days ago</source>
        <translation>
            <numerusform>%n 天前</numerusform>
        </translation>
    </message>
    <message id="browser.age.weeksAgo" numerus="yes">
        <source>%n weeks ago</source>
        <translation>
            <numerusform>%n 周前</numerusform>
        </translation>
    </message>
    <message id="browser.age.monthsAgo" numerus="yes">
        <source>%n months ago</source>
        <translation>
            <numerusform>%n 个月前</numerusform>
        </translation>
    </message>
    <message id="browser.age.yearsAgo" numerus="yes">
        <source>%n years ago</source>
        <translation>
            <numerusform>%n 年前</numerusform>
        </translation>
    </message>
    <message id="router.notFound">
        <source>Page not found: %1</source>
        <translation>找不到页面：%1</translation>
    </message>
    <message id="router.goHome">
        <source>Go Home</source>
        <translation>返回首页</translation>
    </message>
    <message id="browser.folderEmpty">
        <source>This folder is empty</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>此文件夹为空</translation>
    </message>
    <message id="browser.failedGetSource">
        <source>Failed to get source information</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>获取来源信息失败</translation>
    </message>
    <message id="browser.failedReadSource">
        <source>Failed to read source configuration</source>
        <translation>读取来源配置失败</translation>
    </message>
    <message id="browser.smbOnly">
        <source>This feature is only available for SMB sources</source>
        <translation>此功能仅适用于 SMB 来源</translation>
    </message>
    <message id="browser.navigateToFolderFirst">
        <source>Please navigate to a folder before saving as source</source>
        <translation>请先导航到文件夹再保存为来源</translation>
    </message>
    <message id="browser.backHome">
        <source>Back to home</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>返回首页</translation>
    </message>
    <message id="browser.sort">
        <source>Sort</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>排序</translation>
    </message>
    <message id="browser.moreOptions">
        <source>More options</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>更多选项</translation>
    </message>
    <message id="browser.hideHiddenFiles">
        <source>Hide hidden files</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>不显示隐藏文件</translation>
    </message>
    <message id="browser.showHiddenFiles">
        <source>Show hidden files</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>显示隐藏文件</translation>
    </message>
    <message id="browser.mediaFilesOnly">
        <source>Media files only</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>仅显示媒体文件</translation>
    </message>
    <message id="browser.showAllFiles">
        <source>Show all files</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>显示所有文件</translation>
    </message>
    <message id="browser.saveAsSource">
        <source>Save as Source</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>保存为来源</translation>
    </message>
    <message id="browser.nameAsc">
        <source>Name (A-Z)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>名称（A-Z）</translation>
    </message>
    <message id="browser.nameDesc">
        <source>Name (Z-A)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>名称（Z-A）</translation>
    </message>
    <message id="browser.dateNewest">
        <source>Date (Newest)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>日期（最新）</translation>
    </message>
    <message id="browser.dateOldest">
        <source>Date (Oldest)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>日期（最早）</translation>
    </message>
    <message id="browser.sizeLargest">
        <source>Size (Largest)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>大小（最大）</translation>
    </message>
    <message id="browser.sizeSmallest">
        <source>Size (Smallest)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>大小（最小）</translation>
    </message>
    <message id="viewer.noImages">
        <source>No images to show</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有可显示的图片</translation>
    </message>
    <message id="viewer.failedDelete">
        <source>Failed to delete: %1</source>
        <translation>删除失败：%1</translation>
    </message>
    <message id="viewer.deleteTitle">
        <source>Delete this file?</source>
        <translation>删除此文件？</translation>
    </message>
    <message id="viewer.deleteMessage">
        <source>"%1" will be permanently deleted.</source>
        <translation>“%1”将被永久删除。</translation>
    </message>
    <message id="viewer.failedLoad">
        <source>Failed to load</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>加载失败</translation>
    </message>
    <message id="viewer.loading">
        <source>Loading…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>加载中…</translation>
    </message>
    <message id="viewer.previewUnsupported">
        <source>Preview isn't supported for this source on this platform</source>
        <translation>当前平台不支持预览此来源的文件</translation>
    </message>
    <message id="viewer.fileTooLarge">
        <source>File too large to preview</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>文件太大，无法预览</translation>
    </message>
    <message id="viewer.pdfFailed">
        <source>Couldn't open this PDF</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>无法打开这个 PDF</translation>
    </message>
    <message id="fileOperations.failedCount">
        <source>Failed to %1 items</source>
        <translation>%1项目失败</translation>
    </message>
    <message id="fileOperations.busy">
        <source>Wait for the current file operation to finish</source>
        <translation>请等当前的文件操作完成</translation>
    </message>
    <message id="fileOperations.itemsCopied">
        <source>%1 items copied</source>
        <translation>已复制 %1 个项目</translation>
    </message>
    <message id="fileOperations.itemsMoved">
        <source>%1 items moved</source>
        <translation>已移动 %1 个项目</translation>
    </message>
    <message id="fileOperations.itemsDeleted">
        <source>%1 items deleted</source>
        <translation>已删除 %1 个项目</translation>
    </message>
    <message id="fileOperations.deleteManyTitle">
        <source>Delete %1 items?</source>
        <translation>删除 %1 个项目？</translation>
    </message>
    <message id="fileOperations.deleteListMessage">
        <source>This action cannot be undone. The following items will be permanently deleted:</source>
        <translation>此操作无法撤销。以下项目将被永久删除:</translation>
    </message>
    <message id="fileOperations.andMore">
        <source>... and %1 more</source>
        <translation>... 还有 %1 个</translation>
    </message>
    <message id="fileOperations.cannotUndo">
        <source>This action cannot be undone.</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>此操作无法撤销。</translation>
    </message>
    <message id="fileOperations.deleteFolderMessage">
        <source>This folder may not be empty. All of its contents will be permanently deleted. This action cannot be undone.</source>
        <translation>此文件夹可能不为空，其中的所有内容都将被永久删除。此操作无法撤销。</translation>
    </message>
    <message id="fileOperations.deleteFolderCountMessage">
        <source>This folder contains %1 items. They will all be permanently deleted. This action cannot be undone.</source>
        <translation>此文件夹包含 %1 个项目，它们将被一并永久删除。此操作无法撤销。</translation>
    </message>
    <message id="fileOperations.deleteOneTitle">
        <source>Delete "%1"?</source>
        <translation>删除 "%1"？</translation>
    </message>
    <message id="fileOperations.moveTo">
        <source>Move to</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>移动到</translation>
    </message>
    <message id="fileOperations.copyTo">
        <source>Copy to</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>复制到</translation>
    </message>
    <message id="fileOperations.currentLocation">
        <source>Current location</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>当前位置</translation>
    </message>
    <message id="fileOperations.openFolderFailed">
        <source>Couldn't open this folder</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>无法打开这个文件夹</translation>
    </message>
    <message id="fileOperations.newFolder">
        <source>New Folder</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>新建文件夹</translation>
    </message>
    <message id="fileOperations.cannotCreateFolders">
        <source>This source can't create folders</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>此来源无法新建文件夹</translation>
    </message>
    <message id="fileOperations.createdFolder">
        <source>Created folder: %1</source>
        <translation>已创建文件夹: %1</translation>
    </message>
    <message id="fileOperations.createFolderFailed">
        <source>Couldn't create the folder</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>无法新建文件夹</translation>
    </message>
    <message id="fileOperations.folderName">
        <source>Folder name</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>文件夹名称</translation>
    </message>
    <message id="fileOperations.progressItem">
        <source>Item %1 of %2</source>
        <translation>第 %1 项，共 %2 项</translation>
    </message>
    <message id="fileOperations.copying">
        <source>Copying…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在复制…</translation>
    </message>
    <message id="fileOperations.moving">
        <source>Moving…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在移动…</translation>
    </message>
    <message id="fileOperations.deleting">
        <source>Deleting…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在删除…</translation>
    </message>
    <message id="fileOperations.renaming">
        <source>Renaming…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在重命名…</translation>
    </message>
    <message id="fileOperations.creatingFolder">
        <source>Creating folder…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在新建文件夹…</translation>
    </message>
    <message id="fileOperations.pickerCopyHere" numerus="yes">
        <source>Copy %n items here</source>
        <translation>
            <numerusform>把 %n 项复制到这里</numerusform>
        </translation>
    </message>
    <message id="fileOperations.pickerMoveHere" numerus="yes">
        <source>Move %n items here</source>
        <translation>
            <numerusform>把 %n 项移动到这里</numerusform>
        </translation>
    </message>
    <message id="playlist.emptyTitle">
        <source>Playlist is empty</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放列表为空</translation>
    </message>
    <message id="playlist.emptySubtitle">
        <source>Add items from the browser</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>可在浏览时添加项目</translation>
    </message>
    <message id="playlist.title">
        <source>Playlists</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放列表</translation>
    </message>
    <message id="playlist.playlistNotFound">
        <source>Playlist not found</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>找不到播放列表</translation>
    </message>
    <message id="playlist.addTo">
        <source>Add to playlist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>添加到播放列表</translation>
    </message>
    <message id="playlist.created">
        <source>Playlist "%1" created</source>
        <translation>播放列表 "%1" 已创建</translation>
    </message>
    <message id="playlist.create">
        <source>Create Playlist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>创建播放列表</translation>
    </message>
    <message id="playlist.nameLabel">
        <source>Playlist Name</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放列表名称</translation>
    </message>
    <message id="playlist.nameHint">
        <source>Enter playlist name</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>请输入播放列表名称</translation>
    </message>
    <message id="playlist.delete">
        <source>Delete Playlist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>删除播放列表</translation>
    </message>
    <message id="playlist.deleteConfirm">
        <source>Are you sure you want to delete "%1"?</source>
        <translation>确定要删除 "%1" 吗？</translation>
    </message>
    <message id="playlist.deleted">
        <source>%1 deleted</source>
        <translation>%1 已删除</translation>
    </message>
    <message id="playlist.rename">
        <source>Rename Playlist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重命名播放列表</translation>
    </message>
    <message id="playlist.noPlaylists">
        <source>No playlists yet</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>还没有播放列表</translation>
    </message>
    <message id="playlist.createFirst">
        <source>Create your first playlist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>创建你的第一个播放列表</translation>
    </message>
    <message id="playlist.items">
        <source>%1 items</source>
        <translation>%1 个项目</translation>
    </message>
    <message id="playlist.removeFrom">
        <source>Remove from playlist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>从播放列表中移除</translation>
    </message>
    <message id="favorites.added">
        <source>Added "%1" to favorites</source>
        <translation>已添加到收藏 "%1"</translation>
    </message>
    <message id="favorites.removed">
        <source>Removed "%1" from favorites</source>
        <translation>已从收藏中移除 "%1"</translation>
    </message>
    <message id="favorites.title">
        <source>Favorites</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>收藏</translation>
    </message>
    <message id="favorites.emptySubtitle">
        <source>Like items while browsing to add them here</source>
        <translation>浏览时点赞即可添加到这里</translation>
    </message>
    <message id="favorites.emptyTitle">
        <source>No favorites yet</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>还没有收藏</translation>
    </message>
    <message id="favorites.serverFavorites">
        <source>Server favorites</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>服务器收藏</translation>
    </message>
    <message id="favorites.localFavorites">
        <source>Local favorites</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>本地收藏</translation>
    </message>
    <message id="favorites.liked">
        <source>Liked</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已点赞</translation>
    </message>
    <message id="favorites.serverFavoritesSubtitle">
        <source>View favorites synced with this server</source>
        <translation>查看与该服务器同步的收藏</translation>
    </message>
    <message id="history.emptySubtitle">
        <source>Videos you watch will appear here</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>看过的视频会显示在这里</translation>
    </message>
    <message id="history.emptyTitle">
        <source>No playback history</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有播放记录</translation>
    </message>
    <message id="history.watched">
        <source>Watched</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已观看</translation>
    </message>
    <message id="history.title">
        <source>History</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>历史记录</translation>
    </message>
    <message id="history.clearAll">
        <source>Clear all history</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>清除所有历史记录</translation>
    </message>
    <message id="history.clearAllTitle">
        <source>Clear all history?</source>
        <translation>清除所有历史记录？</translation>
    </message>
    <message id="history.clearAllMessage">
        <source>This action cannot be undone.</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>此操作无法撤销。</translation>
    </message>
    <message id="home.mediaLibrary">
        <source>Media Library</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>媒体库</translation>
    </message>
    <message id="watchNext.continueBadge">
        <source>CONTINUE</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>继续观看</translation>
    </message>
    <message id="watchNext.nextUpBadge">
        <source>NEXT UP</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>下一集</translation>
    </message>
    <message id="watchNext.earlierBadge">
        <source>PICKED UP EARLIER</source>
        <translation>此前看过</translation>
    </message>
    <message id="watchNext.positionUnknown">
        <source>Couldn't work out where you left off</source>
        <translation>无法确定上次看到哪里</translation>
    </message>
    <message id="watchNext.play">
        <source>Play</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放</translation>
    </message>
    <message id="watchNext.watchAgain">
        <source>Watch again · %1</source>
        <translation>重新观看 · %1</translation>
    </message>
    <message id="watchNext.continueWith">
        <source>Continue · %1</source>
        <translation>继续观看 · %1</translation>
    </message>
    <message id="watchNext.playWith">
        <source>Play · %1</source>
        <translation>播放 · %1</translation>
    </message>
    <message id="watchNext.playFromStart">
        <source>Play from the beginning</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>从头播放</translation>
    </message>
    <message id="watchNext.cleared">
        <source>Cleared</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已清除</translation>
    </message>
    <message id="watchNext.serverKeepsPosition">
        <source>The server still has that position</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>服务器上仍保留该进度</translation>
    </message>
    <message id="watchNext.caughtUp">
        <source>You're all caught up</source>
        <translation>已全部看完</translation>
    </message>
    <message id="watchNext.removed">
        <source>Removed from Continue Watching</source>
        <translation>已从「继续观看」移除</translation>
    </message>
    <message id="watchNext.clear">
        <source>Clear</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>清除</translation>
    </message>
    <message id="watchNext.staleNoteOne">
        <source>1 earlier episode is still unfinished.</source>
        <translation>前面还有 1 集未看完。</translation>
    </message>
    <message id="watchNext.staleNoteMany">
        <source>%1 earlier episodes are still unfinished.</source>
        <translation>前面还有 %1 集未看完。</translation>
    </message>
    <message id="watchNext.timeLeft">
        <source>%1 left</source>
        <translation>剩余 %1</translation>
    </message>
    <message id="watchNext.actions.removeHint">
        <source>Removes it from this row. Your watched marks are kept.</source>
        <translation>仅从该列表移除，已观看标记会保留。</translation>
    </message>
    <message id="watchNext.actions.goToSeries">
        <source>Go to series</source>
        <translation>查看剧集</translation>
    </message>
    <message id="watchNext.actions.remove">
        <source>Remove from Continue Watching</source>
        <translation>从「继续观看」中移除</translation>
    </message>
    <message id="watchNext.actions.clearPosition">
        <source>Clear resume position</source>
        <translation>清除播放进度</translation>
    </message>
    <message id="watchNext.actions.markPrevious">
        <source>Mark all previous as watched</source>
        <translation>把之前的剧集全部标记为已观看</translation>
    </message>
    <message id="watchNext.actions.markUnwatched">
        <source>Mark as unwatched</source>
        <translation>标记为未观看</translation>
    </message>
    <message id="watchNext.actions.markWatched">
        <source>Mark as watched</source>
        <translation>标记为已观看</translation>
    </message>
    <message id="watchNext.actions.playFromStart">
        <source>Play from the beginning</source>
        <translation>从头播放</translation>
    </message>
    <message id="watchNext.actions.play">
        <source>Play</source>
        <translation>播放</translation>
    </message>
    <message id="watchNext.markPrevious.nothingToMark">
        <source>Nothing earlier to mark</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>前面没有需要标记的剧集</translation>
    </message>
    <message id="watchNext.markPrevious.message">
        <source>Everything before %1 will be marked watched on the server.</source>
        <translation>该剧中 %1 之前的所有剧集都会在服务器上标记为已观看。</translation>
    </message>
    <message id="watchNext.markPrevious.confirm">
        <source>Mark as watched</source>
        <translation>标记为已观看</translation>
    </message>
    <message id="watchNext.markPrevious.partial">
        <source>Marked %1 of %2 — the server rejected the rest</source>
        <translation>已标记 %1 / %2，其余被服务器拒绝</translation>
    </message>
    <message id="watchNext.markPrevious.title" numerus="yes">
        <source>Mark %n episodes as watched?</source>
        <translation>
            <numerusform>把 %n 集标记为已观看？</numerusform>
        </translation>
    </message>
    <message id="watchNext.markPrevious.done" numerus="yes">
        <source>Marked %n episodes as watched</source>
        <translation>
            <numerusform>已把 %n 集标记为已观看</numerusform>
        </translation>
    </message>
    <message id="errors.somethingWentWrong">
        <source>Something went wrong</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>出了点问题</translation>
    </message>
    <message id="errors.errorOccurred">
        <source>An error occurred</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>发生错误</translation>
    </message>
    <message id="time.justNow">
        <source>Just now</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>刚刚</translation>
    </message>
    <message id="time.minutesAgo">
        <source>%1m ago</source>
        <translation>%1分钟前</translation>
    </message>
    <message id="time.hoursAgo">
        <source>%1h ago</source>
        <translation>%1小时前</translation>
    </message>
    <message id="time.daysAgo">
        <source>%1d ago</source>
        <translation>%1天前</translation>
    </message>
    <message id="tag.addTags">
        <source>Add Tags</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>添加标签</translation>
    </message>
    <message id="tag.create">
        <source>Create</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>创建</translation>
    </message>
    <message id="tag.searchOrCreate">
        <source>Search or create tag</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>搜索或创建标签</translation>
    </message>
    <message id="tag.createNamed">
        <source>Create "%1"</source>
        <translation>创建 "%1"</translation>
    </message>
    <message id="tag.createNew">
        <source>Create New Tag</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>新建标签</translation>
    </message>
    <message id="tag.name">
        <source>Name</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>名称</translation>
    </message>
    <message id="tag.color">
        <source>Color</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>颜色</translation>
    </message>
    <message id="tag.preview">
        <source>Preview</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>预览</translation>
    </message>
    <message id="tag.exampleName">
        <source>Example</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>示例</translation>
    </message>
    <message id="tag.title">
        <source>Tags</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>标签</translation>
    </message>
    <message id="tag.manageTags">
        <source>Manage Tags</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>管理标签</translation>
    </message>
    <message id="tag.searchTags">
        <source>Search tags...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>搜索标签...</translation>
    </message>
    <message id="tag.matchAll">
        <source>Match all</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>全部匹配</translation>
    </message>
    <message id="tag.clearFilter">
        <source>Clear filter</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>清除筛选</translation>
    </message>
    <message id="tag.matchAny">
        <source>Match any</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>任一匹配</translation>
    </message>
    <message id="tag.tagUpdated">
        <source>Tag updated</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>标签已更新</translation>
    </message>
    <message id="tag.filterMode">
        <source>Filter Mode</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>筛选方式</translation>
    </message>
    <message id="tag.noMatchingVideosHint">
        <source>Try selecting fewer tags or different filter combinations</source>
        <translation>尝试选择更少的标签或不同的筛选组合</translation>
    </message>
    <message id="tag.tagDeleted">
        <source>Tag deleted</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>标签已删除</translation>
    </message>
    <message id="tag.browseLibrary">
        <source>Browse Library</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>浏览媒体库</translation>
    </message>
    <message id="tag.noTaggedVideosHint">
        <source>Browse your library and add tags to videos to organize your collection</source>
        <translation>浏览媒体库并为视频添加标签来整理您的收藏</translation>
    </message>
    <message id="tag.edit">
        <source>Edit Tag</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>编辑标签</translation>
    </message>
    <message id="tag.noTags">
        <source>No tags yet</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>还没有标签</translation>
    </message>
    <message id="tag.taggedVideos">
        <source>Tagged Videos</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已加标签的视频</translation>
    </message>
    <message id="tag.delete">
        <source>Delete Tag</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>删除标签</translation>
    </message>
    <message id="tag.noMatchingVideos">
        <source>No videos match your filters</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有符合筛选条件的视频</translation>
    </message>
    <message id="tag.clearAll">
        <source>Clear all</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>全部清除</translation>
    </message>
    <message id="tag.noTaggedVideos">
        <source>No tagged videos yet</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>还没有加标签的视频</translation>
    </message>
    <message id="tag.createFirst">
        <source>Create your first tag</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>创建你的第一个标签</translation>
    </message>
    <message id="tag.showingVideos" numerus="yes">
        <source>Showing %n videos</source>
        <translation>
            <numerusform>显示 %n 个视频</numerusform>
        </translation>
    </message>
    <message id="tag.deleteConfirm">
        <source>Are you sure you want to delete tag "%1"? This will remove it from all videos.</source>
        <translation>确定要删除标签 "%1" 吗？这将从所有视频中移除该标签。</translation>
    </message>
    <message id="tag.selectedCount" numerus="yes">
        <source>%n tags selected</source>
        <translation>
            <numerusform>已选择 %n 个标签</numerusform>
        </translation>
    </message>
    <message id="download.download">
        <source>Download</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>下载</translation>
    </message>
    <message id="download.downloadStarted">
        <source>Download started</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已开始下载</translation>
    </message>
    <message id="download.title">
        <source>Downloads</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>下载</translation>
    </message>
    <message id="download.folders">
        <source>Folders</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>文件夹</translation>
    </message>
    <message id="download.pauseAll">
        <source>Pause All</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>全部暂停</translation>
    </message>
    <message id="download.resumeAll">
        <source>Resume All</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>全部继续</translation>
    </message>
    <message id="download.playAll">
        <source>Play All</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>全部播放</translation>
    </message>
    <message id="download.clearAll">
        <source>Clear All Downloads</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>清除所有下载</translation>
    </message>
    <message id="download.deleteFolderConfirm">
        <source>Delete all %1 downloads in this folder? This action cannot be undone.</source>
        <translation>删除此文件夹中的全部 %1 个下载？此操作无法撤销。</translation>
    </message>
    <message id="download.clearAllTitle">
        <source>Clear All Downloads?</source>
        <translation>清除所有下载？</translation>
    </message>
    <message id="download.clearCompletedMessage">
        <source>This will remove all completed downloads and their local files.</source>
        <translation>这将删除所有已完成的下载及其本地文件。</translation>
    </message>
    <message id="download.clearCompleted">
        <source>Clear Completed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>清除已完成</translation>
    </message>
    <message id="download.clearAllMessage">
        <source>This will delete all downloaded files and cancel active downloads.</source>
        <translation>这将删除所有已下载的文件并取消进行中的下载。</translation>
    </message>
    <message id="download.downloadCount">
        <source>Download %1 items</source>
        <translation>下载 %1 项</translation>
    </message>
    <message id="download.selectItems">
        <source>Select items to download</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>选择要下载的项目</translation>
    </message>
    <message id="download.selectAll">
        <source>Select All</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>全选</translation>
    </message>
    <message id="download.fromCurrent">
        <source>From Current</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>从当前集开始</translation>
    </message>
    <message id="download.selected">
        <source>%1 selected</source>
        <translation>已选 %1 项</translation>
    </message>
    <message id="download.batchDownload">
        <source>Batch Download</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>批量下载</translation>
    </message>
    <message id="download.items">
        <source>%1 items</source>
        <translation>%1 项</translation>
    </message>
    <message id="download.deleteAll">
        <source>Delete All</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>全部删除</translation>
    </message>
    <message id="download.emptyTitle">
        <source>No downloads</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有下载</translation>
    </message>
    <message id="download.emptySubtitle">
        <source>Completed downloads will appear here</source>
        <translation>已完成的下载将显示在这里</translation>
    </message>
    <message id="download.deleteMessage">
        <source>This will delete the local file.</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>这将删除本地文件。</translation>
    </message>
    <message id="download.delete">
        <source>Delete</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>删除</translation>
    </message>
    <message id="download.deleteConfirm">
        <source>Delete Download?</source>
        <translation>删除下载？</translation>
    </message>
    <message id="download.emptyActiveSubtitle">
        <source>Download videos to watch offline</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>下载视频即可离线观看</translation>
    </message>
    <message id="download.storageUsed">
        <source>Storage Used</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已用空间</translation>
    </message>
    <message id="download.episodes">
        <source>Episodes</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>剧集</translation>
    </message>
    <message id="download.errors.noDownloadLink">
        <source>Couldn't get a download link from the source.</source>
        <translation>无法从媒体源获取下载地址。</translation>
    </message>
    <message id="download.errors.saveFailed">
        <source>The file was downloaded but couldn't be saved.</source>
        <translation>文件已下载完，但保存失败。</translation>
    </message>
    <message id="download.errors.connectionEnded">
        <source>The connection ended before the whole file arrived. Retrying resumes from there.</source>
        <translation>文件还没传完连接就断了，重试会从断点接着下载。</translation>
    </message>
    <message id="download.errors.resumeRejected">
        <source>The server didn't resume from where the download stopped. Try again.</source>
        <translation>服务器没有从中断的位置继续传输，请重试。</translation>
    </message>
    <message id="tvKeyboard.hint">
        <source>Press OK on a key to type</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>在按键上按确定即可输入</translation>
    </message>
    <message id="tvKeyboard.clear">
        <source>Clear</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>清除</translation>
    </message>
    <message id="tvKeyboard.show">
        <source>Show</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>显示</translation>
    </message>
    <message id="tvKeyboard.hide">
        <source>Hide</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>隐藏</translation>
    </message>
    <message id="tvKeyboard.systemIme">
        <source>System IME</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>系统输入法</translation>
    </message>
    <message id="tvKeyboard.done">
        <source>Done</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>完成</translation>
    </message>
    <message id="diagnostics.tls.unverifiedNoSystemCerts">
        <source>Not verified (player couldn't read system certificates)</source>
        <translation>未验证（播放器无法读取系统证书）</translation>
    </message>
    <message id="diagnostics.tls.unverifiedCertsUnavailable">
        <source>Not verified (system certificates unavailable)</source>
        <translation>未验证（系统证书暂不可用）</translation>
    </message>
    <message id="diagnostics.tls.notApplicable">
        <source>Not applicable</source>
        <translation>不适用</translation>
    </message>
    <message id="diagnostics.tls.unencryptedHttp">
        <source>Not encrypted (http)</source>
        <translation>未加密（http）</translation>
    </message>
    <message id="diagnostics.tls.unverifiedPlatformPending">
        <source>Not verified (not yet supported on this platform)</source>
        <translation>未验证（此平台暂未支持）</translation>
    </message>
    <message id="diagnostics.tls.unverifiedUserOptOut">
        <source>Not verified (turned off in source settings)</source>
        <translation>未验证（已在来源设置中关闭）</translation>
    </message>
    <message id="diagnostics.tls.unverifiedPolicy">
        <source>Not verified (this source type)</source>
        <translation>未验证（此类来源）</translation>
    </message>
    <message id="diagnostics.tls.verified">
        <source>Certificate verified</source>
        <translation>证书已验证</translation>
    </message>
    <message id="diagnostics.tls.verifiedSystemStore">
        <source>Certificate verified (system trust store)</source>
        <translation>证书已验证（系统信任库）</translation>
    </message>
    <message id="sources.added">
        <source>Source "%1" added successfully</source>
        <translation>来源 "%1" 添加成功</translation>
    </message>
    <message id="sources.addFailed">
        <source>Failed to add source. Please try again.</source>
        <translation>添加来源失败，请重试。</translation>
    </message>
    <message id="sources.addSource">
        <source>Add Source</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>添加来源</translation>
    </message>
    <message id="sources.scanning">
        <source>Scanning %1%</source>
        <translation>扫描中 %1%</translation>
    </message>
    <message id="sources.discoveredServers">
        <source>Discovered Servers</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>发现的服务器</translation>
    </message>
    <message id="sources.addManually">
        <source>Add Manually</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>手动添加</translation>
    </message>
    <message id="sources.rescanNetwork">
        <source>Rescan network</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重新扫描网络</translation>
    </message>
    <message id="sources.editSource">
        <source>Edit Source</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>编辑来源</translation>
    </message>
    <message id="sources.configure">
        <source>Configure %1</source>
        <translation>配置 %1</translation>
    </message>
    <message id="sources.deleted">
        <source>%1 deleted</source>
        <translation>%1 已删除</translation>
    </message>
    <message id="sources.scanningNetwork">
        <source>Scanning Network...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在扫描网络...</translation>
    </message>
    <message id="sources.noServersFound">
        <source>No Servers Found</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>未找到服务器</translation>
    </message>
    <message id="sources.scanProgress">
        <source>Looking for media servers (%1%)</source>
        <translation>正在查找媒体服务器（%1%）</translation>
    </message>
    <message id="sources.addManuallyHint">
        <source>Try adding a source manually below</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>可以在下方手动添加来源</translation>
    </message>
    <message id="sources.searched">
        <source>Searched %1</source>
        <translation>扫描范围 %1</translation>
    </message>
    <message id="sources.localNetworkHint">
        <source>If your NAS is switched on, this app may still be waiting for permission to reach the local network.</source>
        <translation>如果 NAS 是开着的，可能是本应用还没有获得访问局域网的权限。</translation>
    </message>
    <message id="sources.openLocalNetworkSettings">
        <source>Open Local Network settings</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>打开本地网络设置</translation>
    </message>
    <message id="sources.localNetworkSettingsPath">
        <source>System Settings › Privacy &amp; Security › Local Network</source>
        <translation>系统设置 › 隐私与安全性 › 本地网络</translation>
    </message>
    <message id="sources.form.updated">
        <source>Source updated successfully</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>来源已更新</translation>
    </message>
    <message id="sources.form.connectionFailed">
        <source>Connection failed: %1</source>
        <translation>连接失败：%1</translation>
    </message>
    <message id="sources.form.noPublicUsers">
        <source>Connected! No public users found. Enter credentials manually.</source>
        <translation>已连接！未找到公开用户，请手动输入凭据。</translation>
    </message>
    <message id="sources.form.server">
        <source>Server</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>服务器</translation>
    </message>
    <message id="sources.form.host">
        <source>Host</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>主机</translation>
    </message>
    <message id="sources.form.hostHint">
        <source>e.g. 192.168.1.100 or https://media.example.com/jellyfin</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>例如 192.168.1.100 或 https://media.example.com/jellyfin</translation>
    </message>
    <message id="sources.form.port">
        <source>Port</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>端口</translation>
    </message>
    <message id="sources.form.authentication">
        <source>Authentication</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>认证</translation>
    </message>
    <message id="sources.form.test">
        <source>Test</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>测试</translation>
    </message>
    <message id="sources.form.authenticationFailed">
        <source>Authentication failed: %1</source>
        <translation>认证失败：%1</translation>
    </message>
    <message id="sources.form.usernameRequired">
        <source>Please enter username</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>请输入用户名</translation>
    </message>
    <message id="sources.form.portFromAddress">
        <source>Set by the address above</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>由上面的地址决定</translation>
    </message>
    <message id="sources.form.defaultPort">
        <source>Default: %1</source>
        <translation>默认：%1</translation>
    </message>
    <message id="sources.form.directory">
        <source>Directory</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>目录</translation>
    </message>
    <message id="sources.form.directoryPath">
        <source>Directory Path</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>目录路径</translation>
    </message>
    <message id="sources.form.browse">
        <source>Browse</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>浏览</translation>
    </message>
    <message id="sources.form.directoryHint">
        <source>e.g., /storage/emulated/0/Movies</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>例如 /storage/emulated/0/Movies</translation>
    </message>
    <message id="sources.form.name">
        <source>Name</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>名称</translation>
    </message>
    <message id="sources.form.nameDefault">
        <source>Default: server name</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>默认：服务器名称</translation>
    </message>
    <message id="sources.form.noFolderPicked">
        <source>No folder picked? This TV may have no folder picker</source>
        <translation>没有选到文件夹？这台电视可能没有文件夹选择器</translation>
    </message>
    <message id="sources.form.pickerFailed">
        <source>Couldn't open the folder picker</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>无法打开文件夹选择器</translation>
    </message>
    <message id="sources.form.pickedFolderUnusable">
        <source>Kestro can't open the chosen folder by its path</source>
        <translation>选中的文件夹无法按路径打开</translation>
    </message>
    <message id="sources.form.noPicker">
        <source>This device has no folder picker</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>这台设备没有文件夹选择器</translation>
    </message>
    <message id="sources.form.directoryMissing">
        <source>Directory does not exist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>目录不存在</translation>
    </message>
    <message id="sources.form.selectDirectory">
        <source>Select a directory</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>选择目录</translation>
    </message>
    <message id="sources.form.displayName">
        <source>Display Name (optional)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>显示名称（可选）</translation>
    </message>
    <message id="sources.form.iptvNameHint">
        <source>My IPTV Playlist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>我的 IPTV 播放列表</translation>
    </message>
    <message id="sources.form.playlistUrlExample">
        <source>https://iptv.example.com/playlist.m3u8</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>https://iptv.example.com/playlist.m3u8</translation>
    </message>
    <message id="sources.form.customHeaders">
        <source>Custom Headers</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自定义请求头</translation>
    </message>
    <message id="sources.form.headerName">
        <source>Header name</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>请求头名称</translation>
    </message>
    <message id="sources.form.value">
        <source>Value</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>值</translation>
    </message>
    <message id="sources.form.smbHostHint">
        <source>e.g., 192.168.1.100</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>例如 192.168.1.100</translation>
    </message>
    <message id="sources.form.username">
        <source>Username</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>用户名</translation>
    </message>
    <message id="sources.form.usernameHint">
        <source>Enter username</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>请输入用户名</translation>
    </message>
    <message id="sources.form.password">
        <source>Password</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>密码</translation>
    </message>
    <message id="sources.form.passwordHint">
        <source>Enter password</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>请输入密码</translation>
    </message>
    <message id="sources.form.anonymousLogin">
        <source>Anonymous Login</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>匿名登录</translation>
    </message>
    <message id="sources.form.anonymousHint">
        <source>Connect without credentials</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>不使用凭据连接</translation>
    </message>
    <message id="sources.form.share">
        <source>Share</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>共享文件夹</translation>
    </message>
    <message id="sources.form.shareHint">
        <source>Leave empty to browse all shares</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>留空则浏览所有共享</translation>
    </message>
    <message id="sources.form.advancedSettings">
        <source>Advanced Settings</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>高级设置</translation>
    </message>
    <message id="sources.form.pressOkType">
        <source>Press OK to type</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>按确定键输入</translation>
    </message>
    <message id="sources.form.storagePermissionRequired">
        <source>Storage Permission Required</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>需要存储权限</translation>
    </message>
    <message id="sources.form.storagePermissionMessage">
        <source>Kestro needs storage permission to browse local directories. Please allow "Storage" in this app's permissions in Settings.</source>
        <translation>Kestro 需要存储权限才能浏览本地目录。请在设置里本应用的权限中允许「存储」。</translation>
    </message>
    <message id="sources.form.allFilesPermissionMessage">
        <source>Kestro needs storage permission to browse local directories. Please grant "All files access" permission in Settings.</source>
        <translation>Kestro 需要存储权限才能浏览本地目录。请在设置中授予"所有文件访问权限"。</translation>
    </message>
    <message id="sources.form.openSettings">
        <source>Open Settings</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>打开设置</translation>
    </message>
    <message id="sources.form.http">
        <source>HTTP</source>
        <translation>HTTP</translation>
    </message>
    <message id="sources.form.selectUser">
        <source>Select User</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>选择用户</translation>
    </message>
    <message id="sources.form.connectToServer">
        <source>Connect to Server</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>连接服务器</translation>
    </message>
    <message id="sources.form.orEnterManually">
        <source>Or enter username manually</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>或手动输入用户名</translation>
    </message>
    <message id="sources.form.login">
        <source>Login</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>登录</translation>
    </message>
    <message id="sources.form.https">
        <source>HTTPS</source>
        <translation>HTTPS</translation>
    </message>
    <message id="sources.form.changeUser">
        <source>Change User</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>切换用户</translation>
    </message>
    <message id="sources.form.passwordOptional">
        <source>Leave empty if no password</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有密码可留空</translation>
    </message>
    <message id="sources.form.loggedInAs">
        <source>Logged in as %1</source>
        <translation>已登录：%1</translation>
    </message>
    <message id="sources.form.urlIssue.port">
        <source>The port must be a number from 1 to 65535</source>
        <translation>端口必须是 1 到 65535 之间的数字</translation>
    </message>
    <message id="sources.form.urlIssue.invalid">
        <source>This isn't a valid server address</source>
        <translation>这不是有效的服务器地址</translation>
    </message>
    <message id="sources.form.urlIssue.queryOrFragment">
        <source>Remove everything from “?” or “#” on. The address ends at its path, e.g. https://media.example.com/jellyfin</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>请删掉「?」或「#」及其后面的内容。地址只写到路径为止，例如 https://media.example.com/jellyfin</translation>
    </message>
    <message id="sources.form.urlIssue.userInfo">
        <source>Don't put a user name or password in the address. Sign in below instead</source>
        <translation>地址里不要带用户名或密码，请在下方登录</translation>
    </message>
    <message id="sources.form.urlIssue.noHost">
        <source>The address has no server name or IP</source>
        <translation>地址里缺少服务器名或 IP</translation>
    </message>
    <message id="sources.form.urlIssue.scheme">
        <source>Only http:// and https:// addresses are supported</source>
        <translation>只支持 http:// 或 https:// 开头的地址</translation>
    </message>
    <message id="sources.form.urlIssue.empty">
        <source>Enter the server address</source>
        <translation>请输入服务器地址</translation>
    </message>
    <message id="source.emby.description">
        <source>Connect to Emby media server</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>连接 Emby 媒体服务器</translation>
    </message>
    <message id="source.jellyfin.description">
        <source>Connect to Jellyfin media server</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>连接 Jellyfin 媒体服务器</translation>
    </message>
    <message id="source.jellyfin.form.legacyAuthHeaderDesc">
        <source>Also send the X-Emby-Authorization header, for Jellyfin versions before 10.8.</source>
        <translation>额外发送 X-Emby-Authorization 请求头，兼容 10.8 之前的 Jellyfin。</translation>
    </message>
    <message id="source.jellyfin.form.legacyAuthHeader">
        <source>Compatible with old Jellyfin (&lt; 10.8)</source>
        <translation>兼容旧版 Jellyfin (&lt; 10.8)</translation>
    </message>
    <message id="source.smb.description">
        <source>Network file sharing</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>网络文件共享</translation>
    </message>
    <message id="source.m3u8.description">
        <source>IPTV playlists and live streams</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>IPTV 播放列表和直播流</translation>
    </message>
    <message id="source.local.description">
        <source>Browse media files on device (Android/Desktop)</source>
        <translation>浏览设备上的媒体文件（仅 Android/Desktop）</translation>
    </message>
    <message id="source.local.name">
        <source>Local Directory</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>本地目录</translation>
    </message>
    <message id="source.webdav.description">
        <source>Nextcloud / ownCloud / generic WebDAV</source>
        <translation>Nextcloud / ownCloud / 通用 WebDAV</translation>
    </message>
    <message id="source.webdav.form.server">
        <source>Server</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>服务器</translation>
    </message>
    <message id="source.webdav.form.serverUrl">
        <source>Server URL</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>服务器地址</translation>
    </message>
    <message id="source.webdav.form.urlExample">
        <source>https://cloud.example.com/remote.php/dav/files/alice/</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>https://cloud.example.com/remote.php/dav/files/alice/</translation>
    </message>
    <message id="source.webdav.form.username">
        <source>Username</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>用户名</translation>
    </message>
    <message id="source.webdav.form.usernameHint">
        <source>Enter username (leave empty for anonymous)</source>
        <translation>请输入用户名（匿名访问可留空）</translation>
    </message>
    <message id="source.webdav.form.passwordHint">
        <source>Enter password or app-specific password</source>
        <translation>请输入密码或应用专用密码</translation>
    </message>
    <message id="source.webdav.form.password">
        <source>Password</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>密码</translation>
    </message>
    <message id="source.webdav.form.tokenHint">
        <source>Paste your OAuth / app token</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>粘贴你的 OAuth / 应用令牌</translation>
    </message>
    <message id="source.webdav.form.basePath">
        <source>Base Path</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>基础路径</translation>
    </message>
    <message id="source.webdav.form.verifyTlsCertificate">
        <source>Verify TLS certificate</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>验证 TLS 证书</translation>
    </message>
    <message id="source.webdav.form.verifyTlsHint">
        <source>Turn off only for self-signed home servers</source>
        <translation>仅在连接自签名的本地服务器时才关闭</translation>
    </message>
    <message id="source.webdav.form.advancedOptions">
        <source>Advanced Options</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>高级选项</translation>
    </message>
    <message id="source.webdav.form.invalidUrl">
        <source>Please enter a valid http(s) URL</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>请输入有效的 http(s) 地址</translation>
    </message>
    <message id="source.webdav.form.urlRequired">
        <source>Server URL is required</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>请填写服务器地址</translation>
    </message>
    <message id="source.webdav.form.authTypeLabel">
        <source>Authentication</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>认证</translation>
    </message>
    <message id="source.webdav.form.authType.basic">
        <source>Basic</source>
        <translation>Basic</translation>
    </message>
    <message id="source.webdav.form.authType.none">
        <source>Anonymous</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>匿名</translation>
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
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放列表</translation>
    </message>
    <message id="source.playlist.description">
        <source>Create and manage playlists</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>创建和管理播放列表</translation>
    </message>
    <message id="mediaServer.noEpisodesFound">
        <source>No episodes found</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有找到剧集</translation>
    </message>
    <message id="mediaServer.collection">
        <source>Collection</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>合集</translation>
    </message>
    <message id="mediaServer.favorites">
        <source>Favorites</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>收藏</translation>
    </message>
    <message id="mediaServer.continueWatching">
        <source>Continue Watching</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>继续观看</translation>
    </message>
    <message id="mediaServer.favorited">
        <source>Favorited</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已收藏</translation>
    </message>
    <message id="mediaServer.favorite">
        <source>Favorite</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>收藏</translation>
    </message>
    <message id="mediaServer.addedFavorites">
        <source>Added to favorites</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已添加到收藏</translation>
    </message>
    <message id="mediaServer.removedFavorites">
        <source>Removed from favorites</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已从收藏中移除</translation>
    </message>
    <message id="mediaServer.favoriteFailed">
        <source>Couldn't update favorite</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>无法更新收藏</translation>
    </message>
    <message id="mediaServer.episodesLoadFailed">
        <source>Couldn't load this season's episodes</source>
        <translation>这一季的分集没有加载出来</translation>
    </message>
    <message id="mediaServer.unknownError">
        <source>Unknown error</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>未知错误</translation>
    </message>
    <message id="mediaServer.searchHint">
        <source>Search movies, TV shows...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>搜索电影、电视剧...</translation>
    </message>
    <message id="mediaServer.noContentFound">
        <source>No content found</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有找到内容</translation>
    </message>
    <message id="mediaServer.adjustFilters">
        <source>Try adjusting filter conditions</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>试试调整筛选条件</translation>
    </message>
    <message id="mediaServer.viewDetails">
        <source>View Details</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>查看详情</translation>
    </message>
    <message id="mediaServer.playbackFailed">
        <source>Playback failed: %1</source>
        <translation>播放失败: %1</translation>
    </message>
    <message id="mediaServer.collectionEmpty">
        <source>This collection is empty</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>这个合集是空的</translation>
    </message>
    <message id="mediaServer.overview">
        <source>Overview</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>简介</translation>
    </message>
    <message id="mediaServer.showMore">
        <source>Show more</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>展开</translation>
    </message>
    <message id="mediaServer.showLess">
        <source>Show less</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>收起</translation>
    </message>
    <message id="mediaServer.seasons">
        <source>Seasons</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>季</translation>
    </message>
    <message id="mediaServer.cast">
        <source>Cast</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>演职人员</translation>
    </message>
    <message id="mediaServer.favoritesEmptyTitle">
        <source>No favorites yet</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>还没有收藏</translation>
    </message>
    <message id="mediaServer.favoritesEmptySubtitle">
        <source>Mark movies and shows you love to find them here</source>
        <translation>把喜欢的影片和剧集标记为收藏，就会出现在这里</translation>
    </message>
    <message id="mediaServer.removeFavorites">
        <source>Remove from favorites</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>从收藏中移除</translation>
    </message>
    <message id="mediaServer.noSearchResults">
        <source>No results found for "%1"</source>
        <translation>没有找到 "%1" 的结果</translation>
    </message>
    <message id="mediaServer.tryOtherKeywords">
        <source>Try using other keywords</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>试试其他关键词</translation>
    </message>
    <message id="mediaServer.searchFailed">
        <source>Search failed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>搜索失败</translation>
    </message>
    <message id="mediaServer.searchTitle">
        <source>Search movies, TV shows</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>搜索电影、电视剧</translation>
    </message>
    <message id="mediaServer.searchPrompt">
        <source>Enter keywords to start searching</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>输入关键词开始搜索</translation>
    </message>
    <message id="mediaServer.seeAll">
        <source>See All</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>查看全部</translation>
    </message>
    <message id="mediaServer.filters.resetFilters">
        <source>Reset Filters</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重置筛选</translation>
    </message>
    <message id="mediaServer.filters.year">
        <source>Year</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>年份</translation>
    </message>
    <message id="mediaServer.filters.all">
        <source>All</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>全部</translation>
    </message>
    <message id="mediaServer.filters.rating">
        <source>Rating</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>评分</translation>
    </message>
    <message id="mediaServer.errors.unknownError">
        <source>Unknown error</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>未知错误</translation>
    </message>
    <message id="mediaServer.errors.loadingFailed">
        <source>Loading failed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>加载失败</translation>
    </message>
    <message id="mediaServer.hero.play">
        <source>Play</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放</translation>
    </message>
    <message id="mediaServer.hero.moreInfo">
        <source>More Info</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>更多信息</translation>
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
        <translation>服务器响应超时。</translation>
    </message>
    <message id="mediaServer.episodesLoadFailedReason.other">
        <source>Something went wrong. Try again.</source>
        <translation>出了点问题，请重试。</translation>
    </message>
    <message id="mediaServer.signInRedirected">
        <source>The server redirected the sign-in to another address.</source>
        <translation>服务器把登录转到了另一个地址。</translation>
    </message>
    <message id="mediaServer.episodesLoadFailedReason.httpError">
        <source>The server answered with an error (HTTP %1).</source>
        <translation>服务器返回了错误（HTTP %1）。</translation>
    </message>
    <message id="mediaServer.episodesLoadFailedReason.unreachable">
        <source>Can't reach the server. Check that it is running and this device is online.</source>
        <translation>连不上服务器，请确认服务器已开启、本设备已联网。</translation>
    </message>
    <message id="m3u8.added">
        <source>IPTV source added successfully</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>IPTV 来源添加成功</translation>
    </message>
    <message id="m3u8.formIntro">
        <source>Add an M3U8 or M3U playlist URL to access IPTV channels.</source>
        <translation>添加 M3U8 或 M3U 播放列表 URL 以访问 IPTV 频道。</translation>
    </message>
    <message id="m3u8.tryDemo">
        <source>Try Demo</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>试用演示</translation>
    </message>
    <message id="m3u8.playlistUrl">
        <source>Playlist URL</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放列表 URL</translation>
    </message>
    <message id="m3u8.playlistUrlHint">
        <source>Enter M3U8 or M3U playlist URL</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>请输入 M3U8 或 M3U 播放列表 URL</translation>
    </message>
    <message id="m3u8.nameHint">
        <source>Leave empty to auto-detect from playlist</source>
        <translation>留空则自动从播放列表检测</translation>
    </message>
    <message id="m3u8.userAgentOptional">
        <source>User Agent (optional)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>用户代理（可选）</translation>
    </message>
    <message id="m3u8.userAgentHelp">
        <source>Some providers require specific user agent</source>
        <translation>某些提供商需要特定的用户代理</translation>
    </message>
    <message id="m3u8.userAgentHint">
        <source>Custom user agent string</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自定义用户代理字符串</translation>
    </message>
    <message id="m3u8.headersHelp">
        <source>Add custom HTTP headers if required by your provider.</source>
        <translation>如果提供商需要，可添加自定义 HTTP 请求头。</translation>
    </message>
    <message id="m3u8.addHeaders">
        <source>Add Headers</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>添加请求头</translation>
    </message>
    <message id="m3u8.headersConfigured">
        <source>%1 headers configured</source>
        <translation>已配置 %1 个请求头</translation>
    </message>
    <message id="m3u8.advancedOptions">
        <source>Advanced Options</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>高级选项</translation>
    </message>
    <message id="m3u8.testPlaylist">
        <source>Test Playlist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>测试播放列表</translation>
    </message>
    <message id="m3u8.playableStream">
        <source>This is a playable video stream</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>这是可以播放的视频流</translation>
    </message>
    <message id="m3u8.channels">
        <source>Channels</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>频道</translation>
    </message>
    <message id="m3u8.groups">
        <source>Groups</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>分组</translation>
    </message>
    <message id="m3u8.moreGroups">
        <source>+%1 more groups</source>
        <translation>+%1 个更多分组</translation>
    </message>
    <message id="m3u8.unrecognized">
        <source>Unrecognized format. No channels or streams found.</source>
        <translation>无法识别的格式，未找到频道或视频流。</translation>
    </message>
    <message id="m3u8.failed">
        <source>Failed: %1</source>
        <translation>失败：%1</translation>
    </message>
    <message id="m3u8.directStream">
        <source>Direct video stream detected</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>检测到直接视频流</translation>
    </message>
    <message id="m3u8.loaded">
        <source>Playlist loaded successfully!</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放列表加载成功！</translation>
    </message>
    <message id="m3u8.urlScheme">
        <source>URL must start with http:// or https://</source>
        <translation>URL 必须以 http:// 或 https:// 开头</translation>
    </message>
    <message id="m3u8.urlRequired">
        <source>Please enter playlist URL</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>请输入播放列表 URL</translation>
    </message>
    <message id="m3u8.demoStream">
        <source>Demo Stream</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>演示视频流</translation>
    </message>
    <message id="m3u8.addHeader">
        <source>Add Header</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>添加请求头</translation>
    </message>
    <message id="m3u8.opening">
        <source>Opening “%1”…</source>
        <translation>正在打开「%1」…</translation>
    </message>
    <message id="m3u8.downloaded">
        <source>Downloaded %1</source>
        <translation>已下载 %1</translation>
    </message>
    <message id="m3u8.downloadedOf">
        <source>Downloaded %1 of %2</source>
        <translation>已下载 %1 / %2</translation>
    </message>
    <message id="m3u8.auto">
        <source>Auto</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自动</translation>
    </message>
    <message id="m3u8.failedLoadPlaylist">
        <source>Failed to load playlist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放列表加载失败</translation>
    </message>
    <message id="m3u8.noChannels">
        <source>No available channels</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有可用的频道</translation>
    </message>
    <message id="m3u8.loadTimeout">
        <source>Loading the channel list timed out. Check your network or the playlist URL and try again.</source>
        <translation>频道列表加载超时，请检查网络或订阅地址后重试。</translation>
    </message>
    <message id="m3u8.loadingFailed">
        <source>Loading failed: %1</source>
        <translation>加载失败: %1</translation>
    </message>
    <message id="m3u8.noSearchResults">
        <source>No results for "%1"</source>
        <translation>没有找到 "%1" 的结果</translation>
    </message>
    <message id="m3u8.searchChannels">
        <source>Search Channels</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>搜索频道</translation>
    </message>
    <message id="m3u8.backClearsSearch">
        <source>Back clears the search</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>返回键清除搜索</translation>
    </message>
    <message id="m3u8.typeSearch">
        <source>Type to search</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>直接输入即可搜索</translation>
    </message>
    <message id="m3u8.enterChannelName">
        <source>Enter channel name...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>输入频道名称...</translation>
    </message>
    <message id="m3u8.title">
        <source>IPTV</source>
        <translation>IPTV</translation>
    </message>
    <message id="m3u8.livePlayer.stayingOn">
        <source>Other lines are no better — staying on %1</source>
        <translation>其他线路也不理想，保持 %1</translation>
    </message>
    <message id="m3u8.livePlayer.backTo">
        <source>Other lines were worse — back to %1</source>
        <translation>其他线路更卡，回到 %1</translation>
    </message>
    <message id="m3u8.livePlayer.switchedTo">
        <source>Switched to %1: %2</source>
        <translation>已切换到 %1：%2</translation>
    </message>
    <message id="m3u8.livePlayer.line">
        <source>Line %1</source>
        <translation>线路 %1</translation>
    </message>
    <message id="m3u8.livePlayer.connecting">
        <source>Connecting...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在连接...</translation>
    </message>
    <message id="m3u8.livePlayer.paused">
        <source>Paused</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已暂停</translation>
    </message>
    <message id="m3u8.livePlayer.tapReturnLive">
        <source>Tap to return to live</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>点按返回直播</translation>
    </message>
    <message id="m3u8.livePlayer.channelList">
        <source>Channel List</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>频道列表</translation>
    </message>
    <message id="m3u8.livePlayer.exitPlayer">
        <source>Exit Player</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>退出播放</translation>
    </message>
    <message id="m3u8.livePlayer.exitMessage">
        <source>Are you sure you want to exit?</source>
        <translation>确定要退出播放吗？</translation>
    </message>
    <message id="m3u8.livePlayer.cancel">
        <source>Cancel</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>取消</translation>
    </message>
    <message id="m3u8.livePlayer.exit">
        <source>Exit</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>退出</translation>
    </message>
    <message id="m3u8.livePlayer.nowBadge">
        <source>NOW</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在播出</translation>
    </message>
    <message id="m3u8.livePlayer.sourceIndex">
        <source>Source %1/%2</source>
        <translation>线路 %1/%2</translation>
    </message>
    <message id="m3u8.livePlayer.reconnecting">
        <source>Reconnecting %1…</source>
        <translation>正在重连 %1…</translation>
    </message>
    <message id="m3u8.livePlayer.retrying">
        <source>Can't connect yet, retrying…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>暂时连不上，正在重试…</translation>
    </message>
    <message id="m3u8.livePlayer.notResponding">
        <source>This channel is not responding</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>这个频道没有响应</translation>
    </message>
    <message id="m3u8.livePlayer.streamStopped">
        <source>The stream stopped</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>直播流已中断</translation>
    </message>
    <message id="m3u8.livePlayer.off">
        <source>Off</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>关闭</translation>
    </message>
    <message id="m3u8.livePlayer.noSourcesAvailable">
        <source>No sources available</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有可用的线路</translation>
    </message>
    <message id="m3u8.livePlayer.autoSwitchTimeout">
        <source>Auto-switch timeout</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自动换线等待时长</translation>
    </message>
    <message id="m3u8.livePlayer.autoSwitchTimeoutHint">
        <source>When the picture freezes this long: reconnect, then switch lines. Off: never switch automatically.</source>
        <translation>画面卡住超过该时长：先重连本线路，仍不行再换线。关闭：从不自动换线</translation>
    </message>
    <message id="m3u8.livePlayer.seconds">
        <source>%1 sec</source>
        <translation>%1 秒</translation>
    </message>
    <message id="m3u8.livePlayer.channelCount">
        <source>%1 channels</source>
        <translation>%1 个频道</translation>
    </message>
    <message id="m3u8.livePlayer.switchReason.undecodable">
        <source>the previous line's picture could not be decoded</source>
        <translation>上一线路的画面无法解码</translation>
    </message>
    <message id="m3u8.livePlayer.switchReason.stalling">
        <source>the previous line kept stalling</source>
        <translation>上一线路频繁卡顿</translation>
    </message>
    <message id="m3u8.livePlayer.switchReason.dropping">
        <source>the previous line kept dropping</source>
        <translation>上一线路反复中断</translation>
    </message>
    <message id="m3u8.livePlayer.switchReason.unreachable">
        <source>the previous line could not connect</source>
        <translation>上一线路连接不上</translation>
    </message>
    <message id="m3u8.livePlayer.lineState.dropped">
        <source>Dropped</source>
        <translation>中断</translation>
    </message>
    <message id="m3u8.livePlayer.lineState.stalling">
        <source>Stalling</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>卡顿</translation>
    </message>
    <message id="m3u8.livePlayer.lineState.unreachable">
        <source>Unreachable</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>连不上</translation>
    </message>
    <message id="m3u8.livePlayer.stats.manualPinned">
        <source>Manual (pinned)</source>
        <translation>手动锁定</translation>
    </message>
    <message id="m3u8.livePlayer.stats.auto">
        <source>Auto · %1s</source>
        <translation>自动 · %1 秒</translation>
    </message>
    <message id="m3u8.livePlayer.stats.retry">
        <source> · retry %1/%2</source>
        <translation> · 重连 %1/%2</translation>
    </message>
    <message id="m3u8.livePlayer.stats.cooldownEntry">
        <source>%1 %2 %3m</source>
        <translation>%1 %2 %3 分</translation>
    </message>
    <message id="m3u8.livePlayer.stats.line">
        <source>Line</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>线路</translation>
    </message>
    <message id="m3u8.livePlayer.stats.host">
        <source>Host</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>主机</translation>
    </message>
    <message id="m3u8.livePlayer.stats.stalls">
        <source>Stalls</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>卡顿</translation>
    </message>
    <message id="m3u8.livePlayer.stats.failover">
        <source>Failover</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>换线</translation>
    </message>
    <message id="m3u8.livePlayer.stats.cooling">
        <source>Cooling</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>冷却中</translation>
    </message>
    <message id="m3u8.livePlayer.stats.stallSummary">
        <source>%1 · %2% / %3s</source>
        <translation>%1 次 · %2% / %3 秒</translation>
    </message>
    <message id="m3u8.refresh.channelListUpdated">
        <source>Channel list updated</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>频道列表已更新</translation>
    </message>
    <message id="m3u8.refresh.currentChannelGone">
        <source>The channel you are watching is no longer in the playlist</source>
        <translation>正在看的频道已不在最新列表中</translation>
    </message>
    <message id="m3u8.refresh.playlistUnchanged">
        <source>Playlist unchanged</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>订阅没有变化</translation>
    </message>
    <message id="m3u8.refresh.refreshing">
        <source>Refreshing…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>刷新中…</translation>
    </message>
    <message id="m3u8.refresh.refreshNow">
        <source>Refresh now</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>立即刷新</translation>
    </message>
    <message id="m3u8.refresh.contentChanged">
        <source>Content changed %1</source>
        <translation>内容变更于 %1</translation>
    </message>
    <message id="m3u8.refresh.notUpdated">
        <source>Not updated yet</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>尚未更新</translation>
    </message>
    <message id="m3u8.refresh.updated">
        <source>Updated %1</source>
        <translation>更新于 %1</translation>
    </message>
    <message id="m3u8.refresh.updatedChannels">
        <source>Updated %1 · %2 channels</source>
        <translation>更新于 %1 · %2 个频道</translation>
    </message>
    <message id="m3u8.refresh.autoUpdate">
        <source>Auto-update playlist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自动更新订阅</translation>
    </message>
    <message id="m3u8.refresh.autoUpdateHint">
        <source>How often to check the playlist for changes. A check is cheap: when the server supports it, only a version tag is compared.</source>
        <translation>多久检查一次订阅是否有更新。检查很省流量：服务器支持时只比对版本号。</translation>
    </message>
    <message id="m3u8.refresh.intervalAuto">
        <source>Automatic (every 30 min)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自动（每 30 分钟）</translation>
    </message>
    <message id="m3u8.refresh.intervalManual">
        <source>Manual only</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>仅手动</translation>
    </message>
    <message id="m3u8.refresh.intervalMinutes">
        <source>Every %1 minutes</source>
        <translation>每 %1 分钟</translation>
    </message>
    <message id="m3u8.refresh.intervalHours">
        <source>Every %1 hours</source>
        <translation>每 %1 小时</translation>
    </message>
    <message id="m3u8.refresh.playlistUpdated">
        <source>Playlist updated: %1 → %2 channels</source>
        <translation>订阅已更新：%1 → %2 个频道</translation>
    </message>
    <message id="danmaku.comments">
        <source>%1 comments</source>
        <translation>%1 条弹幕</translation>
    </message>
    <message id="danmaku.title">
        <source>Danmaku</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>弹幕</translation>
    </message>
    <message id="danmaku.on">
        <source>Danmaku On</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>弹幕已开启</translation>
    </message>
    <message id="danmaku.off">
        <source>Danmaku Off</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>弹幕已关闭</translation>
    </message>
    <message id="danmaku.langNotice.title">
        <source>Chinese danmaku only</source>
        <translation>仅支持中文弹幕</translation>
    </message>
    <message id="danmaku.langNotice.message">
        <source>Danmaku comments are currently available in Chinese only. Do you still want to enable danmaku?</source>
        <translation>弹幕内容目前仅提供中文。仍要开启弹幕吗？</translation>
    </message>
    <message id="danmaku.langNotice.enable">
        <source>Enable</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>开启</translation>
    </message>
    <message id="danmaku.skippedReason.unsupportedType">
        <source>Skipped: danmaku not supported for this media type (short clip / live / music, etc.)</source>
        <translation>已跳过：此类型视频（短视频 / 直播 / 音乐等）不支持弹幕</translation>
    </message>
    <message id="danmaku.settings.title">
        <source>Danmaku Settings</source>
        <translation>弹幕设置</translation>
    </message>
    <message id="danmaku.settings.scrolling">
        <source>Scrolling</source>
        <translation>滚动弹幕</translation>
    </message>
    <message id="danmaku.settings.topFixed">
        <source>Top Fixed</source>
        <translation>顶部弹幕</translation>
    </message>
    <message id="danmaku.settings.bottomFixed">
        <source>Bottom Fixed</source>
        <translation>底部弹幕</translation>
    </message>
    <message id="danmaku.settings.full">
        <source>Full</source>
        <translation>满屏</translation>
    </message>
    <message id="danmaku.settings.displayArea">
        <source>Display Area</source>
        <translation>显示区域</translation>
    </message>
    <message id="danmaku.settings.avoidSubtitles">
        <source>Avoid Subtitles</source>
        <translation>防挡字幕</translation>
    </message>
    <message id="danmaku.settings.avoidSubtitlesHint">
        <source>Danmaku stay above the subtitles while any are shown</source>
        <translation>有字幕时，弹幕不进入底部的字幕区</translation>
    </message>
    <message id="danmaku.settings.opacity">
        <source>Opacity</source>
        <translation>透明度</translation>
    </message>
    <message id="danmaku.settings.fontSize">
        <source>Font Size</source>
        <translation>字体大小</translation>
    </message>
    <message id="danmaku.settings.speed">
        <source>Speed</source>
        <translation>滚动速度</translation>
    </message>
    <message id="danmaku.servers.title">
        <source>Danmaku Servers</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>弹幕服务器</translation>
    </message>
    <message id="danmaku.servers.addServer">
        <source>Add Server</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>添加服务器</translation>
    </message>
    <message id="danmaku.servers.loadFailed">
        <source>Couldn't load the danmaku servers</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>无法加载弹幕服务器</translation>
    </message>
    <message id="danmaku.servers.serverName">
        <source>Server Name</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>服务器名称</translation>
    </message>
    <message id="danmaku.servers.serverUrl">
        <source>Server URL</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>服务器地址</translation>
    </message>
    <message id="danmaku.servers.headerNameOptional">
        <source>Header Name (Optional)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>请求头名称（可选）</translation>
    </message>
    <message id="danmaku.servers.headerValueOptional">
        <source>Header Value (Optional)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>请求头值（可选）</translation>
    </message>
    <message id="danmaku.servers.builtIn">
        <source>Built-in</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>内置</translation>
    </message>
    <message id="danmaku.servers.disable">
        <source>Disable</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>停用</translation>
    </message>
    <message id="danmaku.servers.enable">
        <source>Enable</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>启用</translation>
    </message>
    <message id="danmaku.servers.deleteConfirm">
        <source>Delete this danmaku server?</source>
        <translation>确定删除此弹幕服务器？</translation>
    </message>
    <message id="danmaku.servers.subtitle">
        <source>Manage danmaku sources</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>管理弹幕来源</translation>
    </message>
    <message id="danmaku.search.hint">
        <source>Anime name (separate keywords with spaces)</source>
        <translation>动漫名，多个关键词用空格分隔</translation>
    </message>
    <message id="danmaku.search.noResults">
        <source>No results found</source>
        <translation>未找到结果</translation>
    </message>
    <message id="danmaku.search.episodes">
        <source>%1 episodes</source>
        <translation>共 %1 集</translation>
    </message>
    <message id="danmaku.search.title">
        <source>Search Danmaku</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>搜索弹幕</translation>
    </message>
    <message id="danmaku.binding.currentMatch">
        <source>Current match</source>
        <translation>当前匹配</translation>
    </message>
    <message id="danmaku.binding.notMatched">
        <source>Not matched yet</source>
        <translation>尚未匹配</translation>
    </message>
    <message id="danmaku.binding.episodeId">
        <source>Episode ID</source>
        <translation>匹配 ID</translation>
    </message>
    <message id="danmaku.binding.reSearch">
        <source>Re-search</source>
        <translation>重新搜索</translation>
    </message>
    <message id="danmaku.binding.manualSearch">
        <source>Manual search</source>
        <translation>手动搜索</translation>
    </message>
    <message id="danmaku.binding.unbind">
        <source>Unbind</source>
        <translation>解绑</translation>
    </message>
    <message id="danmaku.binding.unbound">
        <source>Unbound</source>
        <translation>已解绑</translation>
    </message>
    <message id="danmaku.binding.unbindTitle">
        <source>Unbind danmaku</source>
        <translation>解绑弹幕</translation>
    </message>
    <message id="danmaku.binding.unbindMessage">
        <source>Remove the saved match. Danmaku will no longer show for this video.</source>
        <translation>解绑后将不再显示此视频的弹幕。</translation>
    </message>
    <message id="danmaku.binding.reSearching">
        <source>Re-searching danmaku…</source>
        <translation>正在重新搜索弹幕…</translation>
    </message>
    <message id="credentials.saveFolderPasswordUnreadable">
        <source>The password saved for this source can't be read right now. Re-enter it in the source's settings before saving this folder as a source.</source>
        <translation>这个来源保存的密码现在读不出来。请先在来源设置里重新输入，再把这个文件夹保存为来源。</translation>
    </message>
    <message id="credentials.badge.unavailable">
        <source>Can't read saved credentials right now</source>
        <translation>暂时无法读取已保存的凭据</translation>
    </message>
    <message id="credentials.badge.passwordNeeded">
        <source>Password needed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>需要重新输入密码</translation>
    </message>
    <message id="credentials.badge.signAgain">
        <source>Sign in again</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>需要重新登录</translation>
    </message>
    <message id="credentials.state.credentialsNeeded">
        <source>Credentials needed</source>
        <translation>需要重新输入</translation>
    </message>
    <message id="credentials.state.signInUnusableDetail">
        <source>The sign-in saved for this server can't be used on this device (for example after moving to a new device or restoring from a backup). Sign in again to continue: this device signs in as a new device, and other devices aren't affected.</source>
        <translation>这台设备上无法使用这个服务器之前保存的登录（例如换机或从备份恢复）。请重新登录；将以新设备身份登录，不影响其他设备。</translation>
    </message>
    <message id="credentials.state.passwordUnreadableDetail">
        <source>The password saved for this source can't be read on this device (for example after moving to a new device or restoring from a backup). Enter it again to continue.</source>
        <translation>这台设备上无法读取这个来源之前保存的密码（例如换机或从备份恢复）。重新输入后即可继续。</translation>
    </message>
    <message id="credentials.state.signInRejectedDetail">
        <source>The server no longer accepts the saved sign-in (it may have been signed out on the server, or the password was changed). Sign in again to continue.</source>
        <translation>服务器不再接受保存的登录（可能已在服务器上被注销，或密码已修改）。请重新登录。</translation>
    </message>
    <message id="credentials.state.unavailableTitle">
        <source>Can't read saved credentials</source>
        <translation>暂时无法读取已保存的凭据</translation>
    </message>
    <message id="credentials.state.unavailableDetail">
        <source>The system's secure storage isn't available right now. Try again in a moment, or enter the credentials again.</source>
        <translation>系统安全存储暂时不可用。可以稍后重试，或重新输入。</translation>
    </message>
    <message id="credentials.action.back">
        <source>Back</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>返回</translation>
    </message>
    <message id="credentials.action.retry">
        <source>Retry</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重试</translation>
    </message>
    <message id="credentials.action.signAgain">
        <source>Sign in again</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重新登录</translation>
    </message>
    <message id="credentials.action.reEnter">
        <source>Re-enter</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重新输入</translation>
    </message>
    <message id="credentials.form.signInAgainHint">
        <source>Please sign in again. This device will sign in as a new device; other devices aren't affected.</source>
        <translation>请重新登录；将以新设备身份登录，不影响其他设备。</translation>
    </message>
    <message id="credentials.form.passwordUnavailableHint">
        <source>The saved password can't be read right now (the system's secure storage is unavailable). You can come back later, or enter it again.</source>
        <translation>暂时无法读取已保存的密码（系统安全存储暂不可用）。可以稍后再来，或重新输入。</translation>
    </message>
    <message id="credentials.form.passwordUnreadableHint">
        <source>The password saved earlier can't be read on this device (for example after moving to a new device or restoring from a backup). Please enter it again.</source>
        <translation>这台设备上无法读取之前保存的密码（例如换机或从备份恢复），请重新输入。</translation>
    </message>
    <message id="credentials.form.needsReentry">
        <source>Needs to be re-entered</source>
        <translation>需要重新输入</translation>
    </message>
    <message id="credentials.save.noSecureStorage">
        <source>Couldn't save the password securely: this device's secure storage can't be used.</source>
        <translation>无法安全保存密码：这台设备的安全存储无法使用。</translation>
    </message>
    <message id="credentials.save.secureStorageUnavailable">
        <source>Couldn't save the password securely: the system's secure storage is temporarily unavailable. Please try again later.</source>
        <translation>无法安全保存密码：系统安全存储暂不可用，请稍后重试。</translation>
    </message>
    <message id="credentials.settings.title">
        <source>Credential storage</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>凭据存储</translation>
    </message>
    <message id="credentials.settings.checking">
        <source>Checking…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在检查…</translation>
    </message>
    <message id="credentials.settings.hardwareBacked">
        <source>Hardware-backed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>硬件保护</translation>
    </message>
    <message id="credentials.settings.systemSecureStorage">
        <source>System secure storage</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>系统安全存储</translation>
    </message>
    <message id="credentials.settings.softwareProtected">
        <source>Software-protected</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>软件保护</translation>
    </message>
    <message id="credentials.settings.appPrivateFile">
        <source>App-private file (secure storage isn't available on this device)</source>
        <translation>应用私有文件（本设备不支持安全存储）</translation>
    </message>
    <message id="credentials.settings.someNeedReentry">
        <source>Some saved credentials need to be re-entered</source>
        <translation>部分已保存的凭据需要重新输入</translation>
    </message>
    <message id="credentials.settings.temporarilyUnavailable">
        <source>Temporarily unavailable</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>暂时不可用</translation>
    </message>
    <message id="credentials.settings.notInUse">
        <source>Not in use yet</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>尚未使用</translation>
    </message>
    <message id="credentials.settings.enabled">
        <source>Enabled</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已启用</translation>
    </message>
    <message id="credentials.settings.resetTitle">
        <source>Reset saved credentials</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重置已保存的凭据</translation>
    </message>
    <message id="credentials.settings.resetSubtitle">
        <source>Make this device forget every saved password and sign-in</source>
        <translation>让这台设备忘掉所有已保存的密码和登录</translation>
    </message>
    <message id="credentials.settings.resetFailed">
        <source>Couldn't reset saved credentials. Please try again later.</source>
        <translation>未能重置已保存的凭据，请稍后重试。</translation>
    </message>
    <message id="credentials.settings.resetPartial">
        <source>Saved credentials reset, but not every key could be confirmed removed from the system's secure storage. Any left over are no longer used.</source>
        <translation>已重置，但没能确认所有钥匙都已从系统安全存储中删除；剩下的不会再被使用。</translation>
    </message>
    <message id="credentials.settings.resetDone">
        <source>Saved credentials reset. Sources will ask for their password or sign-in again.</source>
        <translation>已重置。各个来源会提示重新输入密码或重新登录。</translation>
    </message>
    <message id="credentials.settings.newBadge">
        <source>New</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>新</translation>
    </message>
    <message id="credentials.settings.keyInAppFile">
        <source>This device has no secure storage, so the key that unlocks them is kept in an app-private file: that protects them if a backup or the library file gets out, but not from anyone or anything that can read this app's private files (a rooted device, for example).</source>
        <translation>这台设备不支持安全存储，解开它们的钥匙保存在应用的私有文件里：备份或资料库文件外流时它们仍受保护，但防不住能读取本应用私有文件的人或程序（例如已 root 的设备）。</translation>
    </message>
    <message id="credentials.settings.keyInSecureStorage">
        <source>The key that unlocks them is kept in this device's secure storage.</source>
        <translation>解开它们的钥匙由这台设备的安全存储保管。</translation>
    </message>
    <message id="credentials.settings.keyNotYetMade">
        <source>The key that unlocks them is made the first time one is needed and kept in this device's secure storage — or, where there is none, in an app-private file.</source>
        <translation>解开它们的钥匙在第一次需要时建立，保存在这台设备的安全存储里；设备不支持安全存储时，保存在应用的私有文件里。</translation>
    </message>
    <message id="credentials.settings.resetConfirmTitle">
        <source>Reset saved credentials?</source>
        <translation>重置已保存的凭据？</translation>
    </message>
    <message id="credentials.settings.resetConfirmMessage">
        <source>Every password and sign-in saved on this device will stop working, and each source will ask you to enter its password or sign in again. Emby / Jellyfin sign-ins are also signed out on their servers; a server that can't be reached right now keeps its sign-in until you remove this device in its dashboard. Your sources, watch history and library are kept.</source>
        <translation>这台设备上已保存的密码和登录都将失效，各个来源会提示重新输入密码或重新登录。Emby / Jellyfin 的登录会同时在服务器上注销；此刻连不上的服务器，登录会一直有效，直到你在它的后台里移除这台设备。来源本身、观看记录和资料库都会保留。</translation>
    </message>
    <message id="credentials.settings.resetConfirm">
        <source>Reset</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重置</translation>
    </message>
    <message id="credentials.settings.currently">
        <source>Currently: %1</source>
        <translation>当前：%1</translation>
    </message>
    <message id="credentials.settings.encryptedIntro">
        <source>Passwords for NAS and WebDAV sources, and your Emby / Jellyfin sign-ins, are saved encrypted in your library. %1</source>
        <translation>NAS、WebDAV 的密码和 Emby / Jellyfin 的登录都加密保存在资料库里。%1</translation>
    </message>
    <message id="credentials.settings.migrationNote">
        <source>This update moved your saved passwords and sign-ins into encrypted storage. Backups made before the update (iCloud, computer backups, Google Drive and the like) may still hold the old unencrypted copies.</source>
        <translation>这次更新已把保存的密码和登录改为加密保存。更新之前做的备份（iCloud、电脑备份、Google 云端硬盘等）里可能还留有旧的未加密副本。</translation>
    </message>
    <message id="credentials.settings.revokeAdvice">
        <source>Signing in again in a source's settings revokes the old Emby / Jellyfin sign-in. For NAS and WebDAV sources, consider changing the password.</source>
        <translation>在来源设置里重新登录 Emby / Jellyfin 可以作废旧令牌；NAS 和 WebDAV 建议修改密码。</translation>
    </message>
    <message id="settings.title">
        <source>Settings</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>设置</translation>
    </message>
    <message id="settings.language.title">
        <source>Language</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>语言</translation>
    </message>
    <message id="settings.language.systemDefault">
        <source>System Default</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>跟随系统</translation>
    </message>
    <message id="settings.sections.player">
        <source>Player</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放器</translation>
    </message>
    <message id="settings.sections.storage">
        <source>Storage</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>存储</translation>
    </message>
    <message id="settings.sections.privacySecurity">
        <source>Privacy &amp; Security</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>隐私与安全</translation>
    </message>
    <message id="settings.sections.debug">
        <source>Debug</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>调试</translation>
    </message>
    <message id="settings.sections.update">
        <source>Update</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>更新</translation>
    </message>
    <message id="settings.sections.about">
        <source>About</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>关于</translation>
    </message>
    <message id="settings.sections.emby">
        <source>Emby</source>
        <translation>Emby</translation>
    </message>
    <message id="settings.resumePlayback.enabledSubtitle">
        <source>Continue from where you left off</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>从上次停下的地方继续</translation>
    </message>
    <message id="settings.resumePlayback.disabledSubtitle">
        <source>Always start from beginning</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>总是从头开始播放</translation>
    </message>
    <message id="settings.resumePlayback.title">
        <source>Resume playback</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>继续播放</translation>
    </message>
    <message id="settings.playbackSpeed.title">
        <source>Default playback speed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>默认播放速度</translation>
    </message>
    <message id="settings.playbackSpeed.normal">
        <source>1x (Normal)</source>
        <translation>1x (正常)</translation>
    </message>
    <message id="settings.playbackSpeed.dialogTitle">
        <source>Default Playback Speed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>默认播放速度</translation>
    </message>
    <message id="settings.gestureControls.title">
        <source>Gesture controls</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>手势控制</translation>
    </message>
    <message id="settings.gestureControls.speedBoost.enabledSubtitle">
        <source>Hold the left or right edge to play faster; release to resume</source>
        <translation>长按屏幕左右边缘临时倍速播放，松手恢复</translation>
    </message>
    <message id="settings.gestureControls.speedBoost.disabledSubtitle">
        <source>Long-press speed boost is off</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>长按倍速已关闭</translation>
    </message>
    <message id="settings.gestureControls.speedBoost.title">
        <source>Long-press for speed boost</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>长按倍速播放</translation>
    </message>
    <message id="settings.gestureControls.speedBoost.multiplier.title">
        <source>Speed boost multiplier</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>长按倍速倍数</translation>
    </message>
    <message id="settings.gestureControls.speedBoost.multiplier.dialogTitle">
        <source>Speed Boost Multiplier</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>长按倍速倍数</translation>
    </message>
    <message id="settings.autoSkipIntro.enabledSubtitle">
        <source>Automatically skip TV show intros</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自动跳过电视剧片头</translation>
    </message>
    <message id="settings.autoSkipIntro.disabledSubtitle">
        <source>Show skip button during intro</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>片头播放时显示跳过按钮</translation>
    </message>
    <message id="settings.autoSkipIntro.title">
        <source>Auto skip intro</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自动跳过片头</translation>
    </message>
    <message id="settings.autoSkipCredits.enabledSubtitle">
        <source>Automatically skip to next episode</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自动跳到下一集</translation>
    </message>
    <message id="settings.autoSkipCredits.disabledSubtitle">
        <source>Show skip button during credits</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>片尾播放时显示跳过按钮</translation>
    </message>
    <message id="settings.autoSkipCredits.title">
        <source>Auto skip credits</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自动跳过片尾</translation>
    </message>
    <message id="settings.cache.thumbnails">
        <source>Thumbnails: %1</source>
        <translation>缩略图: %1</translation>
    </message>
    <message id="settings.cache.title">
        <source>Clear cache</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>清除缓存</translation>
    </message>
    <message id="settings.cache.confirmTitle">
        <source>Clear cache?</source>
        <translation>清除缓存？</translation>
    </message>
    <message id="settings.cache.confirmMessage">
        <source>This will delete all cached thumbnails. Videos will need to generate new thumbnails when played.</source>
        <translation>这将删除所有缓存的缩略图。播放视频时需要重新生成缩略图。</translation>
    </message>
    <message id="settings.cache.cleared">
        <source>Cache cleared successfully</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>缓存已清除</translation>
    </message>
    <message id="settings.cache.clearFailed">
        <source>Failed to clear cache: %1</source>
        <translation>清除缓存失败: %1</translation>
    </message>
    <message id="settings.logs.calculating">
        <source>Calculating...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在计算...</translation>
    </message>
    <message id="settings.logs.size">
        <source>Size: %1</source>
        <translation>大小: %1</translation>
    </message>
    <message id="settings.logs.title">
        <source>Debug logs</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>调试日志</translation>
    </message>
    <message id="settings.logs.dialogTitle">
        <source>Debug Logs</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>调试日志</translation>
    </message>
    <message id="settings.logs.viewLogs">
        <source>View logs</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>查看日志</translation>
    </message>
    <message id="settings.logs.viewLogsSubtitle">
        <source>View recent log entries</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>查看最近的日志记录</translation>
    </message>
    <message id="settings.logs.exportLogs">
        <source>Export logs</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>导出日志</translation>
    </message>
    <message id="settings.logs.exportLogsSubtitle">
        <source>Save logs to Documents folder</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>将日志保存到“文档”文件夹</translation>
    </message>
    <message id="settings.logs.exportLogsToExportsSubtitle">
        <source>Save logs to the app's log exports folder</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>将日志保存到应用的日志导出文件夹</translation>
    </message>
    <message id="settings.logs.copyLogs">
        <source>Copy to clipboard</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>复制到剪贴板</translation>
    </message>
    <message id="settings.logs.copyLogsSubtitle">
        <source>Copy recent logs to clipboard</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>将最近的日志复制到剪贴板</translation>
    </message>
    <message id="settings.logs.clearLogs">
        <source>Clear logs</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>清除日志</translation>
    </message>
    <message id="settings.logs.clearLogsSubtitle">
        <source>Delete all log files</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>删除所有日志文件</translation>
    </message>
    <message id="settings.logs.diagnostics">
        <source>Diagnostics &amp; Crash Records</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>诊断与崩溃记录</translation>
    </message>
    <message id="settings.logs.diagnosticsSubtitle">
        <source>Engine logs, crash history, share bundle</source>
        <translation>引擎日志、崩溃记录、分享诊断包</translation>
    </message>
    <message id="settings.logs.clearConfirmTitle">
        <source>Clear logs?</source>
        <translation>清除日志？</translation>
    </message>
    <message id="settings.logs.clearConfirmMessage">
        <source>This will delete all debug log files. This action cannot be undone.</source>
        <translation>这将删除所有调试日志文件。此操作无法撤销。</translation>
    </message>
    <message id="settings.logs.logsCleared">
        <source>Logs cleared</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>日志已清除</translation>
    </message>
    <message id="settings.logs.failedClearLogs">
        <source>Failed to clear logs: %1</source>
        <translation>清除日志失败: %1</translation>
    </message>
    <message id="settings.logs.logsCopied">
        <source>Logs copied to clipboard</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>日志已复制到剪贴板</translation>
    </message>
    <message id="settings.logs.failedCopyLogs">
        <source>Failed to copy logs: %1</source>
        <translation>复制日志失败: %1</translation>
    </message>
    <message id="settings.logs.logsExported">
        <source>Logs exported to:
%1</source>
        <translation>日志已导出到:
%1</translation>
    </message>
    <message id="settings.logs.failedExportLogs">
        <source>Failed to export logs: %1</source>
        <translation>导出日志失败: %1</translation>
    </message>
    <message id="settings.logs.logViewer">
        <source>Log Viewer</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>日志查看器</translation>
    </message>
    <message id="settings.logs.noLogsAvailable">
        <source>No logs available</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有日志</translation>
    </message>
    <message id="settings.diagnostics.diagnosticsSharing">
        <source>Diagnostics sharing</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>诊断分享</translation>
    </message>
    <message id="settings.diagnostics.sharingStopped">
        <source>Sharing stopped</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已停止分享</translation>
    </message>
    <message id="settings.diagnostics.shareFailed">
        <source>Couldn't start sharing: %1</source>
        <translation>分享启动失败：%1</translation>
    </message>
    <message id="settings.diagnostics.building">
        <source>Building diagnostics bundle…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在生成诊断包…</translation>
    </message>
    <message id="settings.diagnostics.crashRecords">
        <source>Crash records</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>崩溃记录</translation>
    </message>
    <message id="settings.diagnostics.noCrashRecords">
        <source>No crash records yet</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>还没有崩溃记录</translation>
    </message>
    <message id="settings.diagnostics.crashDetail">
        <source>Crash detail</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>崩溃详情</translation>
    </message>
    <message id="settings.diagnostics.rawOnly">
        <source>Raw data saved; could not be decoded</source>
        <translation>原始数据已保存，格式未解析</translation>
    </message>
    <message id="settings.diagnostics.noUpdateCheck">
        <source>No successful update check yet</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>还没有成功检查过更新</translation>
    </message>
    <message id="settings.diagnostics.lastCheckDevChannel">
        <source>Last check: dev channel (local network)</source>
        <translation>上次检查：开发通道（局域网）</translation>
    </message>
    <message id="settings.diagnostics.lastCheckChannelsFile">
        <source>Last check: channels file, version %1</source>
        <translation>上次检查：渠道文件第 %1 版</translation>
    </message>
    <message id="settings.diagnostics.lastCheckLegacyManifest">
        <source>Last check: old manifest (%1)</source>
        <translation>上次检查：旧清单（%1）</translation>
    </message>
    <message id="settings.diagnostics.flagsNotEnabled">
        <source>Not enabled in this build</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>此版本未启用</translation>
    </message>
    <message id="settings.diagnostics.flagsNotUsed">
        <source>Not used on this platform</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>此平台不使用</translation>
    </message>
    <message id="settings.diagnostics.flagsNoFile">
        <source>No switch file received yet; built-in defaults apply</source>
        <translation>尚未收到开关文件，按内置默认运行</translation>
    </message>
    <message id="settings.diagnostics.shareOpenHint">
        <source>Open this on your computer</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>在电脑上打开这个地址</translation>
    </message>
    <message id="settings.diagnostics.shareTerminalHint">
        <source>Or run in a terminal:</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>或在终端中运行：</translation>
    </message>
    <message id="settings.diagnostics.shareRetrieved">
        <source>Retrieved %1 time(s)</source>
        <translation>已被取走 %1 次</translation>
    </message>
    <message id="settings.diagnostics.shareStopsIn">
        <source>Stops in %1</source>
        <translation>剩余 %1 后自动停止</translation>
    </message>
    <message id="settings.diagnostics.shareNotice">
        <source>Trusted local network only. Stops automatically in 10 minutes.</source>
        <translation>仅限可信局域网内使用，10 分钟后自动停止</translation>
    </message>
    <message id="settings.diagnostics.stopSharing">
        <source>Stop sharing</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>停止分享</translation>
    </message>
    <message id="settings.diagnostics.title">
        <source>Diagnostics</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>诊断</translation>
    </message>
    <message id="settings.diagnostics.engineLogSubtitle">
        <source>Record mpv's own log to a session file and the app log</source>
        <translation>将 mpv 自身日志写入独立会话文件与 App 日志</translation>
    </message>
    <message id="settings.diagnostics.restartNote">
        <source>Takes effect after restarting the app</source>
        <translation>重启 App 后生效</translation>
    </message>
    <message id="settings.diagnostics.engineLog">
        <source>Engine log</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>引擎日志</translation>
    </message>
    <message id="settings.diagnostics.crashRecordsSubtitle">
        <source>Native crashes and ANRs captured on this device</source>
        <translation>本设备捕获的 native 崩溃与无响应记录</translation>
    </message>
    <message id="settings.diagnostics.shareDiagnosticsBundle">
        <source>Share diagnostics bundle</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>分享诊断包</translation>
    </message>
    <message id="settings.diagnostics.shareSubtitle">
        <source>Serve a zip over your local network</source>
        <translation>通过局域网临时提供一个诊断压缩包</translation>
    </message>
    <message id="settings.diagnostics.remoteSwitches">
        <source>Remote switches</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>远程开关</translation>
    </message>
    <message id="settings.diagnostics.updateSource">
        <source>Update source</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>更新来源</translation>
    </message>
    <message id="settings.diagnostics.flagsStatus">
        <source>Version %1 · %2 set remotely</source>
        <translation>第 %1 版 · %2 项由远程决定</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.unusable">
        <source>channels file could not be used</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>渠道文件无法使用</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.rollback">
        <source>channels file older than one already seen</source>
        <translation>渠道文件比见过的旧</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.signatureUnchecked">
        <source>channels file signature could not be checked</source>
        <translation>渠道文件无法验签</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.signatureInvalid">
        <source>channels file signature did not verify</source>
        <translation>渠道文件验签不过</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.fetchFailed">
        <source>channels file could not be fetched</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>渠道文件获取失败</translation>
    </message>
    <message id="settings.diagnostics.updateSourceFallback.noKey">
        <source>no signing key in this build</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>此版本没有签名密钥</translation>
    </message>
    <message id="settings.update.retryDownload">
        <source>Retry download</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重新下载</translation>
    </message>
    <message id="settings.update.later">
        <source>Later</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>稍后</translation>
    </message>
    <message id="settings.update.grantPermission">
        <source>Grant Permission</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>授予权限</translation>
    </message>
    <message id="settings.update.installNow">
        <source>Install Now</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>立即安装</translation>
    </message>
    <message id="settings.update.cancel">
        <source>Cancel</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>取消</translation>
    </message>
    <message id="settings.update.skipVersion">
        <source>Skip this version</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>跳过此版本</translation>
    </message>
    <message id="settings.update.remindMeLater">
        <source>Remind me later</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>稍后提醒我</translation>
    </message>
    <message id="settings.update.downloadUpdate">
        <source>Download Update</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>下载更新</translation>
    </message>
    <message id="settings.update.verifyingUpdate">
        <source>Verifying update…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在校验更新…</translation>
    </message>
    <message id="settings.update.latestVersion">
        <source>Kestro v%1 is the latest version.</source>
        <translation>Kestro v%1 已是最新版本。</translation>
    </message>
    <message id="settings.update.allowUnknownSources">
        <source>Please allow Kestro to install apps from unknown sources.</source>
        <translation>请允许 Kestro 安装来自未知来源的应用。</translation>
    </message>
    <message id="settings.update.tvUnknownSourcesPath">
        <source>On your TV: Settings › Device Preferences › Security &amp; restrictions › Unknown sources, then allow Kestro.</source>
        <translation>在电视上：设置 › 设备偏好设置 › 安全和限制 › 未知来源，允许 Kestro。</translation>
    </message>
    <message id="settings.update.developerOptionsHint">
        <source>If the toggle is greyed out, enable Developer options first.</source>
        <translation>如果开关为灰色，请先开启开发者选项。</translation>
    </message>
    <message id="settings.update.requiredMessage">
        <source>This update is required to keep using Kestro. Please install it to continue.</source>
        <translation>此更新为必需更新，请安装后继续使用 Kestro。</translation>
    </message>
    <message id="settings.update.readyToInstall">
        <source>Kestro v%1 is ready to install.</source>
        <translation>Kestro v%1 已准备好安装。</translation>
    </message>
    <message id="settings.update.withdrawnMessage">
        <source>This version was withdrawn after it was downloaded, so it will not be installed. The downloaded package has been deleted.</source>
        <translation>这个版本下载之后被撤回了，不会再安装，下载的安装包已删除。</translation>
    </message>
    <message id="settings.update.installFailed">
        <source>Installation could not be started</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>无法开始安装</translation>
    </message>
    <message id="settings.update.verificationFailed">
        <source>The downloaded file failed verification</source>
        <translation>下载的文件校验未通过</translation>
    </message>
    <message id="settings.update.invalidInfo">
        <source>The update information is invalid. Please try again later.</source>
        <translation>更新信息无效，请稍后重试。</translation>
    </message>
    <message id="settings.update.serverUnreachable">
        <source>Couldn't reach the update server. Please try again later.</source>
        <translation>无法连接更新服务器，请稍后重试。</translation>
    </message>
    <message id="settings.update.offline">
        <source>No internet connection. Please check your network and try again.</source>
        <translation>无网络连接，请检查网络后重试。</translation>
    </message>
    <message id="settings.update.downloadFailed">
        <source>Download failed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>下载失败</translation>
    </message>
    <message id="settings.update.reDownloading">
        <source>Re-downloading…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在重新下载…</translation>
    </message>
    <message id="settings.update.downloading">
        <source>Downloading...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在下载...</translation>
    </message>
    <message id="settings.update.connectionLostRetrying">
        <source>Connection lost, retrying…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>连接已断开，正在重试…</translation>
    </message>
    <message id="settings.update.secondsLeft">
        <source>%1 s left</source>
        <translation>剩 %1 s</translation>
    </message>
    <message id="settings.update.calculating">
        <source>Calculating…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在计算…</translation>
    </message>
    <message id="settings.update.downloadProgressSpoken">
        <source>Downloading, %1 percent complete</source>
        <translation>正在下载，已完成 %1%</translation>
    </message>
    <message id="settings.update.whatsNew">
        <source>What's New</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>新功能</translation>
    </message>
    <message id="settings.update.noReleaseNotes">
        <source>No release notes for this version.</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>此版本没有更新说明。</translation>
    </message>
    <message id="settings.update.updateDownloaded">
        <source>Update downloaded</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>更新已下载</translation>
    </message>
    <message id="settings.update.installPermissionRequired">
        <source>Install permission required</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>需要安装权限</translation>
    </message>
    <message id="settings.update.upToDate">
        <source>You're up to date!</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已是最新版本！</translation>
    </message>
    <message id="settings.update.updateRequired">
        <source>Update required</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>需要更新</translation>
    </message>
    <message id="settings.update.checkUpdates">
        <source>Check for Updates</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>检查更新</translation>
    </message>
    <message id="settings.update.newVersionAvailable">
        <source>New version available: v%1</source>
        <translation>发现新版本: v%1</translation>
    </message>
    <message id="settings.update.updateWithdrawn">
        <source>Update withdrawn</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>更新已撤回</translation>
    </message>
    <message id="settings.update.failedCheckUpdates">
        <source>Failed to check for updates</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>检查更新失败</translation>
    </message>
    <message id="settings.update.neverChecked">
        <source>Never checked</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>从未检查</translation>
    </message>
    <message id="settings.update.lastChecked">
        <source>Last checked: %1</source>
        <translation>上次检查: %1</translation>
    </message>
    <message id="settings.update.autoCheckOn">
        <source>Kestro will check for updates automatically</source>
        <translation>Kestro 将自动检查更新</translation>
    </message>
    <message id="settings.update.autoCheckOff">
        <source>Check for updates manually</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>手动检查更新</translation>
    </message>
    <message id="settings.update.automaticUpdates">
        <source>Automatic Updates</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自动更新</translation>
    </message>
    <message id="settings.update.clearSkippedVersion">
        <source>Clear skipped version</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>取消跳过的版本</translation>
    </message>
    <message id="settings.update.skipCleared">
        <source>You'll be notified about this version again</source>
        <translation>将再次提醒你此版本的更新</translation>
    </message>
    <message id="settings.update.betaChannel.enabledSubtitle">
        <source>Get beta builds before they are released; they may be less stable. Turning this off keeps your current version until a stable release catches up.</source>
        <translation>先收到测试版，可能不如正式版稳定；关闭后会停在当前版本，直到正式版追上</translation>
    </message>
    <message id="settings.update.betaChannel.disabledSubtitle">
        <source>Stable releases only</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>仅接收正式版</translation>
    </message>
    <message id="settings.update.betaChannel.title">
        <source>Join beta</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>加入测试版</translation>
    </message>
    <message id="settings.whatsNew.gotIt">
        <source>Got It</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>知道了</translation>
    </message>
    <message id="settings.whatsNew.title">
        <source>What's New</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>新功能</translation>
    </message>
    <message id="settings.whatsNew.version">
        <source>Version %1</source>
        <translation>%1 版本</translation>
    </message>
    <message id="settings.about.title">
        <source>About Kestro</source>
        <translation>关于 Kestro</translation>
    </message>
    <message id="settings.about.description">
        <source>A cross-platform media player supporting multiple sources including SMB, Emby, IPTV, and more.</source>
        <translation>一款跨平台媒体播放器，支持多种来源，包括 SMB、Emby、IPTV 等。</translation>
    </message>
    <message id="settings.feedback.title">
        <source>Feedback &amp; Support</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>反馈与支持</translation>
    </message>
    <message id="settings.feedback.subtitle">
        <source>Report issues or suggest features</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>报告问题或提出功能建议</translation>
    </message>
    <message id="settings.feedback.openFailed">
        <source>Could not open feedback page</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>无法打开反馈页面</translation>
    </message>
    <message id="settings.licenses.viewAll">
        <source>View all licenses</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>查看所有许可证</translation>
    </message>
    <message id="settings.licenses.viewAllSubtitle">
        <source>Full license texts of the UI toolkit and of every package this app uses</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>界面框架及本应用用到的每个软件包的完整许可证文本</translation>
    </message>
    <message id="settings.licenses.viewSource">
        <source>View source</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>查看源码</translation>
    </message>
    <message id="settings.licenses.noLinkHandler">
        <source>No app on this device can open the link. Its address is shown on the item.</source>
        <translation>这台设备上没有能打开链接的应用，链接地址就写在条目里。</translation>
    </message>
    <message id="settings.licenses.dualLicense">
        <source>Available under %1; used here under %2</source>
        <translation>可选 %1，本应用按 %2 使用</translation>
    </message>
    <message id="settings.licenses.title">
        <source>Open Source Licenses</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>开源许可证</translation>
    </message>
    <message id="settings.licenses.subtitle">
        <source>Third-party software used in this app</source>
        <translation>本应用使用的第三方软件</translation>
    </message>
    <message id="settings.licenses.lgplTitle">
        <source>LGPL libraries</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>LGPL 库</translation>
    </message>
    <message id="settings.licenses.lgplIntro">
        <source>Kestro plays media with libmpv and FFmpeg, free software licensed under the GNU Lesser General Public License (LGPL). They ship as separate libraries, not compiled into the app's own code. Below are the exact builds in this version, where to get their complete source code, and how to replace them with builds of your own.</source>
        <translation>Kestro 用 libmpv 和 FFmpeg 播放媒体。它们是以 GNU 宽通用公共许可证（LGPL）发布的自由软件，作为独立的库随应用分发，没有编进应用自身的代码。下面列出这一版本所带的确切构建、完整源码的获取位置，以及如何换成你自己编译的版本。</translation>
    </message>
    <message id="settings.licenses.sourceOffer">
        <source>If a link stops working, email %1 to ask for the complete corresponding source code, and we will provide it.</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>如果链接失效，可以发邮件到 %1 索取完整的对应源码，我们会提供。</translation>
    </message>
    <message id="settings.licenses.engineTitle">
        <source>Playback engine (libmpv)</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放引擎（libmpv）</translation>
    </message>
    <message id="settings.licenses.engineSystem">
        <source>Kestro plays media with this system&apos;s libmpv. It, FFmpeg and the libraries below are Debian packages: each a separate shared library that the package manager installs, not compiled into the app&apos;s own code. Each row names the exact package version and the archive that keeps its complete source.</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>Kestro 使用本系统的 libmpv 播放媒体。它、FFmpeg 以及下列各库都是 Debian 软件包：每个都是由包管理器安装的独立共享库，并未编译进应用自身的代码。每一行给出软件包的确切版本，以及保存其完整源代码的存档。</translation>
    </message>
    <message id="settings.licenses.loadedNow">
        <source>Loaded now: %1</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>当前加载：%1</translation>
    </message>
    <message id="settings.licenses.engineLibraries">
        <source>The libraries libmpv links directly</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>libmpv 直接链接的库</translation>
    </message>
    <message id="settings.licenses.debianSource">
        <source>Debian source package %1, version %2</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>Debian 源码包 %1，版本 %2</translation>
    </message>
    <message id="settings.licenses.replaceSystemBody">
        <source>Each library is a shared library of the system. To use a modified libmpv, build it with the same interface and start Kestro with LIBMPV_LIBRARY_PATH set to its file; the other libraries are replaced the same way, through the system&apos;s library search path.</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>每个库都是系统的共享库。要使用修改过的 libmpv：以相同接口编译它，并在启动 Kestro 时把 LIBMPV_LIBRARY_PATH 设为它的文件路径；其他库也可通过系统的库搜索路径以同样方式替换。</translation>
    </message>
    <message id="settings.licenses.subtitleFontBeside">
        <source>The font the playback engine draws text subtitles with, carried beside the app. Copyright 2014-2021 Adobe (http://www.adobe.com/).</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放引擎绘制文字字幕所用的字体，随应用一同提供。版权所有 2014-2021 Adobe (http://www.adobe.com/)。</translation>
    </message>
    <message id="settings.licenses.licenseInCopyright">
        <source>License in the copyright text</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>许可证见版权文本</translation>
    </message>
    <message id="settings.licenses.bundledComponents">
        <source>Bundled components</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>内置组件</translation>
    </message>
    <message id="settings.licenses.systemPackages">
        <source>Packages this app uses</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>本应用用到的软件包</translation>
    </message>
    <message id="settings.licenses.replaceTitle">
        <source>Using your own build</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>使用你自己的构建</translation>
    </message>
    <message id="settings.licenses.everythingElse">
        <source>Everything else</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>其他所有软件</translation>
    </message>
    <message id="settings.licenses.freetypeNotice">
        <source>Portions of this software are copyright © 2024 The FreeType Project (www.freetype.org). All rights reserved.</source>
        <translatorcomment>by role: review</translatorcomment>
        <translation>本软件的部分内容版权所有 © 2024 The FreeType Project (www.freetype.org)。保留所有权利。</translation>
    </message>
    <message id="settings.privacy.title">
        <source>Privacy Policy</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>隐私政策</translation>
    </message>
    <message id="settings.privacy.subtitle">
        <source>How we handle your data</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>我们如何处理你的数据</translation>
    </message>
    <message id="player.subtitle">
        <source>Subtitle</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>字幕</translation>
    </message>
    <message id="player.failedPlay">
        <source>Failed to play: %1</source>
        <translation>播放失败: %1</translation>
    </message>
    <message id="player.videoFormatUnsupported">
        <source>This device can't decode this video's picture format, so it can't be played here.</source>
        <translation>本机无法解码这个视频的画面格式，无法在这里播放。</translation>
    </message>
    <message id="player.unrecognizedFile">
        <source>This device can't recognize this file's format. It may not be a video, or what arrived was not the file itself — for example a sign-in page from the server, or an incomplete download. Please try again.</source>
        <translation>本机无法识别这个文件的格式。它可能不是视频，也可能收到的并不是文件本身（例如服务器返回了登录页，或文件没有下载完整）。请重试。</translation>
    </message>
    <message id="player.unknownRealVideoCodec">
        <source>unknown RealVideo codec</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>未知的 RealVideo 编码</translation>
    </message>
    <message id="player.resumedFromOtherDevice">
        <source>Resumed from where another device left off</source>
        <translation>已同步其他设备的播放进度</translation>
    </message>
    <message id="player.audioBusy">
        <source>Can't play right now: another app is using audio (e.g. a call)</source>
        <translation>暂时无法播放：其他应用正在占用音频（例如通话）</translation>
    </message>
    <message id="player.removeFavorites">
        <source>Remove from favorites</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>从收藏中移除</translation>
    </message>
    <message id="player.addFavorites">
        <source>Add to favorites</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>添加到收藏</translation>
    </message>
    <message id="player.actionFailed">
        <source>Action failed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>操作失败</translation>
    </message>
    <message id="player.addPlaylist">
        <source>Add to Playlist</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>添加到播放列表</translation>
    </message>
    <message id="player.addedToPlaylist">
        <source>Added to "%1"</source>
        <translation>已添加到 "%1"</translation>
    </message>
    <message id="player.noPlaylistsAvailable">
        <source>No playlists available. Create a playlist first.</source>
        <translation>暂无播放列表，请先创建一个。</translation>
    </message>
    <message id="player.smbUnsupported">
        <source>Opening files from network shares (SMB) isn't supported on this platform.</source>
        <translation>当前平台不支持打开网络共享（SMB）中的文件。</translation>
    </message>
    <message id="player.smbPrepareFailed">
        <source>Couldn't prepare this network share for playback. Please try again.</source>
        <translation>无法为该网络共享准备播放通道，请重试。</translation>
    </message>
    <message id="player.switching">
        <source>Switching to: %1</source>
        <translation>正在切换: %1</translation>
    </message>
    <message id="player.buffering">
        <source>Buffering…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在缓冲…</translation>
    </message>
    <message id="player.connecting">
        <source>Connecting…</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在连接…</translation>
    </message>
    <message id="player.reconnectingAttempt">
        <source>Reconnecting... (%1/%2)</source>
        <translation>正在重新连接…（%1/%2）</translation>
    </message>
    <message id="player.buffered">
        <source>Buffered %1 / %2</source>
        <translation>已缓冲 %1 / %2</translation>
    </message>
    <message id="player.checkingServer">
        <source>Checking server...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在检查服务器...</translation>
    </message>
    <message id="player.retryCountdown">
        <source>Connection unstable. Retrying in %1s</source>
        <translation>连接不稳定，%1 秒后重试</translation>
    </message>
    <message id="player.tapToRetry">
        <source>Tap to retry now</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>点按立即重试</translation>
    </message>
    <message id="player.serverUnreachable">
        <source>Can't reach the server. It may be offline, or this device is off the network.</source>
        <translation>无法连接到服务器。服务器可能已离线，或本设备已断网。</translation>
    </message>
    <message id="player.streamStopped">
        <source>The video stream stopped, but the source is still reachable. Retrying usually fixes it.</source>
        <translation>视频流已中断，但来源仍可访问。重试通常可以恢复。</translation>
    </message>
    <message id="player.playbackStopped">
        <source>Playback stopped</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放已停止</translation>
    </message>
    <message id="player.exit">
        <source>Exit</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>退出</translation>
    </message>
    <message id="player.startFailed">
        <source>Couldn't start playback</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>无法开始播放</translation>
    </message>
    <message id="player.exitPlayer">
        <source>Exit Player?</source>
        <translation>退出播放?</translation>
    </message>
    <message id="player.exitMessage">
        <source>Are you sure you want to exit the player?</source>
        <translation>确定要退出播放器吗？</translation>
    </message>
    <message id="player.cancel">
        <source>Cancel</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>取消</translation>
    </message>
    <message id="player.fileUnreadable">
        <source>This file couldn't be read. It may have been moved or deleted, or this app may no longer have permission to open it.</source>
        <translation>无法读取这个文件：它可能已被移动或删除，或者本应用已无权访问它。</translation>
    </message>
    <message id="player.nothingPlayable">
        <source>Nothing in this file can be played on this device: no picture or sound could be decoded (the file may be damaged, or its format may not be supported here).</source>
        <translation>这个文件里没有能在本机播放的画面或声音（文件可能已损坏，或本机不支持它的格式）。</translation>
    </message>
    <message id="player.openFailed">
        <source>The player couldn't open this video. Please try again.</source>
        <translation>播放器无法打开此视频，请重试。</translation>
    </message>
    <message id="player.sourceOffline">
        <source>The source may be offline, or the file may have been moved or renamed.</source>
        <translation>视频来源可能已离线，或文件已被移动、重命名。</translation>
    </message>
    <message id="player.sourceRemoved">
        <source>This video's source has been removed, so it can't be played.</source>
        <translation>此视频所属的来源已被移除，无法播放。</translation>
    </message>
    <message id="player.undecodableNoSoundCodec">
        <source>This video's picture can't be decoded (the file may be damaged, or this device may not support %1), and the file has no sound to play.</source>
        <translation>这个视频的画面无法解码（文件可能已损坏，或本机不支持 %1），文件里也没有可以播放的声音。</translation>
    </message>
    <message id="player.undecodableNoSound">
        <source>This video's picture can't be decoded (the file may be damaged, or this device may not support its format), and the file has no sound to play.</source>
        <translation>这个视频的画面无法解码（文件可能已损坏，或本机不支持它的格式），文件里也没有可以播放的声音。</translation>
    </message>
    <message id="player.connectingServer">
        <source>Connecting to server...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在连接服务器...</translation>
    </message>
    <message id="player.loadingVideo">
        <source>Loading video...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在加载视频...</translation>
    </message>
    <message id="player.restoringPosition">
        <source>Restoring position...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在恢复播放进度...</translation>
    </message>
    <message id="player.reconnectingShort">
        <source>Reconnecting...</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正在重新连接...</translation>
    </message>
    <message id="player.playbackSpeed">
        <source>Playback Speed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放速度</translation>
    </message>
    <message id="player.normal">
        <source>Normal</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>正常</translation>
    </message>
    <message id="player.markUnwatched">
        <source>Mark as Unwatched</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>标记为未观看</translation>
    </message>
    <message id="player.markWatched">
        <source>Mark as Watched</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>标记为已观看</translation>
    </message>
    <message id="player.deleteVideo">
        <source>Delete Video</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>删除视频</translation>
    </message>
    <message id="player.deleteInUse">
        <source>Couldn't delete: the file is still in use. Please try again in a moment.</source>
        <translation>删除失败：文件仍在使用中，请稍候重试。</translation>
    </message>
    <message id="player.failedDelete">
        <source>Failed to delete: %1</source>
        <translation>删除失败: %1</translation>
    </message>
    <message id="player.deleteConfirm">
        <source>Are you sure you want to delete "%1"?

This action cannot be undone.</source>
        <translation>确定要删除 "%1" 吗？

此操作无法撤销。</translation>
    </message>
    <message id="player.markedWatched">
        <source>Marked as watched</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已标记为已观看</translation>
    </message>
    <message id="player.markedUnwatched">
        <source>Marked as unwatched</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已标记为未观看</translation>
    </message>
    <message id="player.keyboardShortcuts">
        <source>Keyboard Shortcuts</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>键盘快捷键</translation>
    </message>
    <message id="player.playPause">
        <source>Play / Pause</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放 / 暂停</translation>
    </message>
    <message id="player.rewind10">
        <source>Rewind 10s</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>后退 10 秒</translation>
    </message>
    <message id="player.forward10">
        <source>Forward 10s</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>前进 10 秒</translation>
    </message>
    <message id="player.muteUnmute">
        <source>Mute / Unmute</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>静音 / 取消静音</translation>
    </message>
    <message id="player.decreaseSpeed">
        <source>Decrease Speed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>减速</translation>
    </message>
    <message id="player.increaseSpeed">
        <source>Increase Speed</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>加速</translation>
    </message>
    <message id="player.subtitleSelection">
        <source>Subtitle Selection</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>选择字幕</translation>
    </message>
    <message id="player.nextEpisode">
        <source>Next Episode</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>下一集</translation>
    </message>
    <message id="player.seekPercent">
        <source>Seek to 0%–90%</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>跳到 0%–90%</translation>
    </message>
    <message id="player.showHelp">
        <source>Show This Help</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>显示此帮助</translation>
    </message>
    <message id="player.skipIntro">
        <source>Skip Intro</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>跳过片头</translation>
    </message>
    <message id="player.skipCredits">
        <source>Skip Credits</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>跳过片尾</translation>
    </message>
    <message id="player.softwareDecodeNoPicture">
        <source>This video can only be decoded in software, and this device couldn't show its picture: there is sound but no picture.</source>
        <translation>这个视频只能软件解码，本机没能显示它的画面：只有声音，没有画面。</translation>
    </message>
    <message id="player.hardwareDecodeNoPicture">
        <source>This video can't be hardware-decoded, so with the video on its own layer there is sound but no picture. Turn off “Video on its own layer” in playback settings and restart the app to play it.</source>
        <translation>这个文件的视频无法硬件解码，在「视频独立图层」下只有声音没有画面。在播放设置里关掉「视频独立图层」并重启 App 后即可正常播放。</translation>
    </message>
    <message id="player.playQueue">
        <source>Play Queue</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放队列</translation>
    </message>
    <message id="player.playbackSettings">
        <source>Playback Settings</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放设置</translation>
    </message>
    <message id="player.rotatePicture">
        <source>Rotate picture</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>旋转画面</translation>
    </message>
    <message id="player.rotateUnavailable">
        <source>Not available while the video is on its own layer. Turn off “Independent video layer” below to use it.</source>
        <translation>视频使用独立图层时无法旋转。可在下方关闭「视频独立图层」后使用。</translation>
    </message>
    <message id="player.orientation">
        <source>Orientation</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>方向</translation>
    </message>
    <message id="player.portrait">
        <source>Portrait</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>竖屏</translation>
    </message>
    <message id="player.landscape">
        <source>Landscape</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>横屏</translation>
    </message>
    <message id="player.off">
        <source>Off</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>关闭</translation>
    </message>
    <message id="player.videoCodecUnsupported">
        <source>This device can't decode this video's picture (%1), so it can't be played here.</source>
        <translation>本机无法解码这个视频的画面（%1），无法在这里播放。</translation>
    </message>
    <message id="player.skippedWatchedEpisodes" numerus="yes">
        <source>Skipped %n watched episodes</source>
        <translation>
            <numerusform>已跳过 %n 集看过的剧集</numerusform>
        </translation>
    </message>
    <message id="player.speedBoost.label">
        <source>%1× speed</source>
        <translation>%1× 倍速</translation>
    </message>
    <message id="player.audioTrack.title">
        <source>Audio Track</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>音轨</translation>
    </message>
    <message id="player.audioTrack.unknownLanguage">
        <source>Unknown</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>未知</translation>
    </message>
    <message id="player.audioTrack.default">
        <source>Default</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>默认</translation>
    </message>
    <message id="player.audioTrack.noAudioTracks">
        <source>No audio tracks available</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有可用的音轨</translation>
    </message>
    <message id="player.audioTrack.channels">
        <source>%1 ch</source>
        <translation>%1 声道</translation>
    </message>
    <message id="player.videoTrack.title">
        <source>Video Track</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>视频轨道</translation>
    </message>
    <message id="player.videoTrack.noAlternateVideo">
        <source>No alternate video tracks</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>没有其他视频轨道</translation>
    </message>
    <message id="player.audioDelay.title">
        <source>Audio Delay</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>音频延迟</translation>
    </message>
    <message id="player.audioDelay.reset">
        <source>Reset</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>重置</translation>
    </message>
    <message id="player.audioDelay.hint">
        <source>Positive = audio delayed, negative = audio earlier</source>
        <translation>正值表示音频延后，负值表示音频提前</translation>
    </message>
    <message id="player.subtitleStyle.title">
        <source>Subtitle Style</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>字幕样式</translation>
    </message>
    <message id="player.subtitleStyle.fontSize">
        <source>Font Size</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>字号</translation>
    </message>
    <message id="player.subtitleStyle.verticalPosition">
        <source>Vertical Position</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>垂直位置</translation>
    </message>
    <message id="player.subtitleStyle.subtitleDelay">
        <source>Subtitle Delay</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>字幕延迟</translation>
    </message>
    <message id="player.subtitleStyle.delayHint">
        <source>Positive = subtitles later, negative = subtitles earlier</source>
        <translation>正值表示字幕延后，负值表示字幕提前</translation>
    </message>
    <message id="player.subtitleStyle.restoreDefaults">
        <source>Restore Defaults</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>恢复默认</translation>
    </message>
    <message id="player.aspectRatio.title">
        <source>Aspect Ratio</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>画面比例</translation>
    </message>
    <message id="player.aspectRatio.stretch">
        <source>Stretch</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>拉伸</translation>
    </message>
    <message id="player.aspectRatio.cover">
        <source>Cover</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>填充</translation>
    </message>
    <message id="player.aspectRatio.fit">
        <source>Fit</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>适应</translation>
    </message>
    <message id="player.aspectRatio.auto">
        <source>Auto</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>自动</translation>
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
        <translatorcomment>drafted: review</translatorcomment>
        <translation>循环</translation>
    </message>
    <message id="player.repeatMode.all">
        <source>Repeat All</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>全部循环</translation>
    </message>
    <message id="player.repeatMode.one">
        <source>Repeat One</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>单集循环</translation>
    </message>
    <message id="player.repeatMode.off">
        <source>Off</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>关闭</translation>
    </message>
    <message id="player.stats.playbackStats">
        <source>Playback Stats</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放统计</translation>
    </message>
    <message id="player.stats.title">
        <source>Playback Info</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>播放信息</translation>
    </message>
    <message id="player.stats.filtered">
        <source>%1 filtered</source>
        <translation>已丢弃 %1</translation>
    </message>
    <message id="player.stats.resolution">
        <source>Resolution</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>分辨率</translation>
    </message>
    <message id="player.stats.video">
        <source>Video</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>视频</translation>
    </message>
    <message id="player.stats.audio">
        <source>Audio</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>音频</translation>
    </message>
    <message id="player.stats.fps">
        <source>FPS</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>帧率</translation>
    </message>
    <message id="player.stats.videoBitrate">
        <source>Video Bitrate</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>视频码率</translation>
    </message>
    <message id="player.stats.netIn">
        <source>Net In</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>网络下行</translation>
    </message>
    <message id="player.stats.audioBitrate">
        <source>Audio Bitrate</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>音频码率</translation>
    </message>
    <message id="player.stats.buffer">
        <source>Buffer</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>缓冲</translation>
    </message>
    <message id="player.stats.decoder">
        <source>Decoder</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>解码器</translation>
    </message>
    <message id="player.stats.dropped">
        <source>Dropped</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>丢帧</translation>
    </message>
    <message id="player.stats.danmakuJitter">
        <source>Danmaku Jitter</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>弹幕抖动</translation>
    </message>
    <message id="player.stats.uiFrames">
        <source>UI Frames</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>界面帧</translation>
    </message>
    <message id="player.stats.build">
        <source>Build</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>构建</translation>
    </message>
    <message id="player.stats.raster">
        <source>Raster</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>光栅化</translation>
    </message>
    <message id="player.stats.rasterSplit">
        <source>Raster Split</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>光栅化拆分</translation>
    </message>
    <message id="player.stats.positionEvents">
        <source>Position Ev.</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>进度事件</translation>
    </message>
    <message id="player.stats.surface">
        <source>Surface</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>绘制表面</translation>
    </message>
    <message id="player.stats.display">
        <source>Display</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>显示器</translation>
    </message>
    <message id="player.stats.mpvVo">
        <source>mpv VO</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>mpv 视频输出</translation>
    </message>
    <message id="player.stats.mpvSize">
        <source>mpv Size</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>mpv 尺寸</translation>
    </message>
    <message id="player.stats.audioOut">
        <source>Audio Out</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>音频输出</translation>
    </message>
    <message id="player.stats.subtitles">
        <source>Subtitles</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>字幕</translation>
    </message>
    <message id="player.stats.remoteFlags">
        <source>Remote Flags</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>远程开关</translation>
    </message>
    <message id="player.stats.videoPlane">
        <source>Video Plane</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>视频图层</translation>
    </message>
    <message id="player.stats.osdPlane">
        <source>OSD Plane</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>OSD 图层</translation>
    </message>
    <message id="player.stats.device">
        <source>Device</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>设备</translation>
    </message>
    <message id="player.stats.cjkFonts">
        <source>CJK Fonts</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>CJK 字体</translation>
    </message>
    <message id="player.stats.lastExit">
        <source>Last Exit</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>上次退出</translation>
    </message>
    <message id="player.stats.pairs">
        <source>pairs: %1</source>
        <translation>样本对 %1</translation>
    </message>
    <message id="player.videoUndecodable.codecWithDepth">
        <source>%1, %2-bit</source>
        <translation>%1，%2 位</translation>
    </message>
    <message id="player.videoUndecodable.badgeWithCodec">
        <source>Can't decode (%1): sound only</source>
        <translation>无法解码（%1），只有声音</translation>
    </message>
    <message id="player.videoUndecodable.badge">
        <source>Can't decode: sound only</source>
        <translation>无法解码，只有声音</translation>
    </message>
    <message id="player.videoUndecodable.picture">
        <source>Picture</source>
        <translation>画面</translation>
    </message>
    <message id="player.videoUndecodable.midStreamWithCodec">
        <source>The rest of this video's picture can't be decoded (the file may be damaged, or this device may not support %1). Only the sound will continue.</source>
        <translation>这个视频接下来的画面无法解码（文件可能已损坏，或本机不支持 %1），接下来只有声音。</translation>
    </message>
    <message id="player.videoUndecodable.midStream">
        <source>The rest of this video's picture can't be decoded (the file may be damaged, or this device may not support its format). Only the sound will continue.</source>
        <translation>这个视频接下来的画面无法解码（文件可能已损坏，或本机不支持它的格式），接下来只有声音。</translation>
    </message>
    <message id="player.videoUndecodable.atStartWithCodec">
        <source>This video's picture can't be decoded (the file may be damaged, or this device may not support %1). Only the sound will play.</source>
        <translation>这个视频的画面无法解码（文件可能已损坏，或本机不支持 %1），只能播放声音。</translation>
    </message>
    <message id="player.videoUndecodable.atStart">
        <source>This video's picture can't be decoded (the file may be damaged, or this device may not support its format). Only the sound will play.</source>
        <translation>这个视频的画面无法解码（文件可能已损坏，或本机不支持它的格式），只能播放声音。</translation>
    </message>
    <message id="player.openFailure.certificateTitle">
        <source>Can't connect securely</source>
        <translation>无法安全连接到服务器</translation>
    </message>
    <message id="player.openFailure.back">
        <source>Back</source>
        <translation>返回</translation>
    </message>
    <message id="player.openFailure.redirectedNote">
        <source>The server sent playback on to a different address, and it's that address's certificate that failed.</source>
        <translation>服务器把播放转到了另一个地址，没通过验证的是那个地址的证书。</translation>
    </message>
    <message id="player.openFailure.trustHint">
        <source>If this is your own server and you trust it, you can turn off "Verify TLS certificate" in the source's settings.</source>
        <translation>如果这是你自己的服务器并且信任它，可以在来源设置里关闭「验证 TLS 证书」。</translation>
    </message>
    <message id="player.openFailure.credentialsTitle">
        <source>Can't play: credentials needed</source>
        <translation>无法播放：需要凭据</translation>
    </message>
    <message id="player.openFailure.credentialsBody">
        <source>Playback can start once they've been entered again.</source>
        <translation>重新输入后即可播放。</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.generic">
        <source>The server's security certificate couldn't be verified. Playback was stopped to protect your account.</source>
        <translation>无法验证服务器的安全证书。为保护你的账号，已停止播放。</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.selfSigned">
        <source>The server uses a self-signed certificate that this device can't verify. Playback was stopped to protect your account.</source>
        <translation>服务器使用的是自签名证书，本设备无法验证。为保护你的账号，已停止播放。</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.untrusted">
        <source>This device doesn't trust the server's security certificate. Playback was stopped to protect your account.</source>
        <translation>本设备不信任服务器的安全证书。为保护你的账号，已停止播放。</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.hostMismatch">
        <source>The server's security certificate doesn't match the address being played. Playback was stopped to protect your account.</source>
        <translation>服务器的安全证书与正在播放的地址不符。为保护你的账号，已停止播放。</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.notYetValid">
        <source>The server's security certificate isn't valid yet, or this device's date and time are wrong. Playback was stopped to protect your account.</source>
        <translation>服务器的安全证书尚未生效，也可能是本设备的日期和时间不对。为保护你的账号，已停止播放。</translation>
    </message>
    <message id="player.openFailure.certificateRejectedBody.expired">
        <source>The server's security certificate has expired. Playback was stopped to protect your account. Ask the server's administrator to renew it.</source>
        <translation>服务器的安全证书已过期。为保护你的账号，已停止播放。请联系服务器管理员更新证书。</translation>
    </message>
    <message id="player.videoPlane.subtitlesFallbackNotice">
        <source>Engine-drawn subtitles ran into a problem on this device and were turned off automatically. Text subtitles are shown the basic way; image subtitles (such as PGS or VobSub) can't be shown for now. You can turn it back on in playback settings.</source>
        <translation>播放引擎绘制字幕在这台设备上出现问题，已自动关闭。文字字幕改用基础方式显示，图形字幕（如 PGS、VobSub）暂时无法显示。可在播放设置里重新打开。</translation>
    </message>
    <message id="player.textureSubtitles.offByRemote">
        <source>Turned off remotely for now.</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已被远程暂时关闭。</translation>
    </message>
    <message id="player.textureSubtitles.offSlow">
        <source>Turned off automatically: playback could not keep up on this device. Turn it on to try again.</source>
        <translation>这台设备上播放跟不上，已自动关闭，打开即可重试</translation>
    </message>
    <message id="player.textureSubtitles.offUnresponsive">
        <source>Turned off automatically: the video output stopped responding. Restart the app to try again.</source>
        <translation>视频输出没有响应，已自动关闭，重启应用后可重试</translation>
    </message>
    <message id="player.textureSubtitles.offAfterProblem">
        <source>Turned off automatically after a problem. Turn it on to try again.</source>
        <translation>出现问题后已自动关闭，打开即可重试</translation>
    </message>
    <message id="player.textureSubtitles.engineDrawn">
        <source>Subtitles drawn by the playback engine</source>
        <translation>字幕由播放引擎绘制</translation>
    </message>
    <message id="player.subtitleEffects.heldOverUser">
        <source>Required on remotely; your choice is kept for when that ends.</source>
        <translation>远程要求开启，你的选择已记下</translation>
    </message>
    <message id="player.subtitleEffects.byRemote">
        <source>Turned on remotely for now.</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>已被远程暂时开启。</translation>
    </message>
    <message id="player.subtitleEffects.appDrawnNote">
        <source>Subtitles are drawn by the app right now, so this only hides positioned effect lines.</source>
        <translation>字幕目前由应用绘制，此项只会隐藏带定位的特效行</translation>
    </message>
    <message id="player.subtitleEffects.simplify">
        <source>Simplify subtitle effects</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>简化字幕特效</translation>
    </message>
    <message id="player.subtitleEffects.description">
        <source>Turn on if ASS subtitles with heavy effects (moving signs, karaoke) stutter: positioned effect lines (signs, per-syllable karaoke, drawings) are hidden, and the remaining dialogue is shown as plain lines in the standard subtitle style at the bottom.</source>
        <translation>特效很重的 ASS 字幕（会动的招牌字、卡拉 OK）卡顿时打开：带定位的特效行（招牌字、逐字的卡拉 OK、绘图）不再显示，其余对白去掉动画和样式，按统一的字幕样式显示在底部。</translation>
    </message>
    <message id="player.bitmapSubtitle.tag">
        <source>Image</source>
        <translatorcomment>drafted: review</translatorcomment>
        <translation>图形</translation>
    </message>
    <message id="player.bitmapSubtitle.menu.unavailable">
        <source>Not available in the current playback mode</source>
        <translation>当前播放模式无法显示</translation>
    </message>
    <message id="player.bitmapSubtitle.notice.message">
        <source>Image subtitles (such as PGS or VobSub) can't be shown on this device right now. Please pick a text subtitle.</source>
        <translation>这台设备目前无法显示图形字幕（如 PGS、VobSub），请改选文字字幕。</translation>
    </message>
</context>
</TS>
