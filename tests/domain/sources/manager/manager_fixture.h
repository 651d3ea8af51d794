/*
 * Sets up a CachingSourceManager whose surroundings a test controls. Sources live in a vector in
 * memory, other rows in a database file in a temporary directory, and ended logins land in a
 * recording revoker unless a test switches to the real one. The adapter factory notes what it was
 * asked to make and with which context, so tests can count makings and call the login observers
 * themselves. Member order matters: the manager is built from members declared above it and is
 * destroyed before them. Logins are released in the background, so tests wait for that before
 * checking the outcome.
 */
#pragma once

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "core/logging/file_log_service.h"
#include "core/storage/app_storage.h"
#include "data/database/app_database.h"
#include "data/database/daos/playlist_dao.h"
#include "data/database/daos/source_dao.h"
#include "domain/sources/descriptors/emby_descriptor.h"
#include "domain/sources/descriptors/jellyfin_descriptor.h"
#include "domain/sources/media_server/media_server_adapter_base.h"
#include "domain/sources/media_server/media_server_session_revoker.h"
#include "domain/sources/source_manager.h"
#include "domain/sources/source_providers.h"
#include "support/fake_media_server.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/async/shared_future.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {

// Sources kept in memory, with a settle that waits for the test when it is told to.
class MemoryRepository : public UnscriptedSourceRepository {
public:
    // Lets a settle that is still held run on. A test that has already released it comes here a
    // second time, so completing the gate twice has to stay harmless.
    ~MemoryRepository() override { releaseSettle(); }

    std::vector<MediaSource> sources;
    // Pairs of source id and the sort order the manager chose, in order of insertion.
    std::vector<std::pair<QString, qint64>> inserted;
    std::set<QString> rejected;
    bool holdSettle = false;
    bool getAllFails = false;
    int settles = 0;
    // Runs when a held settle is released, before it answers (the vault has settled).
    std::function<void()> onSettled;

    void releaseSettle() { gate_.complete(); }

    // Gives a pointer into the vector, so a test can change a stored source in place. An insert or
    // delete may move the elements, so the pointer must not be kept across one.
    MediaSource* find(const QString& id) {
        for (MediaSource& source : sources) {
            if (source.id == id)
                return &source;
        }
        return nullptr;
    }

    QCoro::Task<std::optional<MediaSource>> get(QString id) override {
        std::optional<MediaSource> found;
        if (MediaSource* source = find(id))
            found = *source;
        co_return found;
    }
    QCoro::Task<std::vector<MediaSource>> getAll() override {
        if (getAllFails)
            throw KestroError(QStringLiteral("database gone"));
        std::vector<MediaSource> all = sources;
        co_return all;
    }
    QCoro::Task<> insert(MediaSource source, qint64 sortOrder) override {
        // The id is noted before the source is moved from on the next line.
        inserted.emplace_back(source.id, sortOrder);
        sources.push_back(std::move(source));
        co_return;
    }
    // Replaces the stored source and hands back the one it replaced, which the caller can compare
    // with the new one. An unknown id gives nullopt and stores nothing. The status argument is
    // ignored here; the status inside the source is what gets stored.
    QCoro::Task<std::optional<MediaSource>> update(MediaSource source,
                                                   std::optional<CredentialStatus>) override {
        MediaSource* stored = find(source.id);
        if (!stored)
            co_return std::nullopt;
        std::optional<MediaSource> previous = *stored;
        *stored = std::move(source);
        co_return previous;
    }
    QCoro::Task<std::optional<MediaSource>> deleteSource(QString id) override {
        for (auto it = sources.begin(); it != sources.end(); ++it) {
            if (it->id == id) {
                // Copied out first, because the erase ends the element that the iterator points
                // to.
                std::optional<MediaSource> removed = *it;
                sources.erase(it);
                co_return removed;
            }
        }
        co_return std::nullopt;
    }
    // Without holdSettle this returns at once and leaves the statuses alone, so a pending source
    // is still pending afterwards. With it, the call is counted and then waits at the gate until
    // releaseSettle.
    QCoro::Task<> settle(CredentialStatus) override {
        ++settles;
        if (holdSettle) {
            const SharedFuture<void> gate = gate_.future();
            co_await gate;
            if (onSettled)
                onSettled();
        }
    }
    bool isLoginRejected(const QString& id) const override { return rejected.contains(id); }
    void markLoginRejected(const QString& id) override { rejected.insert(id); }
    void clearLoginRejected(const QString& id) override { rejected.erase(id); }

private:
    SharedFuture<void>::Promise gate_;
};

