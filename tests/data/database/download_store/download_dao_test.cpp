#include <QSet>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

#include "core/logging/log_redaction.h"
#include "download_store_fixture.h"

using namespace kestro;
using namespace kestro::test;

namespace {

const QString kLeakyError =
    QStringLiteral("GET https://alice:s3cret@media.example.org/Videos/1/stream?api_key=abc123 "
                   "failed: 401");

TEST_F(DownloadStoreTest, InsertTakesTheColumnDefaultsAndStoresErrorsRedacted) {
    const qint64 before = QDateTime::currentSecsSinceEpoch();
    runTask(downloads.insertDownload(newDownload(QStringLiteral("d1"), QStringLiteral("/a.mkv"))));
    const qint64 after = QDateTime::currentSecsSinceEpoch();
    auto plain = byId(QStringLiteral("d1"));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, QStringLiteral("pending"));
    EXPECT_EQ(plain->progress, 0.0);
    EXPECT_EQ(plain->downloadedSize, 0);
    EXPECT_EQ(plain->error, std::nullopt);
    EXPECT_EQ(plain->createdAt, plain->updatedAt);
    EXPECT_GE(timestampToSeconds(plain->createdAt), before); // SQLite's clock, not ours
    EXPECT_LE(timestampToSeconds(plain->createdAt), after);

    auto withError = newDownload(QStringLiteral("d2"), QStringLiteral("/b.mkv"));
    withError.error = kLeakyError;
    runTask(downloads.insertDownload(withError));
    ASSERT_NE(redactFreeText(kLeakyError), kLeakyError);
    EXPECT_EQ(byId(QStringLiteral("d2"))->error, redactFreeText(kLeakyError));

    auto nullError = newDownload(QStringLiteral("d3"), QStringLiteral("/c.mkv"));
    nullError.error = Slot<QString>::null();
    runTask(downloads.insertDownload(nullError));
    EXPECT_EQ(byId(QStringLiteral("d3"))->error, std::nullopt);

    // A duplicate id is SQLite's constraint error.
    std::exception_ptr duplicate = runTaskFailure(
        downloads.insertDownload(newDownload(QStringLiteral("d1"), QStringLiteral("/other"))));
    ASSERT_NE(duplicate, nullptr);
    EXPECT_THROW(std::rethrow_exception(duplicate), SqliteError);
}

TEST_F(DownloadStoreTest, InsertIfAbsentAnswersTheStoredRowOfTheSameSourcePath) {
    EXPECT_EQ(runTask(downloads.insertDownloadIfAbsent(
                  newDownload(QStringLiteral("d1"), QStringLiteral("/a.mkv")))),
              std::nullopt);
    // Another source with the same path is a different download.
    EXPECT_EQ(runTask(downloads.insertDownloadIfAbsent(newDownload(
                  QStringLiteral("d2"), QStringLiteral("/a.mkv"), QStringLiteral("other")))),
              std::nullopt);
    const auto existing = runTask(downloads.insertDownloadIfAbsent(
        newDownload(QStringLiteral("d3"), QStringLiteral("/a.mkv"))));
    ASSERT_TRUE(existing);
    EXPECT_EQ(existing->id, QStringLiteral("d1"));
    EXPECT_EQ(all().size(), 2u);
}

// A double tap: requests made before either has finished still give one row.
TEST_F(DownloadStoreTest, ConcurrentInsertIfAbsentRequestsStoreOneRow) {
    std::vector<QCoro::Task<std::optional<DownloadRow>>> tasks;
    for (int i = 0; i < 8; ++i) {
        tasks.push_back(downloads.insertDownloadIfAbsent(
            newDownload(QStringLiteral("d%1").arg(i), QStringLiteral("/same.mkv"))));
    }
    int inserted = 0;
    for (auto& task : tasks) {
        if (!runTask(std::move(task)))
            ++inserted;
    }
    EXPECT_EQ(inserted, 1);
    EXPECT_EQ(all().size(), 1u);
    EXPECT_TRUE(runTask(
        downloads.getDownloadBySourcePath(QStringLiteral("src"), QStringLiteral("/same.mkv"))));
}

