/*
 * Checks the source manager in three areas: caching of adapters, writing of sources, and release
 * of media server logins. Tests put sources straight into the fixture's repository, run a manager
 * call to its end, then look at what the factory, repository, revoker and log recorded. The
 * database and the repository are separate stores here, so tests about sort orders or the online
 * flag insert their own rows. Checks on logins first wait until no release is running. The last
 * tests build the manager from the app's own providers, so they wait on that manager and not on
 * the fixture's.
 */
#include <QHostAddress>
#include <QTcpServer>
#include <gtest/gtest.h>
#include <typeinfo>

#include "core/logging/debug_console.h"
#include "data/database/database_providers.h"
#include "data/database/row_reader.h"
#include "data/database/rows/playlist_row.h"
#include "data/database/rows/source_row.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "domain/sources/manager/manager_fixture.h"
#include "domain/sources/registry/source_registry.h"
#include "domain/sources/source_providers.h"
#include "presentation/providers/app_providers.h"
#include "support/fake_media_server.h"
#include "toolkit/state/scoped_instance.h"
#include "toolkit/timestamp.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// Starts the task and keeps its result in a future, so a test can have two calls under way at once
// and wait for them later. runTask would run the first to its end before the second began.
template <typename T> SharedFuture<T> start(QCoro::Task<T> task) {
    return SharedFuture<T>::fromTask(std::move(task));
}

class SourceManagerTest : public ManagerTest {
protected:
    // The app's manager entry over the fixture's database and sources.
    CachingSourceManager& providedManager(ProviderContainer& container) {
        // The empty deleters let the container share objects that the fixture owns. The container
        // must therefore not outlive the test that declares it.
        std::shared_ptr<AppDatabase> database(db.get(), [](AppDatabase*) {});
        container.provide(databaseProvider, database);
        container.provide<SourceRepository>(
            sourceRepositoryProvider,
            std::shared_ptr<SourceRepository>(&repository, [](SourceRepository*) {}));
        // The reference cast throws if the provider holds another kind of manager. The result
        // belongs to the container and is valid only as long as that is.
        return dynamic_cast<CachingSourceManager&>(container.read(sourceManagerProvider));
    }
};

// ---- the adapter cache

TEST_F(SourceManagerTest, ConcurrentCallsWhileTheVaultSettlesShareOneMaking) {
    // The source starts as pending, so getAdapter has to wait for the settle. The hook turns it to
    // ok on release, as an opened vault would.
    repository.sources = {source("s1", SourceType::webdav, CredentialStatus::pending)};
    repository.holdSettle = true;
    repository.onSettled = [this] {
        repository.find("s1")->credentialStatus = CredentialStatus::ok;
    };
    auto first = start(manager->getAdapter("s1"));
    auto second = start(manager->getAdapter("s1"));
    // Gives both calls time to reach the held settle. Without this pause the release could come
    // before the second call had joined the first.
    processEventsFor(std::chrono::milliseconds(10));
    EXPECT_FALSE(first.isFinished());
    repository.releaseSettle();

    const auto a = runTask(first.wait());
    const auto b = runTask(second.wait());
    EXPECT_EQ(a, b);
    EXPECT_EQ(made.size(), 1u);
    // A count of 1 shows that the second caller joined the making under way instead of starting a
    // settle of its own.
    EXPECT_EQ(repository.settles, 1);
    // Cached now: no further making.
    EXPECT_EQ(runTask(manager->getAdapter("s1")), a);
    EXPECT_EQ(made.size(), 1u);
}

// The first call is held in the settle while the source is replaced. Once released, it must hand
// out an adapter made from the new address, because the caller would otherwise keep one for a
// source that no longer exists in that form.
TEST_F(SourceManagerTest, UpdateDuringMakingGivesTheWaitingCallersTheUpdatedAdapter) {
    repository.sources = {source("s1", SourceType::webdav, CredentialStatus::pending,
                                 {{"serverUrl", "http://old.lan"}})};
    repository.holdSettle = true;
    auto waiting = start(manager->getAdapter("s1"));
    processEventsFor(std::chrono::milliseconds(10));

    MediaSource updated =
        source("s1", SourceType::webdav, CredentialStatus::ok, {{"serverUrl", "http://new.lan"}});
    runTask(manager->updateSource(updated));
    // No onSettled hook is set here: the update has already stored the status ok, so the source is
    // usable as soon as the settle ends.
    repository.releaseSettle();

    const auto adapter = std::dynamic_pointer_cast<RecordingAdapter>(runTask(waiting.wait()));
    ASSERT_TRUE(adapter);
    EXPECT_EQ(adapter->source.config["serverUrl"], "http://new.lan");
    ASSERT_EQ(made.size(), 1u) << "no adapter is made from the replaced source";
    EXPECT_EQ(runTask(manager->getAdapter("s1")), adapter);
}

