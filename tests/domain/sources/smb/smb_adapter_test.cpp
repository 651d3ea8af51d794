#include <QTcpServer>
#include <gtest/gtest.h>

#include "data/models/smb_config.h"
#include "domain/media/media_kind.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/smb/smb_adapter.h"
#include "domain/sources/smb/smb_stream_unavailable_exception.h"
#include "support/run_task.h"

namespace kestro {
namespace {

using test::runTask;
using test::runTaskFailure;

MediaSource smbSource(std::optional<QString> share, std::optional<QString> startPath = {},
                      QString host = QStringLiteral("127.0.0.1"), qint64 port = 445) {
    SmbConfig config;
    config.host = std::move(host);
    config.share = std::move(share);
    config.startPath = std::move(startPath);
    config.port = port;
    SourceRegistry::instance().bootstrap();
    MediaSource source = MediaSource::smb(config, QStringLiteral("Share"));
    source.id = QStringLiteral("smb-1");
    return source;
}

QStringList pathsOf(const FolderPage& page) {
    QStringList paths;
    for (const MediaItem& item : page.items)
        paths.append(item.path.value_or(QStringLiteral("?")));
    return paths;
}

TEST(SmbAdapterListing, TheDemonstrationTreeWithAndWithoutAShare) {
    struct Case {
        const char* what;
        std::optional<QString> share;
        QString path;
        QString pagePath;
        std::optional<QString> parent;
        QStringList items;
    };
    const std::vector<Case> cases = {
        {"share: the top", "films", "/", "/", std::nullopt, {"/Movies", "/Music", "/TV Shows"}},
        {"share: the empty path is the top",
         "films",
         "",
         "/",
         std::nullopt,
         {"/Movies", "/Music", "/TV Shows"}},
        {"share: a top-level folder has the empty parent",
         "films",
         "/Movies",
         "/Movies",
         "",
         {"/Movies/Inception.2010.1080p.mkv", "/Movies/The Matrix.1999.4K.mkv"}},
        {"share: a series",
         "films",
         "/TV Shows/Breaking Bad",
         "/TV Shows/Breaking Bad",
         "/TV Shows",
         {"/TV Shows/Breaking Bad/Season 1"}},
        {"share: a season",
         "films",
         "/TV Shows/Breaking Bad/Season 1",
         "/TV Shows/Breaking Bad/Season 1",
         "/TV Shows/Breaking Bad",
         {"/TV Shows/Breaking Bad/Season 1/S01E01 - Pilot.mkv"}},
        {"share: music", "films", "/Music", "/Music", "", {"/Music/Bohemian Rhapsody.mp3"}},
        {"share: anything else is empty", "films", "/Nowhere", "/Nowhere", "", {}},
        {"no share: the shares",
         std::nullopt,
         "/",
         "/",
         std::nullopt,
         {"/Media", "/Music", "/Videos"}},
        {"no share: a share's top, paths without the share",
         std::nullopt,
         "/Media",
         "/Media",
         "",
         {"/Movies", "/Music", "/TV Shows"}},
        {"no share: inside a share",
         std::nullopt,
         "/Media/Movies",
         "/Media/Movies",
         "/Media",
         {"/Movies/Inception.2010.1080p.mkv", "/Movies/The Matrix.1999.4K.mkv"}},
    };
    for (const Case& c : cases) {
        SmbAdapter adapter(smbSource(c.share));
        const FolderPage page = runTask(adapter.browseFolder(c.path));
        EXPECT_EQ(page.path, c.pagePath) << c.what;
        EXPECT_EQ(page.parentPath, c.parent) << c.what;
        EXPECT_EQ(pathsOf(page), c.items) << c.what;
        EXPECT_EQ(page.total, int(page.items.size())) << c.what;
        EXPECT_FALSE(page.hasMore) << c.what;
    }
}

TEST(SmbAdapterListing, ItemsCarryTheirKindsSizesAndTheSource) {
    SmbAdapter adapter(smbSource(QStringLiteral("films")));
    const FolderPage movies =
        runTask(adapter.browseFolder(QStringLiteral("/Movies"), SortOrder::sizeDesc));
    ASSERT_EQ(movies.items.size(), 2u);
    EXPECT_EQ(movies.items[0].title, QStringLiteral("The Matrix.1999.4K.mkv"));
    EXPECT_EQ(movies.items[0].sizeBytes, 8'200'000'000LL);
    EXPECT_EQ(movies.items[0].kind, MediaKind::movie);
    EXPECT_EQ(movies.items[0].sourceId, QStringLiteral("smb-1"));
    EXPECT_EQ(movies.items[1].productionYear, 2010);

    const FolderPage top = runTask(adapter.browseFolder(QStringLiteral("/"), SortOrder::dateAsc));
    // Folders modified 10, 5 and 3 days ago.
    EXPECT_EQ(pathsOf(top), (QStringList{"/Music", "/Movies", "/TV Shows"}));
    EXPECT_TRUE(top.items[0].isFolder);

    const FolderPage music = runTask(adapter.browseFolder(QStringLiteral("/Music")));
    ASSERT_EQ(music.items.size(), 1u);
    EXPECT_EQ(music.items[0].kind, MediaKind::musicTrack);
    EXPECT_EQ(music.items[0].modifiedAt, std::nullopt);

    EXPECT_TRUE(adapter.isConnected());
    EXPECT_EQ(adapter.currentShare(), QStringLiteral("films"));
    runTask(adapter.dispose());
    EXPECT_FALSE(adapter.isConnected());
    EXPECT_EQ(adapter.currentShare(), std::nullopt);
}

TEST(SmbAdapterPaths, ParentsBasenamesAndOperationPaths) {
    SmbAdapter noShare(smbSource(std::nullopt));
    EXPECT_EQ(noShare.parentPathOf(""), std::nullopt);
    EXPECT_EQ(noShare.parentPathOf("/"), std::nullopt);
    EXPECT_EQ(noShare.parentPathOf("/Movies"), QString());
    EXPECT_EQ(noShare.parentPathOf("/TV Shows/Breaking Bad"), QStringLiteral("/TV Shows"));
    EXPECT_EQ(noShare.basenameOf("/"), QString());
    EXPECT_EQ(noShare.basenameOf("/TV Shows/Breaking Bad"), QStringLiteral("Breaking Bad"));
    EXPECT_EQ(noShare.basenameOf("plain"), QStringLiteral("plain"));

    using Split = std::pair<QString, QString>;
    EXPECT_EQ(SmbAdapter::parsePath("/"), Split());
    EXPECT_EQ(SmbAdapter::parsePath("/Media"), Split("Media", ""));
    EXPECT_EQ(SmbAdapter::parsePath("/Media/a/b.mkv"), Split("Media", "a/b.mkv"));
    EXPECT_EQ(noShare.operationPath("/Media/a.mkv"), Split("Media", "a.mkv"));

    SmbAdapter started(smbSource(QStringLiteral("films"), QStringLiteral("/base/dir")));
    EXPECT_EQ(started.operationPath("/a/b.mkv"), Split("films", "base/dir/a/b.mkv"));
    EXPECT_EQ(started.operationPath("/"), Split("films", "base/dir"));
    SmbAdapter shareOnly(smbSource(QStringLiteral("films")));
    EXPECT_EQ(shareOnly.operationPath("/a/b.mkv"), Split("films", "/a/b.mkv"));
}

TEST(SmbAdapterPlayback, EveryPlaybackIsRefusedAsUnsupported) {
    SmbAdapter adapter(smbSource(QStringLiteral("films")));
    const FolderPage page = runTask(adapter.browseFolder(QStringLiteral("/Movies")));
    ASSERT_FALSE(page.items.empty());
    for (auto failure : {runTaskFailure(adapter.getPlaybackUrl(QStringLiteral("/Movies/x.mkv"))),
                         runTaskFailure(adapter.getPlaybackHandle(page.items[0]))}) {
        ASSERT_NE(failure, nullptr);
        try {
            std::rethrow_exception(failure);
        } catch (const SmbStreamUnavailableException& error) {
            EXPECT_EQ(error.reason(), SmbStreamFailure::unsupportedPlatform);
            EXPECT_EQ(error.cause(), nullptr);
        } catch (...) {
            ADD_FAILURE() << "not an SmbStreamUnavailableException: "
                          << describeException(std::current_exception()).toStdString();
        }
    }
}

TEST(SmbAdapterFileOperations, EverySingleOperationFailsWithItsText) {
    SmbAdapter noShare(smbSource(std::nullopt));
    SmbAdapter share(smbSource(QStringLiteral("films")));
    const auto failed = [](const QString& error) {
        return FileOperationResult{false, error, std::nullopt, 0, 1};
    };
    EXPECT_FALSE(runTask(share.exists(QStringLiteral("/Movies"))));
    EXPECT_EQ(runTask(share.createDirectory(QStringLiteral("/New"))),
              failed("Failed to connect to SMB server"));
    EXPECT_EQ(runTask(share.deleteItem(QStringLiteral("/Movies/a.mkv"))),
              failed("Failed to connect to SMB server"));
    EXPECT_EQ(
        runTask(share.copyItem(QStringLiteral("/Movies/a.mkv"), QStringLiteral("/Music/a.mkv"))),
        failed("Failed to connect to SMB server"));
    EXPECT_EQ(
        runTask(noShare.copyItem(QStringLiteral("/Media/a.mkv"), QStringLiteral("/Media/b/a.mkv"))),
        failed("Failed to connect to SMB server"));
    EXPECT_EQ(
        runTask(noShare.copyItem(QStringLiteral("/Media/a.mkv"), QStringLiteral("/Videos/a.mkv"))),
        failed("Cannot copy between different shares"));
    EXPECT_EQ(
        runTask(noShare.moveItem(QStringLiteral("/Media/a.mkv"), QStringLiteral("/Videos/a.mkv"))),
        failed("Cannot move between different shares"));
    EXPECT_EQ(
        runTask(noShare.moveItem(QStringLiteral("/Media/a.mkv"), QStringLiteral("/Media/c.mkv"))),
        failed("Failed to connect to SMB server"));
}

TEST(SmbAdapterFileOperations, BatchesCountEveryItemAsFailed) {
    SmbAdapter adapter(smbSource(QStringLiteral("films")));
    QStringList progress;
    const auto record = [&progress](int index, int total, const QString& item) {
        progress.append(QStringLiteral("%1/%2 %3").arg(index).arg(total).arg(item));
    };
    const QStringList three = {"/Movies/a.mkv", "/Movies/b.mkv", "/Music/c.mp3"};

    EXPECT_EQ(runTask(adapter.copyItems(three, "/Target", ConflictResolution::skip, record)),
              (FileOperationResult{false, "Failed to copy 3 item(s)", std::nullopt, 0, 3}));
    EXPECT_EQ(progress, (QStringList{"1/3 a.mkv", "2/3 b.mkv", "3/3 c.mp3"}));

    EXPECT_EQ(runTask(adapter.moveItems(three.mid(0, 2), "/Target/", ConflictResolution::skip, {})),
              (FileOperationResult{false, "Failed to move 2 item(s)", std::nullopt, 0, 2}));

    progress.clear();
    EXPECT_EQ(runTask(adapter.deleteItems({"/Movies/a.mkv"}, record)),
              (FileOperationResult{false, "Failed to connect to SMB server", std::nullopt, 0, 1}));
    EXPECT_EQ(progress, QStringList{"1/1 /Movies/a.mkv"});
    EXPECT_EQ(runTask(adapter.deleteItems(three.mid(0, 2), {})),
              (FileOperationResult{false, "Failed to delete 2 item(s)", std::nullopt, 0, 2}));
}

// The connection test reaches the configured host and port; only a real listener passes.
TEST(SmbAdapterConnection, SucceedsOnlyWhenTheHostAcceptsAConnection) {
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));
    SmbAdapter reachable(
        smbSource(QStringLiteral("films"), {}, QStringLiteral("127.0.0.1"), listener.serverPort()));
    EXPECT_EQ(runTask(reachable.testConnection()), ConnectionResult::success());
    ASSERT_TRUE(test::processEventsUntil([&] { return listener.hasPendingConnections(); }));