TEST_F(DownloadStoreTest, LookupBySourcePathNeedsBothAndRefusesSeveralMatches) {
    runTask(downloads.insertDownload(newDownload(QStringLiteral("d1"), QStringLiteral("/a.mkv"))));
    EXPECT_EQ(
        runTask(downloads.getDownloadBySourcePath(QStringLiteral("src"), QStringLiteral("/a.mkv")))
            ->id,
        QStringLiteral("d1"));
    EXPECT_EQ(
        runTask(downloads.getDownloadBySourcePath(QStringLiteral("src"), QStringLiteral("/A.mkv"))),
        std::nullopt);
    EXPECT_EQ(
        runTask(downloads.getDownloadBySourcePath(QStringLiteral("x"), QStringLiteral("/a.mkv"))),
        std::nullopt);

    runTask(downloads.insertDownload(newDownload(QStringLiteral("d2"), QStringLiteral("/a.mkv"))));
    std::exception_ptr error = runTaskFailure(
        downloads.getDownloadBySourcePath(QStringLiteral("src"), QStringLiteral("/a.mkv")));
    ASSERT_NE(error, nullptr);
    EXPECT_THROW(std::rethrow_exception(error), TooManyRowsError);
}

TEST_F(DownloadStoreTest, StatusChangesStampCompletionOnceAndAlwaysReplaceTheError) {
    runTask(downloads.insertDownload(newDownload(QStringLiteral("d1"), QStringLiteral("/a.mkv"))));

    clock.advance(std::chrono::seconds(10));
    EXPECT_EQ(runTask(downloads.updateStatus(QStringLiteral("d1"), QStringLiteral("failed"),
                                             kLeakyError)),
              1);
    auto failed = byId(QStringLiteral("d1"));
    EXPECT_EQ(failed->status, QStringLiteral("failed"));
    EXPECT_EQ(failed->error, redactFreeText(kLeakyError));
    EXPECT_EQ(failed->updatedAt, storedNow());
    EXPECT_EQ(failed->completedAt, std::nullopt);

    clock.advance(std::chrono::seconds(10));
    runTask(downloads.updateStatus(QStringLiteral("d1"), QStringLiteral("completed")));
    const Timestamp completedAt = storedNow();
    auto completed = byId(QStringLiteral("d1"));
    EXPECT_EQ(completed->error, std::nullopt);
    EXPECT_EQ(completed->completedAt, completedAt);

    clock.advance(std::chrono::seconds(10));
    runTask(downloads.updateStatus(QStringLiteral("d1"), QStringLiteral("pending"),
                                   QStringLiteral("plain text")));
    auto pending = byId(QStringLiteral("d1"));
    EXPECT_EQ(pending->status, QStringLiteral("pending"));
    EXPECT_EQ(pending->error, QStringLiteral("plain text"));
    EXPECT_EQ(pending->completedAt, completedAt); // kept
    EXPECT_EQ(pending->updatedAt, storedNow());

    EXPECT_EQ(runTask(downloads.updateStatus(QStringLiteral("none"), QStringLiteral("paused"))), 0);
}

TEST_F(DownloadStoreTest, ProgressSizeAndPathUpdatesStampUpdatedAt) {
    runTask(downloads.insertDownload(newDownload(QStringLiteral("d1"), QStringLiteral("/a.mkv"))));
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(runTask(downloads.updateProgress(QStringLiteral("d1"), 4096, 0.25)), 1);
    EXPECT_EQ(runTask(downloads.updateFileSize(QStringLiteral("d1"), 16384)), 1);
    EXPECT_EQ(runTask(downloads.updateLocalPath(QStringLiteral("d1"), QStringLiteral("/new"))), 1);
    auto d = byId(QStringLiteral("d1"));
    EXPECT_EQ(d->downloadedSize, 4096);
    EXPECT_EQ(d->progress, 0.25);
    EXPECT_EQ(d->fileSize, 16384);
    EXPECT_EQ(d->localPath, QStringLiteral("/new"));
    EXPECT_EQ(d->updatedAt, storedNow());

    EXPECT_EQ(runTask(downloads.updateFileSize(QStringLiteral("d1"), std::nullopt)), 1);
    EXPECT_EQ(byId(QStringLiteral("d1"))->fileSize, std::nullopt);
    EXPECT_EQ(runTask(downloads.updateProgress(QStringLiteral("none"), 1, 0.1)), 0);
    EXPECT_EQ(runTask(downloads.updateLocalPath(QStringLiteral("none"), QStringLiteral("/x"))), 0);
}

TEST_F(DownloadStoreTest, RequeueTurnsOnlyInterruptedTransfersBackToPending) {
    const QStringList statuses{"pending",   "downloading", "paused",
                               "completed", "failed",      "downloading"};
    for (int i = 0; i < statuses.size(); ++i) {
        const QString id = QStringLiteral("d%1").arg(i);
        auto change = newDownload(id, QStringLiteral("/%1").arg(i));
        change.status = statuses.at(i);
        change.downloadedSize = qint64(100 + i);
        change.progress = 0.5;
        change.error = QStringLiteral("error %1").arg(i);
        change.updatedAt = at(0);
        runTask(downloads.insertDownload(change));
    }
    const std::vector<DownloadRow> before = all();
    clock.advance(std::chrono::seconds(30));
    EXPECT_EQ(runTask(downloads.requeueInterruptedDownloads()), 2);
    for (const DownloadRow& old : before) {
        DownloadRow expected = old;
        if (old.status == QStringLiteral("downloading")) {
            expected.status = QStringLiteral("pending");
            expected.updatedAt = storedNow();
        }
        EXPECT_EQ(byId(old.id), expected) << old.id.toStdString();
    }
}