// A login refused by the server still gets an adapter, since its credentials can be read.
// Credentials that are missing or locked stop the making with an exception that carries the source
// id and the status.
TEST_F(SourceManagerTest, CredentialStatusDecidesWhetherAnAdapterIsMade) {
    struct Case {
        CredentialStatus stored;
        std::optional<CredentialStatus> blockedWith; // none: an adapter is made
    };
    const std::vector<Case> cases{
        {CredentialStatus::ok, std::nullopt},
        {CredentialStatus::rejectedByServer, std::nullopt},
        {CredentialStatus::needsReentry, CredentialStatus::needsReentry},
        {CredentialStatus::unavailable, CredentialStatus::unavailable},
        // A vault that stays opening through the settle reads as unavailable.
        {CredentialStatus::pending, CredentialStatus::unavailable},
    };
    int index = 0;
    for (const Case& c : cases) {
        const QString id = QStringLiteral("s%1").arg(index++);
        SCOPED_TRACE(toString(c.stored).toStdString());
        repository.sources.push_back(source(id, SourceType::webdav, c.stored));
        // Gives an empty pointer when the call succeeds, which is what the cases without a
        // blocking status expect.
        const std::exception_ptr failure = runTaskFailure(manager->getAdapter(id));
        if (!c.blockedWith) {
            EXPECT_FALSE(failure);
            continue;
        }
        try {
            std::rethrow_exception(failure);
        } catch (const CredentialsUnavailableException& e) {
            EXPECT_EQ(e.status(), *c.blockedWith);
            EXPECT_EQ(e.sourceId(), id);
        } catch (...) {
            ADD_FAILURE() << "not CredentialsUnavailableException";
        }
    }
    // Of the five cases, ok and rejectedByServer reach the factory. The other three must fail
    // before it is called.
    EXPECT_EQ(made.size(), 2u);
}

TEST_F(SourceManagerTest, AFailedMakingIsNotCachedAndUnknownIdsAreNotFound) {
    const std::exception_ptr missing = runTaskFailure(manager->getAdapter("nope"));
    ASSERT_TRUE(missing);
    EXPECT_EQ(describeException(missing), "Source not found: nope");

    repository.sources = {source("s1", SourceType::webdav, CredentialStatus::needsReentry)};
    EXPECT_TRUE(runTaskFailure(manager->getAdapter("s1")));
    // Changed directly in the repository, without telling the manager. The next call succeeds only
    // because the earlier failure was not remembered.
    repository.find("s1")->credentialStatus = CredentialStatus::ok;
    EXPECT_TRUE(runTask(manager->getAdapter("s1")));
}

TEST_F(SourceManagerTest, DisposeAllDropsEveryAdapterAndTheNextCallMakesANewOne) {
    repository.sources = {source("a"), source("b")};
    const auto a = runTask(manager->getAdapter("a"));
    runTask(manager->getAdapter("b"));
    runTask(manager->disposeAll());
    EXPECT_EQ(adapters[0]->disposals, 1);
    EXPECT_EQ(adapters[1]->disposals, 1);
    // The test still holds the first adapter, so its address cannot be used again and the two
    // pointers are sure to differ if a new one was made.
    EXPECT_NE(runTask(manager->getAdapter("a")), a);
}

