#include <gtest/gtest.h>

#include "domain/security/side_channel_scrub.h"
#include "sweeper_fixture.h"

namespace kestro::test {
namespace {

const QString kScrubbedSecretUrl = QStringLiteral("https://user:pw@img.example/p/1.jpg");
const QString kCleanUrl = QStringLiteral("https://img.example/p/1.jpg");
const QString kLeakyError =
    QStringLiteral("GET https://alice:s3cret@media.example.org/Videos/1/stream failed: 401");

class SideChannelScrubTest : public SweeperTest {
protected:
    void addMediaRef(const QString& id, SqlValue thumbnail) {
        exec(QStringLiteral("INSERT INTO media_refs (id, source_id, source_path, title, thumbnail, "
                            "added_at) VALUES (?, 's', '/p', 't', ?, 0)"),
             {id, std::move(thumbnail)});
    }
    void addDownload(const QString& id, SqlValue error) {
        exec(QStringLiteral("INSERT INTO downloads (id, source_id, source_type, source_path, "
                            "local_path, title, error) VALUES (?, 's', 'emby', ?, '/l', 't', ?)"),
             {id, id, std::move(error)});
    }
    std::optional<QString> text(const QString& sql, const QString& id) {
        auto body = [sql, id](DbConnection& c) {
            return RowReader(*c.selectSingle(sql, {sqlText(id)})).optText(QStringLiteral("v"));
        };
        return runTask(db->run(std::move(body)));
    }
    std::optional<QString> thumbnail(const QString& id) {
        return text(QStringLiteral("SELECT thumbnail AS v FROM media_refs WHERE id = ?"), id);
    }
    std::optional<QString> error(const QString& id) {
        return text(QStringLiteral("SELECT error AS v FROM downloads WHERE id = ?"), id);
    }

    SideChannelScrub scrub{*db};
};

TEST_F(SideChannelScrubTest, ScrubsOnceMarksTheDatabaseAndAsksForAVacuum) {
    addMediaRef(QStringLiteral("secret"), kScrubbedSecretUrl);
    addMediaRef(QStringLiteral("clean"), kCleanUrl);
    // Holds "://" but is no URL: cleared rather than kept with whatever it hides.
    addMediaRef(QStringLiteral("broken"), QStringLiteral("http://[::1/x.jpg"));
    addDownload(QStringLiteral("leaky"), kLeakyError);
    addDownload(QStringLiteral("none"), SqlNull{});

    const SideChannelScrubResult first = runTask(scrub.run());
    EXPECT_EQ(first, (SideChannelScrubResult{false, 2, 1}));
    EXPECT_EQ(first.toString(),
              QStringLiteral("SideChannelScrubResult(mediaRefs: 2, downloads: 1)"));
    EXPECT_EQ(thumbnail(QStringLiteral("secret")), kCleanUrl);
    EXPECT_EQ(thumbnail(QStringLiteral("clean")), kCleanUrl);
    EXPECT_EQ(thumbnail(QStringLiteral("broken")), std::nullopt);
    const std::optional<QString> redacted = error(QStringLiteral("leaky"));
    ASSERT_TRUE(redacted);
    EXPECT_FALSE(redacted->contains(QStringLiteral("s3cret")));
    EXPECT_EQ(meta(AppMetaStore::kVacuumPending), QStringLiteral("1"));
    EXPECT_EQ(meta(AppMetaStore::kScrubV1Done), clock.now().toUtc().toIso8601());
    EXPECT_TRUE(meta(AppMetaStore::kScrubV1Done)->endsWith(QLatin1Char('Z')));

    // Once done, nothing is looked at again, not even rows written since.
    addMediaRef(QStringLiteral("later"), kScrubbedSecretUrl);
    clock.advance(std::chrono::hours(1));
    const SideChannelScrubResult second = runTask(scrub.run());
    EXPECT_EQ(second, (SideChannelScrubResult{true, 0, 0}));
    EXPECT_EQ(second.toString(), QStringLiteral("SideChannelScrubResult(alreadyDone)"));
    EXPECT_EQ(thumbnail(QStringLiteral("later")), kScrubbedSecretUrl);
    EXPECT_EQ(meta(AppMetaStore::kScrubV1Done),
              Timestamp::fromMicros(ScriptedClock::kDefaultWallMicros, true).toIso8601());
}

TEST_F(SideChannelScrubTest, ACleanDatabaseIsMarkedWithoutAVacuum) {
    addMediaRef(QStringLiteral("clean"), kCleanUrl);
    addMediaRef(QStringLiteral("relative"), QStringLiteral("thumbs/x.jpg"));
    addDownload(QStringLiteral("plain"), QStringLiteral("disk full"));

    EXPECT_EQ(runTask(scrub.run()), (SideChannelScrubResult{false, 0, 0}));
    EXPECT_EQ(meta(AppMetaStore::kVacuumPending), std::nullopt);
    EXPECT_TRUE(meta(AppMetaStore::kScrubV1Done));
}

TEST_F(SideChannelScrubTest, AFailureLeavesNeitherChangesNorTheMarker) {
    addMediaRef(QStringLiteral("secret"), kScrubbedSecretUrl);
    addDownload(QStringLiteral("leaky"), kLeakyError);
    exec(QStringLiteral("CREATE TRIGGER refuse_download_update BEFORE UPDATE ON downloads "
                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));

    EXPECT_NE(runTaskFailure(scrub.run()), nullptr);
    EXPECT_EQ(thumbnail(QStringLiteral("secret")), kScrubbedSecretUrl);
    EXPECT_EQ(meta(AppMetaStore::kScrubV1Done), std::nullopt);
    EXPECT_EQ(meta(AppMetaStore::kVacuumPending), std::nullopt);

    // The next sweep runs it again.
    exec(QStringLiteral("DROP TRIGGER refuse_download_update"));
    EXPECT_EQ(runTask(scrub.run()), (SideChannelScrubResult{false, 1, 1}));
}

} // namespace
} // namespace kestro::test