    QTcpServer released;
    ASSERT_TRUE(released.listen(QHostAddress::LocalHost, 0));
    const quint16 closedPort = released.serverPort();
    released.close();
    SmbAdapter closed(
        smbSource(QStringLiteral("films"), {}, QStringLiteral("127.0.0.1"), closedPort));
    const ConnectionResult refused = runTask(closed.testConnection());
    EXPECT_FALSE(refused.ok);
    ASSERT_TRUE(refused.message.has_value());
    EXPECT_TRUE(refused.message->startsWith(
        QStringLiteral("Cannot reach the SMB server at 127.0.0.1:%1: ").arg(closedPort)))
        << refused.message->toStdString();

    SmbAdapter noHost(smbSource(QStringLiteral("films"), {}, QStringLiteral("  ")));
    EXPECT_EQ(runTask(noHost.testConnection()),
              ConnectionResult::failure(QStringLiteral("Host address is required")));
    SmbAdapter badPort(smbSource(QStringLiteral("films"), {}, QStringLiteral("127.0.0.1"), 70000));
    EXPECT_FALSE(runTask(badPort.testConnection()).ok);
}

TEST(SmbAdapterRegistry, TheRegistryMakesAnSmbAdapter) {
    SourceRegistry::instance().bootstrap();
    const std::shared_ptr<SourceAdapter> adapter =
        SourceRegistry::instance().createAdapter(smbSource(QStringLiteral("films")), AdapterContext{});
    auto* smb = dynamic_cast<SmbAdapter*>(adapter.get());
    ASSERT_NE(smb, nullptr);
    EXPECT_EQ(smb->config().share, QStringLiteral("films"));
    EXPECT_NE(dynamic_cast<FileOperationAdapter*>(adapter.get()), nullptr);
    EXPECT_NE(dynamic_cast<FolderBrowsable*>(adapter.get()), nullptr);
    EXPECT_NE(dynamic_cast<Streamable*>(adapter.get()), nullptr);
}

} // namespace
} // namespace kestro