// An adapter reports through the observer it was given when it was made. A late report from one
// that has been replaced must not mark the source, because the refusal concerns a login that may
// no longer be the current one.
TEST_F(SourceManagerTest, ARefusalReportedByAReplacedAdapterChangesNothing) {
    const MediaSource j1 = servedJellyfin("j1");
    repository.sources = {j1};
    runTask(manager->getAdapter("j1"));
    ASSERT_TRUE(contexts.back().loginObserver);
    // Copied out, because the contexts list grows when the next adapter is made and a reference
    // into it could then dangle.
    const SavedLoginObserver stale = *contexts.back().loginObserver;

    // The same source is written back unchanged, and that is enough to dispose the cached adapter.
    runTask(manager->updateSource(j1));
    EXPECT_TRUE(sendsNothingMore(*mediaServerAdapters[0]));
    stale.rejected();
    EXPECT_FALSE(repository.isLoginRejected("j1"));

    runTask(manager->getAdapter("j1"));
    // The observer of the current adapter does count: rejected sets the mark and accepted takes it
    // away again.
    contexts.back().loginObserver->rejected();
    EXPECT_TRUE(repository.isLoginRejected("j1"));
    contexts.back().loginObserver->accepted();
    EXPECT_FALSE(repository.isLoginRejected("j1"));
}

TEST_F(SourceManagerTest, TheRegistryFallbackIsNamedOnTheDebugConsole) {
    QStringList lines;
    {
        ScopedInstance<DebugConsoleSink> sink{
            DebugConsoleSink{[&lines](const QString& line) { lines << line; }}};
        // An empty registry, whatever earlier tests filled in: the kind's own factory is called
        // instead.
        ScopedInstance<SourceRegistry> empty{SourceRegistry{}};
        try {
            // Made from an empty config, so the outcome of the fallback is left open and whatever
            // it throws is swallowed. The console line is what this test looks at.
            CachingSourceManager::createThroughRegistry(source("e1", SourceType::emby), {});
        } catch (...) {
        }
    }
    EXPECT_TRUE(lines.contains("[SourceManager] registry createAdapter failed for emby: "
                               "SourceRegistryStateError\nfalling back to legacy switch"))
        << lines.join(" | ").toStdString();
}

// ---- writing