// An adapter that notes what happens to it.
class RecordingAdapter : public SourceAdapter {
public:
    explicit RecordingAdapter(MediaSource made) : source(std::move(made)) {}
    MediaSource source;
    int disposals = 0;
    ConnectionResult testResult = ConnectionResult::success();
    bool testThrows = false;

    QCoro::Task<ConnectionResult> testConnection() override {
        if (testThrows)
            throw KestroError(QStringLiteral("connection refused"));
        const ConnectionResult result = testResult;
        co_return result;
    }
    QCoro::Task<> dispose() override {
        ++disposals;
        co_return;
    }
};

// Keeps the logins it is given instead of contacting a server, so a test can read which tokens
// were ended and in what order.
class RecordingRevoker : public MediaServerSessionRevoker {
public:
    std::vector<MediaServerLogin> revoked;
    QCoro::Task<> revoke(MediaServerLogin login) override {
        revoked.push_back(std::move(login));
        co_return;
    }
};

// A real database file, sources in memory, adapters made by the test's factory.
class ManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        home = new QTemporaryDir();
        // The directories are redirected before the log is initialized below, so that its file
        // lands in the temporary home.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home->filePath("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(home->filePath("cache")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home->filePath("config")));
        suiteResolution.emplace(AppStorageResolution{});
        runTask(fileLog().initialize());
    }
    static void TearDownTestSuite() {
        // The scoped resolution goes before the directory it was used with is deleted.
        suiteResolution.reset();
        delete home;
        home = nullptr;
    }

    ~ManagerTest() override {
        // A destructor's body runs before the members are destroyed, so a release still under way
        // can use the manager, repository and revoker until it ends.
        processEventsUntil([this] { return manager->runningReleases() == 0; });
    }

    // The returned function captures the fixture and fills its lists on each making. The lists
    // count differently: made and contexts grow for every kind, while adapters and
    // mediaServerAdapters each take their own share. After one WebDAV and one Jellyfin source,
    // made has 2 entries and the other two lists 1 each.
    CachingSourceManager::AdapterFactory factory() {
        return [this](const MediaSource& source,
                      const AdapterContext& context) -> std::shared_ptr<SourceAdapter> {
            made.push_back(source);
            contexts.push_back(context);
            if (sourceTypeCategory(source.type) == SourceCategory::mediaServer) {
                // The kinds' own factories, as the registry holds them.
                std::shared_ptr<SourceAdapter> adapter =
                    source.type == SourceType::emby ? createEmbySourceAdapter(source, context)
                                                    : createJellyfinSourceAdapter(source, context);
                mediaServerAdapters.push_back(
                    std::dynamic_pointer_cast<MediaServerAdapterBase>(adapter));
                return adapter;
            }
            auto adapter = std::make_shared<RecordingAdapter>(source);
            // Copied when the adapter is made, so changing testsThrow later affects only adapters
            // made after that.
            adapter->testThrows = testsThrow;
            adapters.push_back(adapter);
            return adapter;
        };
    }

    static MediaSource source(const QString& id, SourceType type = SourceType::webdav,
                              CredentialStatus status = CredentialStatus::ok,
                              nlohmann::ordered_json config = nlohmann::ordered_json::object()) {
        MediaSource made;
        made.id = id;
        made.name = id;
        made.type = type;
        made.config = std::move(config);
        made.credentialStatus = status;
        return made;
    }
    static MediaSource jellyfin(const QString& id, std::optional<QString> token,
                                CredentialStatus status = CredentialStatus::ok,
                                const QString& serverUrl = QStringLiteral("http://media.lan:8096"),
                                const QString& userId = QStringLiteral("user-1")) {
        nlohmann::ordered_json config{{"serverUrl", serverUrl.toStdString()},
                                      {"userId", userId.toStdString()},
                                      {"deviceId", "device-1"}};
        // Without a token the key is left out altogether, which is how the tests describe a login
        // whose token cannot be read.
        if (token)
            config["accessToken"] = token->toStdString();
        return source(id, SourceType::jellyfin, status, std::move(config));
    }

    // A Jellyfin source signed in as Ana on the fixture's fake server, made on first use.
    MediaSource servedJellyfin(const QString& id, CredentialStatus status = CredentialStatus::ok) {
        // Each call signs in again on the shared server, so two sources made here come from two
        // sign-ins.
        FakeMediaServer& server = mediaServer();
        return jellyfin(id, QString::fromStdString(server.signIn("Ana")), status, server.baseUrl(),
                        QString::fromStdString(server.userId("Ana")));
    }
    FakeMediaServer& mediaServer() {
        if (!mediaServer_)
            mediaServer_ = std::make_unique<FakeMediaServer>(MediaServerKind::Jellyfin);
        return *mediaServer_;
    }
    // A disposed adapter's client is closed: a call fails without reaching the server.
    bool sendsNothingMore(MediaServerAdapterBase& adapter) {
        // A failed test alone would not prove the client closed, since a server answering 401 also
        // gives a failure. The journal must also keep its length, which shows that no request
        // arrived.
        const std::size_t before = mediaServer().journal().size();
        const bool reached = runTask(adapter.testConnection()).ok;
        return !reached && mediaServer().journal().size() == before;
    }

    // Log lines written since the previous call that contain `needle`.
    QStringList newLogLines(const QString& needle) {
        // Flushed first, so that lines still waiting in the log service are in the file when it is
        // read.
        runTask(fileLog().flush());
        QFile file(fileLog().currentFilePath());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QStringList all = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
        QStringList lines;
        for (qsizetype i = seenLines_; i < all.size(); ++i) {
            if (all[i].contains(needle))
                lines << all[i];
        }
        // Text that ends in a newline splits into one extra, empty piece. For "a\nb\n" there are 3
        // pieces and 2 is stored, so the next line written is found at index 2. The max keeps the
        // position from going below zero.
        seenLines_ = std::max<qsizetype>(0, all.size() - 1);
        return lines;
    }
    // Called for its effect on seenLines_; the result is dropped. The count starts at 0 for each
    // test while the log file is shared by the suite, so a test that counts lines skips the older
    // ones first.
    void skipLogLines() { newLogLines(QStringLiteral("\x01")); }

    void waitForReleases() {
        // A fatal assertion leaves only this helper, so after a timeout the calling test still
        // goes on to its own checks.
        ASSERT_TRUE(processEventsUntil([this] { return manager->runningReleases() == 0; }));
    }

    inline static QTemporaryDir* home = nullptr;
    inline static std::optional<ScopedInstance<AppStorageResolution>> suiteResolution;
    // Declared before the database, so the database is closed before its directory is removed.
    TempDir temp;
    std::unique_ptr<AppDatabase> db =
        AppDatabase::openFile(temp.filePath(QStringLiteral("kestro.db")));
    MemoryRepository repository;
    RecordingRevoker revoker;
    // What the app uses; the tests that reach it point it at loopback.
    MediaServerSessionRevoker realRevoker;
    // The slots of subsystems that join later, as start-up's container holds them.
    ProviderContainer subsystemSlots;
    bool withRevoker = true;
    bool testsThrow = false;
    std::vector<MediaSource> made;
    std::vector<AdapterContext> contexts;
    std::vector<std::shared_ptr<RecordingAdapter>> adapters;
    std::vector<std::shared_ptr<MediaServerAdapterBase>> mediaServerAdapters;
    // Declared before the manager, so that its adapters go first.
    std::unique_ptr<FakeMediaServer> mediaServer_;
    // The revoker and the purge are passed as functions that look when they are called. A test can
    // therefore change withRevoker or fill the subsystem slot after the manager has been built.
    std::unique_ptr<CachingSourceManager> manager = std::make_unique<CachingSourceManager>(
        *db, repository,
        [this]() -> MediaServerSessionRevoker& {
            return withRevoker ? static_cast<MediaServerSessionRevoker&>(revoker) : realRevoker;
        },
        factory(),
        [this]() -> const SidecarCopiesPurge* {
            // An empty slot gives nullptr instead of being read, and the manager then deletes
            // without a purge.
            return subsystemSlots.exists(sidecarCopiesPurgeProvider)
                       ? &subsystemSlots.read(sidecarCopiesPurgeProvider)
                       : nullptr;
        });

private:
    qsizetype seenLines_ = 0;
};

} // namespace kestro::test
