#include <gtest/gtest.h>

#include "source_store_fixture.h"

namespace kestro::test {
namespace {

using MediaRefDaoTest = SourceStoreTest;

const QString kSecretUrl =
    QStringLiteral("https://user:pw@img.example/p/1.jpg?w=300&api_key=abc123&h=200");
const QString kCleanUrl = QStringLiteral("https://img.example/p/1.jpg?w=300&h=200");

struct StorableCase {
    const char* name;
    std::optional<QString> location;
    std::optional<QString> stored;
};

void PrintTo(const StorableCase& c, std::ostream* os) {
    *os << c.name;
}

class StorableThumbnail : public ::testing::TestWithParam<StorableCase> {};

TEST_P(StorableThumbnail, Form) {
    EXPECT_EQ(MediaRefDao::storableThumbnail(GetParam().location), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StorableThumbnail,
    ::testing::Values(
        StorableCase{"Absent", std::nullopt, std::nullopt},
        StorableCase{"RelativePath", QStringLiteral("thumbnails/a1/x.jpg"),
                     QStringLiteral("thumbnails/a1/x.jpg")},
        StorableCase{"PlainUrl", QStringLiteral("https://img.example/a.jpg?w=1"),
                     QStringLiteral("https://img.example/a.jpg?w=1")},
        StorableCase{"UserInfoAndSecretParameter", kSecretUrl, kCleanUrl},
        StorableCase{"TokenInFragment", QStringLiteral("https://img.example/a.jpg#token=t1&x=2"),
                     QStringLiteral("https://img.example/a.jpg#x=2")},
        StorableCase{"DoesNotParse", QStringLiteral("http://[::1/broken.jpg"), std::nullopt}),
    [](const ::testing::TestParamInfo<StorableCase>& info) {
        return std::string(info.param.name);
    });

TEST_F(MediaRefDaoTest, UpsertStoresImageLocationsWithoutCredentials) {
    auto ref = MediaRefsCompanion::insert("a1:/m.mkv", "a1", "/m.mkv", "Film", at(0), kSecretUrl,
                                          QStringLiteral("http://[::1/broken.jpg"));
    runTask(mediaRefs.upsertMediaRef(ref));
    const MediaRefRow row = *runTask(mediaRefs.getMediaRefById("a1:/m.mkv"));
    EXPECT_EQ(row.thumbnail, kCleanUrl);
    EXPECT_EQ(row.heroThumbnail, std::nullopt); // a location that does not parse is not kept
    EXPECT_EQ(row.mediaType, QStringLiteral("video"));
    EXPECT_EQ(row.addedAt, stored(at(0)));
}

TEST_F(MediaRefDaoTest, UpsertOfAnExistingIdWritesItsPresentSlots) {
    runTask(mediaRefs.upsertMediaRef(MediaRefsCompanion::insert(
        "a1:/m", "a1", "/m", "Old", at(0), QStringLiteral("t.jpg"), QStringLiteral("h.jpg"),
        qint64(5000), {}, QStringLiteral(R"({"k":1})"))));
    runTask(mediaRefs.upsertMediaRef(
        MediaRefsCompanion::insert("a1:/m", "a1", "/moved", "New", at(60))));
    const MediaRefRow row = *runTask(mediaRefs.getMediaRefById("a1:/m"));
    EXPECT_EQ(row.title, QStringLiteral("New"));
    EXPECT_EQ(row.sourcePath, QStringLiteral("/moved"));
    EXPECT_EQ(row.addedAt, stored(at(60)));
    EXPECT_EQ(row.thumbnail, QStringLiteral("t.jpg")); // absent slots keep their values
    EXPECT_EQ(row.heroThumbnail, QStringLiteral("h.jpg"));
    EXPECT_EQ(row.durationMs, 5000);
    EXPECT_EQ(row.metadata, QStringLiteral(R"({"k":1})"));
}

TEST_F(MediaRefDaoTest, UpdateMediaRefMakesLocationsStorableAndNeedsTheId) {
    runTask(mediaRefs.ensureMediaRef("a1:/m", "a1", "/m", "M", QStringLiteral("t.jpg")));
    MediaRefsCompanion change;
    change.id = QStringLiteral("a1:/m");
    change.heroThumbnail = kSecretUrl;
    change.thumbnail = Slot<QString>::null();
    EXPECT_EQ(runTask(mediaRefs.updateMediaRef(change)), 1);
    MediaRefRow row = *runTask(mediaRefs.getMediaRefById("a1:/m"));
    EXPECT_EQ(row.heroThumbnail, kCleanUrl);
    EXPECT_EQ(row.thumbnail, std::nullopt);

    MediaRefsCompanion withoutId;
    withoutId.title = QStringLiteral("Lost");
    EXPECT_THROW(runTask(mediaRefs.updateMediaRef(withoutId)), InvalidChangeSetError);
    EXPECT_EQ(runTask(mediaRefs.getMediaRefById("a1:/m"))->title, QStringLiteral("M"));
}

// What a second ensureMediaRef keeps and replaces.
struct EnsureCase {
    const char* name;
    std::optional<QString> secondThumbnail;
    std::optional<qint64> secondDuration;
    std::optional<QString> expectedThumbnail;
    std::optional<qint64> expectedDuration;
};

void PrintTo(const EnsureCase& c, std::ostream* os) {
    *os << c.name;
}

class EnsureMediaRefConflict : public SourceStoreTest,
                               public ::testing::WithParamInterface<EnsureCase> {};

TEST_P(EnsureMediaRefConflict, KeepsWhatTheSecondCallDidNotGive) {
    const EnsureCase& c = GetParam();
    runTask(mediaRefs.ensureMediaRef("a1:/m", "a1", "/m", "First", QStringLiteral("first.jpg"),
                                     qint64(1000)));
    MediaRefsCompanion extras;
    extras.id = QStringLiteral("a1:/m");
    extras.heroThumbnail = QStringLiteral("hero.jpg");
    extras.metadata = QStringLiteral("{}");
    runTask(mediaRefs.updateMediaRef(extras));

    clock.advance(std::chrono::minutes(5));
    runTask(mediaRefs.ensureMediaRef("a1:/m", "other", "/elsewhere", "Second", c.secondThumbnail,
                                     c.secondDuration));

    const MediaRefRow row = *runTask(mediaRefs.getMediaRefById("a1:/m"));
    EXPECT_EQ(row.title, QStringLiteral("Second"));
    EXPECT_EQ(row.thumbnail, c.expectedThumbnail);
    EXPECT_EQ(row.durationMs, c.expectedDuration);
    EXPECT_EQ(row.sourceId, QStringLiteral("a1"));
    EXPECT_EQ(row.sourcePath, QStringLiteral("/m"));
    EXPECT_EQ(row.heroThumbnail, QStringLiteral("hero.jpg"));
    EXPECT_EQ(row.metadata, QStringLiteral("{}"));
    EXPECT_EQ(row.addedAt, stored(at(0)));
}

INSTANTIATE_TEST_SUITE_P(
    Table, EnsureMediaRefConflict,
    ::testing::Values(
        EnsureCase{"NothingGiven", std::nullopt, std::nullopt, QStringLiteral("first.jpg"), 1000},
        EnsureCase{"BothGiven", QStringLiteral("second.jpg"), qint64(2000),
                   QStringLiteral("second.jpg"), 2000},
        EnsureCase{"ThumbnailStrippedOnRefresh", kSecretUrl, std::nullopt, kCleanUrl, 1000},
        // A location that does not parse counts as not given.
        EnsureCase{"UnparsableThumbnailKeepsTheOld", QStringLiteral("http://[::1/x.jpg"),
                   qint64(3000), QStringLiteral("first.jpg"), 3000}),
    [](const ::testing::TestParamInfo<EnsureCase>& info) { return std::string(info.param.name); });

TEST_F(MediaRefDaoTest, EnsureMediaRefInsertsAddedNow) {
    runTask(mediaRefs.ensureMediaRef("a1:/m", "a1", "/m", "M"));
    const MediaRefRow row = *runTask(mediaRefs.getMediaRefById("a1:/m"));
    EXPECT_EQ(row, (MediaRefRow{"a1:/m", "a1", "/m", "M", std::nullopt, std::nullopt, std::nullopt,
                                "video", std::nullopt, stored(clock.now())}));
}

TEST_F(MediaRefDaoTest, ReadsByIdsAndBySource) {
    runTask(mediaRefs.ensureMediaRef("a1:/x", "a1", "/x", "X"));
    runTask(mediaRefs.ensureMediaRef("a1:/y", "a1", "/y", "Y"));
    runTask(mediaRefs.ensureMediaRef("b2:/x", "b2", "/x", "X2"));

    const auto byId = runTask(mediaRefs.getMediaRefsByIds({"a1:/y", "b2:/x", "none"}));
    EXPECT_EQ(byId.size(), 2);
    EXPECT_EQ(byId.value("a1:/y").title, QStringLiteral("Y"));
    EXPECT_FALSE(byId.contains("none"));
    EXPECT_TRUE(runTask(mediaRefs.getMediaRefsByIds({})).isEmpty());
    EXPECT_EQ(statementsRunBy([this](DbConnection& c) { mediaRefs.getMediaRefsByIds(c, {}); }), 0);

    QStringList titles;
    for (const MediaRefRow& r : runTask(mediaRefs.getMediaRefsBySourceId("a1")))
        titles << r.title;
    titles.sort();
    EXPECT_EQ(titles, QStringList({"X", "Y"}));
}

TEST_F(MediaRefDaoTest, HeroThumbnailUpdatesAndClears) {
    runTask(mediaRefs.ensureMediaRef("a1:/m", "a1", "/m", "M", QStringLiteral("t.jpg")));
    EXPECT_EQ(runTask(mediaRefs.updateHeroThumbnail("a1:/m", kSecretUrl)), 1);
    EXPECT_EQ(runTask(mediaRefs.getMediaRefById("a1:/m"))->heroThumbnail, kCleanUrl);
    EXPECT_EQ(runTask(mediaRefs.clearHeroThumbnail("a1:/m")), 1);
    const MediaRefRow row = *runTask(mediaRefs.getMediaRefById("a1:/m"));
    EXPECT_EQ(row.heroThumbnail, std::nullopt);
    EXPECT_EQ(row.thumbnail, QStringLiteral("t.jpg"));
    EXPECT_EQ(runTask(mediaRefs.updateHeroThumbnail("missing", QStringLiteral("h.jpg"))), 0);
}

TEST_F(MediaRefDaoTest, ClearAllThumbnailsLeavesHeroImages) {
    runTask(mediaRefs.ensureMediaRef("a:/1", "a", "/1", "1", QStringLiteral("t1.jpg")));
    runTask(mediaRefs.ensureMediaRef("a:/2", "a", "/2", "2", QStringLiteral("t2.jpg")));
    runTask(mediaRefs.updateHeroThumbnail("a:/2", QStringLiteral("h2.jpg")));
    EXPECT_EQ(runTask(mediaRefs.clearAllThumbnails()), 2);
    const auto rows = runTask(mediaRefs.getMediaRefsByIds({"a:/1", "a:/2"}));
    EXPECT_EQ(rows.value("a:/1").thumbnail, std::nullopt);
    EXPECT_EQ(rows.value("a:/2").thumbnail, std::nullopt);
    EXPECT_EQ(rows.value("a:/2").heroThumbnail, QStringLiteral("h2.jpg"));
}

TEST_F(MediaRefDaoTest, ScrubRewritesOnlyRowsWithStoredCredentials) {
    auto raw = [this](const char* id, SqlValue thumbnail, SqlValue hero) {
        exec(QStringLiteral(
                 "INSERT INTO media_refs (id, source_id, source_path, title, "
                 "thumbnail, hero_thumbnail, added_at) VALUES (?, 's', '/p', 't', ?, ?, 0)"),
             {QString::fromUtf8(id), thumbnail, hero}, {QStringLiteral("media_refs")});
    };
    raw("relative", QStringLiteral("thumbs/x.jpg"), SqlNull{});
    raw("clean", kCleanUrl, QStringLiteral("hero/x.jpg"));
    raw("secretThumb", kSecretUrl, QStringLiteral("hero/y.jpg"));
    raw("secretHero", SqlNull{}, kSecretUrl);
    raw("broken", QStringLiteral("http://[::1/x.jpg"), kCleanUrl);

    EXPECT_EQ(runTask(mediaRefs.scrubStoredUrlCredentials()), 3);
    const auto rows = runTask(
        mediaRefs.getMediaRefsByIds({"relative", "clean", "secretThumb", "secretHero", "broken"}));
    EXPECT_EQ(rows.value("relative").thumbnail, QStringLiteral("thumbs/x.jpg"));
    EXPECT_EQ(rows.value("clean").thumbnail, kCleanUrl);
    EXPECT_EQ(rows.value("secretThumb").thumbnail, kCleanUrl);
    EXPECT_EQ(rows.value("secretThumb").heroThumbnail, QStringLiteral("hero/y.jpg"));
    EXPECT_EQ(rows.value("secretHero").thumbnail, std::nullopt);
    EXPECT_EQ(rows.value("secretHero").heroThumbnail, kCleanUrl);
    EXPECT_EQ(rows.value("broken").thumbnail, std::nullopt);
    EXPECT_EQ(rows.value("broken").heroThumbnail, kCleanUrl);

    // A second pass finds nothing left to rewrite.
    EXPECT_EQ(runTask(mediaRefs.scrubStoredUrlCredentials()), 0);
}

TEST_F(MediaRefDaoTest, ScrubOfRelativePathsReadsNoRow) {
    runTask(mediaRefs.ensureMediaRef("a:/1", "a", "/1", "1", QStringLiteral("thumbs/1.jpg")));
    auto body = [this](DbConnection& c) { return mediaRefs.scrubStoredUrlCredentials(c); };
    EXPECT_EQ(runTask(db->transaction(std::move(body))), 0);
}

TEST_F(MediaRefDaoTest, ScrubInsideARolledBackTransactionChangesNothing) {
    exec(QStringLiteral("INSERT INTO media_refs (id, source_id, source_path, title, thumbnail, "
                        "added_at) VALUES ('x', 's', '/p', 't', ?, 0)"),
         {kSecretUrl}, {QStringLiteral("media_refs")});
    auto body = [this](DbConnection& c) {
        EXPECT_EQ(mediaRefs.scrubStoredUrlCredentials(c), 1);
        throw KestroError(QStringLiteral("abandon"));
    };
    EXPECT_THROW(runTask(db->transaction(std::move(body))), KestroError);
    EXPECT_EQ(runTask(mediaRefs.getMediaRefById("x"))->thumbnail, kSecretUrl);
}

} // namespace
} // namespace kestro::test