TEST_F(SourceManagerTest, ANewSourceComesAfterEverySourceAndPlaylist) {
    const Timestamp now = Timestamp::fromMicros(1'700'000'000'000'000);
    for (int order = 0; order < 3; ++order) {
        runTask(db->sourceDao().insertSource(SourcesCompanion::insert(
            QStringLiteral("old%1").arg(order), QStringLiteral("Old"), QStringLiteral("webdav"),
            QStringLiteral("{}"), now, now, {}, {}, qint64(order))));
    }
    runTask(db->playlistDao().insertPlaylist(PlaylistsCompanion::insert(
        QStringLiteral("p7"), QStringLiteral("Seven"), now, now, {}, {}, {}, qint64(7))));

    // The order is worked out from the database rows, but the insert goes to the fixture's
    // repository, so it is read from the inserted list.
    runTask(manager->addSource(source("new")));
    ASSERT_EQ(repository.inserted.size(), 1u);
    EXPECT_EQ(repository.inserted[0], std::make_pair(QString("new"), qint64(8)));
}

TEST_F(SourceManagerTest, ReorderWritesPositionsAndIgnoresIndexesOutOfRange) {
    const Timestamp now = Timestamp::fromMicros(1'700'000'000'000'000);
    std::vector<MediaLibraryReorderEntry> entries;
    for (const QString& id : {QStringLiteral("s0"), QStringLiteral("s1"), QStringLiteral("s2")}) {
        // Each row starts at 50, a value that no move among five entries can write, so an
        // untouched order is easy to tell from a written one.
        runTask(db->sourceDao().insertSource(SourcesCompanion::insert(
            id, id, QStringLiteral("webdav"), QStringLiteral("{}"), now, now, {}, {}, qint64(50))));
    }
    for (const QString& id : {QStringLiteral("p0"), QStringLiteral("p1")}) {
        runTask(db->playlistDao().insertPlaylist(
            PlaylistsCompanion::insert(id, id, now, now, {}, {}, {}, qint64(50))));
    }
    // The flag says whether the id is a source or a playlist, which decides the table its position
    // is written to.
    entries = {{"s0", true}, {"p0", false}, {"s1", true}, {"p1", false}, {"s2", true}};

    // Reads the orders of both tables into one map; this works because the ids differ between
    // them. A playlist without an order shows as -9, which no position can equal.
    auto orders = [this] {
        std::map<QString, qint64> found;
        for (const SourceRow& row : runTask(db->sourceDao().getAllSources()))
            found[row.id] = row.sortOrder;
        auto body = [](DbConnection& c) {
            return c.select(QStringLiteral("SELECT id, sort_order FROM playlists"));
        };
        for (const SqlRow& row : runTask(db->run(std::move(body)))) {
            const RowReader r(row);
            found[r.text(QStringLiteral("id"))] =
                r.optInteger(QStringLiteral("sort_order")).value_or(-9);
        }
        return found;
    };

    // Five entries have the indexes 0 to 4, so a target of 5 is out of range, and so is a start of
    // -1 on the next line.
    runTask(manager->reorderMediaLibrary(entries, 0, 5));
    runTask(manager->reorderMediaLibrary(entries, -1, 2));
    EXPECT_EQ(orders()["s0"], 50) << "an index out of range changes nothing";

    // The target counts positions after the entry has been taken out. Without s0 the list is p0,
    // s1, p1, s2, and putting s0 at index 3 places it before s2.
    runTask(manager->reorderMediaLibrary(entries, 0, 3));
    const auto after = orders();
    // p0, s1, p1, s0, s2
    EXPECT_EQ(after.at("p0"), 0);
    EXPECT_EQ(after.at("s1"), 1);
    EXPECT_EQ(after.at("p1"), 2);
    EXPECT_EQ(after.at("s0"), 3);
    EXPECT_EQ(after.at("s2"), 4);
}

// A deletion has to clean up in several places: the cached adapter, the refusal mark, the stored
// source and the copies kept by another subsystem. The source s2 stays as a check that just the
// named one is removed.
TEST_F(SourceManagerTest, DeleteDisposesClearsAndPurgesTheSource) {
    QStringList purged;
    // Provided after the manager was built, which works because the manager asks for the purge
    // when it deletes.
    subsystemSlots.provide(sidecarCopiesPurgeProvider,
                  std::make_shared<SidecarCopiesPurge>([&purged](QString id) -> QCoro::Task<> {
                      purged << id;
                      co_return;
                  }));
    repository.sources = {source("s1"), source("s2")};
    runTask(manager->getAdapter("s1"));
    repository.markLoginRejected("s1");

    runTask(manager->deleteSource("s1"));
    subsystemSlots.invalidate(sidecarCopiesPurgeProvider);

    EXPECT_EQ(adapters[0]->disposals, 1);
    EXPECT_EQ(purged, QStringList{"s1"});
    EXPECT_FALSE(repository.isLoginRejected("s1"));
    EXPECT_EQ(repository.sources.size(), 1u);
    // Had the adapter stayed in the cache, this call would still succeed for a source that is
    // gone.
    EXPECT_EQ(describeException(runTaskFailure(manager->getAdapter("s1"))), "Source not found: s1");
    // Without a purge the deletion goes on as well.
    runTask(manager->deleteSource("s2"));
    EXPECT_TRUE(repository.sources.empty());
}

TEST_F(SourceManagerTest, TestConnectionUsesAnUncachedAdapterWithoutLoginObserver) {
    const Timestamp now = Timestamp::fromMicros(1'700'000'000'000'000);
    // The online flag is written to the database, so j1 needs a row there even though the
    // repository does not hold it.
    runTask(db->sourceDao().insertSource(
        SourcesCompanion::insert(QStringLiteral("j1"), QStringLiteral("J"),
                                 QStringLiteral("jellyfin"), QStringLiteral("{}"), now, now)));
    const MediaSource j1 = servedJellyfin("j1");
    // The fault is still set when sendsNothingMore runs below. The test would fail in either case,
    // so it is the unchanged journal that shows the adapter was disposed.
    mediaServer().fault("GET", "/System/Info/Public", {.status = 401});
    const ConnectionResult refused = runTask(manager->testConnection(j1));
    EXPECT_FALSE(refused.ok);
    EXPECT_FALSE(contexts.back().loginObserver);
    EXPECT_FALSE(repository.isLoginRejected("j1")) << "a test never marks the source refused";
    EXPECT_TRUE(sendsNothingMore(*mediaServerAdapters.back()));
    EXPECT_FALSE(runTask(db->sourceDao().getSourceById("j1"))->isOnline);

    mediaServer().clearFaults();
    EXPECT_TRUE(runTask(manager->testConnection(j1)).ok);
    EXPECT_TRUE(runTask(db->sourceDao().getSourceById("j1"))->isOnline);

    // Disposed also when the test throws, and the failure reaches the caller.
    testsThrow = true;
    EXPECT_TRUE(runTaskFailure(manager->testConnection(source("unsaved"))));
    EXPECT_EQ(adapters.back()->disposals, 1);
    // Two tests of j1 and one of the unsaved source make 3, so a connection test does not reuse an
    // earlier adapter.
    EXPECT_EQ(made.size(), 3u);
    // The id is not in the repository, so the call could succeed only through a cached adapter.
    EXPECT_TRUE(runTaskFailure(manager->getAdapter("unsaved"))) << "nothing was cached";
}

// ---- logins

TEST_F(SourceManagerTest, DeletingOneOfTwoSourcesSharingATokenKeepsTheSession) {
    repository.sources = {jellyfin("j1", QStringLiteral("shared")),
                          jellyfin("j2", QStringLiteral("shared"))};
    skipLogLines();
    runTask(manager->deleteSource("j1"));
    waitForReleases();
    EXPECT_TRUE(revoker.revoked.empty());
    EXPECT_EQ(newLogLines("[SourceManager]")
                  .filter("Jellyfin login kept: another source still "
                          "uses it")
                  .size(),
              1);

    runTask(manager->deleteSource("j2"));
    waitForReleases();
    ASSERT_EQ(revoker.revoked.size(), 1u);
    EXPECT_EQ(revoker.revoked[0].accessToken, "shared");
}

// Without a token there is nothing to send to the server. The deletion still goes through, and one
// log line tells why the session was left alone.
TEST_F(SourceManagerTest, DeletingASourceWhoseTokenIsUnreadableLogsTheSkippedRevocation) {
    repository.sources = {jellyfin("j1", std::nullopt, CredentialStatus::needsReentry)};
    skipLogLines();
    runTask(manager->deleteSource("j1"));
    waitForReleases();
    EXPECT_TRUE(revoker.revoked.empty());
    EXPECT_EQ(newLogLines("[SourceManager]")
                  .filter("login revocation skipped: the deleted source's token is unreadable "
                          "(needsReentry)")
                  .size(),
              1);
}

TEST_F(SourceManagerTest, ASourceThatMayHoldTheSessionKeepsItUnlessTheLoginWasNeverSaved) {
    // Same user on the same server written differently; its own token cannot be read.
    repository.sources = {jellyfin("j1", QStringLiteral("t1")),
                          jellyfin("j2", std::nullopt, CredentialStatus::unavailable,
                                   QStringLiteral("HTTP://Media.LAN:8096/"))};
    skipLogLines();
    // Neither scheme and host case nor the trailing slash makes a different server, so j2 may hold
    // the same session as j1. Its token cannot be compared, and the login is kept rather than risk
    // signing j2 out.
    runTask(manager->deleteSource("j1"));
    waitForReleases();
    EXPECT_TRUE(revoker.revoked.empty());
    EXPECT_EQ(newLogLines("[SourceManager]")
                  .filter("Jellyfin login kept: a source on the same server and user has a token "
                          "this device cannot read")
                  .size(),
              1);

    // A source of another user holds nothing of this login.
    repository.sources = {jellyfin("j3", QStringLiteral("t3")),
                          jellyfin("j4", std::nullopt, CredentialStatus::unavailable,
                                   QStringLiteral("http://media.lan:8096"),
                                   QStringLiteral("user-2"))};
    // The unreadable source j4 is on the same server but belongs to user-2, so it does not protect
    // the login of user-1.
    runTask(manager->deleteSource("j3"));
    waitForReleases();
    ASSERT_EQ(revoker.revoked.size(), 1u);

    // Logins that were never saved, or that a reset forgot, are not checked that way.
    repository.sources = {jellyfin("j2", std::nullopt, CredentialStatus::unavailable)};
    // The unreadable j2 matches the server and user of both logins below, which would keep them if
    // they came from a deleted source. They are released all the same: t3, t4 and t5 make 3.
    manager->releaseUnsavedLogin(jellyfin("form", QStringLiteral("t4")));
    manager->releaseForgottenLogins({*MediaServerLogin::of(jellyfin("old", QStringLiteral("t5")))});
    waitForReleases();
    EXPECT_EQ(revoker.revoked.size(), 3u);
}

// The app's revoker against a server that is gone: one line, the server without its path.
TEST_F(SourceManagerTest, WithoutARevokerTheLoginIsLoggedAsNotRevoked) {
    // Makes the fixture hand out its real revoker, which then meets the closed port.
    withRevoker = false;
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // The listener is opened to get a free port from the system. The port must be read before the
    // close, because a server that is not listening reports 0.
    const QString server = QStringLiteral("http://127.0.0.1:") + QString::number(closed.serverPort());
    closed.close();
    repository.sources = {jellyfin("j1", QStringLiteral("secret-token"), CredentialStatus::ok,
                                   server + QStringLiteral("/jf"))};
    skipLogLines();
    runTask(manager->deleteSource("j1"));
    waitForReleases();
    const QStringList lines = newLogLines("[MediaServerSession]");
    ASSERT_EQ(lines.size(), 1) << lines.join("\n").toStdString();
    EXPECT_TRUE(lines[0].contains("[INFO]"));
    // The stored address ends in /jf, but the expected text goes straight from the port to the
    // colon, so the path has been left out.
    EXPECT_TRUE(lines[0].contains("Jellyfin login not revoked on " + server + ": connectionError"))
        << lines[0].toStdString();
    EXPECT_FALSE(lines[0].contains("secret-token"));
}

// Before a login is ended, the other sources are read to see whether one still uses it. If that
// read fails the answer is unknown, so the login is kept and the failure goes to the log instead
// of the caller.
TEST_F(SourceManagerTest, UnreadableSourcesStopARelease) {
    repository.getAllFails = true;
    skipLogLines();
    manager->releaseUnsavedLogin(jellyfin("form", QStringLiteral("t")));
    waitForReleases();
    EXPECT_TRUE(revoker.revoked.empty());
    EXPECT_EQ(newLogLines("[SourceManager]")
                  .filter("login revocation skipped, sources unreadable: KestroError")
                  .size(),
              1);
}

// Saving a source with its token unchanged must not end the session it still uses. When t1 gives
// way to t2, t1 is the one released, because nothing stored refers to it any more.
TEST_F(SourceManagerTest, UpdateReleasesTheReplacedTokenOnly) {
    repository.sources = {jellyfin("j1", QStringLiteral("t1"))};
    runTask(manager->updateSource(jellyfin("j1", QStringLiteral("t1"))));
    waitForReleases();
    EXPECT_TRUE(revoker.revoked.empty());

    runTask(manager->updateSource(jellyfin("j1", QStringLiteral("t2"))));
    waitForReleases();
    ASSERT_EQ(revoker.revoked.size(), 1u);
    EXPECT_EQ(revoker.revoked[0].accessToken, "t1");
}

// Here w1 has no media server login, j2 repeats the token of j1, and j3 has no token to read. That
// leaves j1 for token a and j4 for token b, with the first source standing for a shared token.
TEST_F(SourceManagerTest, ReadableLoginsKeepOnePerTokenInSourceOrder) {
    repository.sources = {source("w1"), jellyfin("j1", QStringLiteral("a")),
                          jellyfin("j2", QStringLiteral("a")),
                          jellyfin("j3", std::nullopt, CredentialStatus::needsReentry),
                          jellyfin("j4", QStringLiteral("b"))};
    const auto logins = runTask(manager->readableLogins());
    ASSERT_EQ(logins.size(), 2u);
    EXPECT_EQ(logins[0].source.id, "j1");
    EXPECT_EQ(logins[1].source.id, "j4");
}

// The flag allows the slower steps of settling and asking the server. Without it the stored status
// alone decides: a lost login is reported, while a pending one gives no problem yet.
TEST_F(SourceManagerTest, CredentialProblemOfAsksTheServerOnlyWhenTold) {
    const MediaSource ok = servedJellyfin("ok");
    repository.sources = {ok, servedJellyfin("pending", CredentialStatus::pending),
                          jellyfin("lost", std::nullopt, CredentialStatus::needsReentry),
                          source("w", SourceType::webdav, CredentialStatus::pending)};
    EXPECT_EQ(runTask(manager->credentialProblemOf("missing", true)), std::nullopt);
    EXPECT_EQ(runTask(manager->credentialProblemOf("lost", false)), CredentialStatus::needsReentry);
    EXPECT_EQ(runTask(manager->credentialProblemOf("pending", false)), std::nullopt);
    // A WebDAV source gives no answer even when pending and asked for in full, unlike the pending
    // Jellyfin source below.
    EXPECT_EQ(runTask(manager->credentialProblemOf("w", true)), std::nullopt);
    // The vault stays opening through the settle.
    EXPECT_EQ(runTask(manager->credentialProblemOf("pending", true)),
              CredentialStatus::unavailable);
    EXPECT_EQ(runTask(manager->credentialProblemOf("ok", true)), std::nullopt);

    mediaServer().revokeAll();
    // Writing the source again drops an adapter cached for it, so the next question goes through a
    // newly made one with the token the server has just revoked.
    runTask(manager->updateSource(ok));
    EXPECT_EQ(runTask(manager->credentialProblemOf("ok", true)),
              CredentialStatus::rejectedByServer);
}

} // namespace

namespace {

// The app's entry finds the revoker in the registry at each release.
TEST_F(SourceManagerTest, TheProvidedManagerUsesTheRevokerTheRegistryHolds) {
    ProviderContainer container;
    // Built before the recording revoker is provided below. The release can reach that revoker
    // only if the manager looks it up at that moment.
    auto& provided = providedManager(container);
    {
        // The registry's own entry is the real revoker; it is not asked here, as it would
        // reach for the fixture's server.
        ProviderContainer own;
        const MediaServerSessionRevoker& revoker = own.read(mediaServerSessionRevokerProvider);
        // Compares the exact type of the object, so a derived revoker such as the recording one
        // would not pass.
        EXPECT_EQ(typeid(revoker), typeid(MediaServerSessionRevoker));
    }

    container.provide<MediaServerSessionRevoker>(
        mediaServerSessionRevokerProvider,
        std::shared_ptr<MediaServerSessionRevoker>(&revoker, [](MediaServerSessionRevoker*) {}));
    provided.releaseUnsavedLogin(jellyfin("form", QStringLiteral("t2")));
    // This waits on the provided manager. The fixture's waitForReleases watches its own manager
    // and would return at once.
    ASSERT_TRUE(processEventsUntil([&] { return provided.runningReleases() == 0; }));
    ASSERT_EQ(revoker.revoked.size(), 1u);
    EXPECT_EQ(revoker.revoked[0].accessToken, "t2");
}

// A deleted source's login ends on its server, through the revoker the registry holds.
TEST_F(SourceManagerTest, ADeletedSourcesLoginIsRevokedOnItsServer) {
    // Declared before the container, so the server is still there when the container and its
    // manager are destroyed.
    FakeMediaServer server(MediaServerKind::Jellyfin);
    const std::string token = server.signIn("Ana");
    ProviderContainer container;
    auto& provided = providedManager(container);
    repository.sources = {jellyfin("j1", QString::fromStdString(token), CredentialStatus::ok,
                                   server.baseUrl(), QString::fromStdString(server.userId("Ana")))};
    // No revoker is provided in this test, so the registry's own entry is used and a real request
    // goes to the fake server.
    runTask(provided.deleteSource("j1"));
    ASSERT_TRUE(processEventsUntil([&] { return provided.runningReleases() == 0; }));
    EXPECT_TRUE(repository.sources.empty());
    // The token must be dead on the server, and the journal must show a single logout that carried
    // it. Together they show that this request ended the session and was not sent twice.
    EXPECT_FALSE(server.isLive(token));
    ASSERT_EQ(server.journalOf("/Sessions/Logout").size(), 1u);
    EXPECT_EQ(server.journalOf("/Sessions/Logout")[0].token, token);
}

} // namespace