TEST_F(DownloadStoreTest, ScrubRedactsOnlyLeakyErrorsAndKeepsUpdatedAt) {
    runTask(downloads.insertDownload(newDownload(QStringLiteral("clean"), QStringLiteral("/a"))));
    runTask(downloads.updateStatus(QStringLiteral("clean"), QStringLiteral("failed"),
                                   QStringLiteral("disk full")));
    // Rows stored before redaction existed.
    for (const char* id : {"leaky1", "leaky2"}) {
        exec(QStringLiteral("INSERT INTO \"downloads\" (\"id\", \"source_id\", \"source_type\", "
                            "\"source_path\", \"local_path\", \"title\", \"error\", "
                            "\"updated_at\") VALUES (?, 's', 'emby', ?, '/l', 't', ?, 5)"),
             {QString::fromUtf8(id), QString::fromUtf8(id), kLeakyError});
    }
    runTask(downloads.insertDownload(newDownload(QStringLiteral("none"), QStringLiteral("/n"))));
    const std::vector<DownloadRow> before = all();

    EXPECT_EQ(runTask(downloads.scrubErrorTexts()), 2);
    // A second pass finds nothing left to rewrite.
    EXPECT_EQ(runTask(downloads.scrubErrorTexts()), 0);
    for (const DownloadRow& old : before) {
        DownloadRow expected = old;
        if (old.id.startsWith(QStringLiteral("leaky")))
            expected.error = redactFreeText(kLeakyError);
        EXPECT_EQ(byId(old.id), expected) << old.id.toStdString();
    }
}

TEST_F(DownloadStoreTest, WatchFollowsEveryChangeUpToDeletingAll) {
    std::vector<std::vector<DownloadRow>> results;
    auto watch = downloads.watchAllDownloads(
        [&results](const std::vector<DownloadRow>& rows) { results.push_back(rows); });
    ASSERT_TRUE(processEventsUntil([&] { return results.size() >= 1; }));
    EXPECT_TRUE(results.back().empty());

    runTask(downloads.insertDownload(newDownload(QStringLiteral("d1"), QStringLiteral("/a"))));
    runTask(downloads.insertDownload(newDownload(QStringLiteral("d2"), QStringLiteral("/b"))));
    ASSERT_TRUE(processEventsUntil([&] { return !results.empty() && results.back().size() == 2; }));

    EXPECT_EQ(runTask(downloads.deleteDownload(QStringLiteral("d1"))), 1);
    EXPECT_EQ(runTask(downloads.deleteDownload(QStringLiteral("d1"))), 0);
    ASSERT_TRUE(processEventsUntil([&] { return results.back().size() == 1; }));
    EXPECT_EQ(results.back().front().id, QStringLiteral("d2"));

    EXPECT_EQ(runTask(downloads.deleteAllDownloads()), 1);
    ASSERT_TRUE(processEventsUntil([&] { return results.back().empty(); }));
}

// The forms over a connection join the caller's transaction, the scrub and the
// insert-if-absent included: a rollback leaves nothing behind.
TEST_F(DownloadStoreTest, ConnectionFormsJoinTheCallersTransaction) {
    exec(QStringLiteral("INSERT INTO \"downloads\" (\"id\", \"source_id\", \"source_type\", "
                        "\"source_path\", \"local_path\", \"title\", \"error\") "
                        "VALUES ('leaky', 's', 'emby', '/p', '/l', 't', ?)"),
         {kLeakyError});
    auto body = [this](DbConnection& c) {
        c.transaction([this](DbConnection& t) {
            EXPECT_EQ(downloads.scrubErrorTexts(t), 1);
            EXPECT_EQ(downloads.insertDownloadIfAbsent(
                          t, newDownload(QStringLiteral("d1"), QStringLiteral("/a"))),
                      std::nullopt);
            EXPECT_TRUE(downloads.insertDownloadIfAbsent(
                t, newDownload(QStringLiteral("d2"), QStringLiteral("/a"))));
            throw KestroError(QStringLiteral("abandon"));
        });
    };
    EXPECT_NE(runTaskFailure(db->run(std::move(body))), nullptr);
    const auto rows = all();
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows.front().error, kLeakyError);
}

} // namespace
