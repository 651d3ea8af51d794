#include <gtest/gtest.h>

#include <QSet>

#include "../db_test_support.h"
#include "data/database/rows/media_ref_row.h"
#include "data/database/rows/source_row.h"
#include "source_store_fixture.h"

namespace kestro::test {
namespace {

const Timestamp kCreated = Timestamp::fromMicros(1'705'312'800'000'000, true); // 10:00:00Z
const Timestamp kUpdated = Timestamp::fromMicros(1'705'312'801'999'000, true); // 10:00:01.999Z

SourceRow sampleSource() {
    return SourceRow{QStringLiteral("a1"),
                     QStringLiteral("NAS"),
                     QStringLiteral("smb"),
                     std::nullopt,
                     QStringLiteral(R"({"host":"nas"})"),
                     true,
                     3,
                     std::nullopt,
                     kCreated,
                     kUpdated};
}

MediaRefRow sampleRef() {
    return MediaRefRow{QStringLiteral("a1:/m.mkv"),
                       QStringLiteral("a1"),
                       QStringLiteral("/m.mkv"),
                       QStringLiteral("Film"),
                       QStringLiteral("thumbs/m.jpg"),
                       std::nullopt,
                       90'000,
                       QStringLiteral("video"),
                       std::nullopt,
                       kCreated};
}

TEST(SourceRecord, ColumnMapLeavesNullFieldsOut) {
    SourceRow s = sampleSource();
    const ColumnMap map = s.toColumns();
    EXPECT_EQ(columnNamesOf(map), QStringList({"id", "name", "type", "config", "is_online",
                                               "sort_order", "created_at", "updated_at"}));
    EXPECT_EQ(map[4].second, SqlValue(qint64(1)));
    EXPECT_EQ(map[5].second, SqlValue(qint64(3)));
    EXPECT_EQ(map[6].second, SqlValue(qint64(1'705'312'800)));
    EXPECT_EQ(map[7].second, SqlValue(qint64(1'705'312'801))); // the fraction is dropped

    s.icon = QStringLiteral("star");
    s.lastAccess = kCreated;
    EXPECT_EQ(columnNamesOf(s.toColumns()),
              QStringList({"id", "name", "type", "icon", "config", "is_online", "sort_order",
                           "last_access", "created_at", "updated_at"}));
}

TEST(SourceRecord, JsonUsesFieldNamesAndMilliseconds) {
    SourceRow s = sampleSource();
    s.lastAccess = Timestamp::fromMicros(-1, true);
    const auto expected = nlohmann::ordered_json::parse(R"({
        "id": "a1", "name": "NAS", "type": "smb", "icon": null, "config": "{\"host\":\"nas\"}",
        "isOnline": true, "sortOrder": 3, "lastAccess": -1, "createdAt": 1705312800000,
        "updatedAt": 1705312801999})");
    EXPECT_EQ(s.toJson().dump(), expected.dump());
}

TEST(SourceRecord, StringFormListsEveryFieldInOrder) {
    const QString text = sampleSource().toString();
    EXPECT_TRUE(text.startsWith(QStringLiteral(
        "Source(id: a1, name: NAS, type: smb, icon: null, config: {\"host\":\"nas\"}, "
        "isOnline: true, sortOrder: 3, lastAccess: null, createdAt: ")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(", updatedAt: "))) << text.toStdString();
    EXPECT_TRUE(text.endsWith(QLatin1Char(')')));
}

TEST(SourceRecord, EqualityComparesInstantAndUtcFlag) {
    const SourceRow a = sampleSource();
    SourceRow b = sampleSource();
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.createdAt = kCreated.toLocal(); // the same instant, another flag
    EXPECT_NE(a, b);
    b = sampleSource();
    b.icon = QString();
    EXPECT_NE(a, b); // an empty icon is not a null one
}

TEST(SourcesCompanion, OnlyPresentSlotsAreMapped) {
    SourcesCompanion c;
    c.lastAccess = kCreated;
    const ColumnMap map = c.toColumns();
    ASSERT_EQ(map.size(), 1u);
    EXPECT_EQ(map[0].first, QStringLiteral("last_access"));

    const auto insert = SourcesCompanion::insert("a1", "NAS", "smb", "{}", kCreated, kUpdated,
                                                 Slot<QString>::null());
    EXPECT_EQ(columnNamesOf(insert.toColumns()),
              QStringList({"id", "name", "type", "icon", "config", "created_at", "updated_at"}));
    EXPECT_EQ(insert.toColumns()[3].second, SqlValue(SqlNull{}));
}

TEST(SourcesCompanion, StringFormShowsAbsentSlotsAndRowidLast) {
    SourcesCompanion c;
    c.id = QStringLiteral("a1");
    c.icon = Slot<QString>::null();
    EXPECT_EQ(c.toString(),
              QStringLiteral("SourcesCompanion(id: a1, name: absent, type: absent, icon: null, "
                             "config: absent, isOnline: absent, sortOrder: absent, "
                             "lastAccess: absent, createdAt: absent, updatedAt: absent, "
                             "rowid: absent)"));
}

TEST(SourcesCompanion, EqualWhenColumnMapsAreEqual) {
    SourcesCompanion a;
    a.sortOrder = qint64(2);
    SourcesCompanion b;
    b.sortOrder = qint64(2);
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.icon = Slot<QString>::null(); // present null is a column of its own
    EXPECT_FALSE(a == b);
}

TEST(MediaRefRecord, ColumnMapJsonAndString) {
    const MediaRefRow r = sampleRef();
    EXPECT_EQ(columnNamesOf(r.toColumns()),
              QStringList({"id", "source_id", "source_path", "title", "thumbnail", "duration_ms",
                           "media_type", "added_at"}));
    const auto json = r.toJson();
    QStringList keys;
    for (const auto& [key, value] : json.items())
        keys << QString::fromStdString(key);
    EXPECT_EQ(keys,
              QStringList({"id", "sourceId", "sourcePath", "title", "thumbnail", "heroThumbnail",
                           "durationMs", "mediaType", "metadata", "addedAt"}));
    EXPECT_TRUE(json["heroThumbnail"].is_null());
    EXPECT_EQ(json["durationMs"], 90'000);
    EXPECT_EQ(json["addedAt"], 1'705'312'800'000);
    EXPECT_TRUE(r.toString().startsWith(
        QStringLiteral("MediaRef(id: a1:/m.mkv, sourceId: a1, sourcePath: /m.mkv, title: Film, "
                       "thumbnail: thumbs/m.jpg, heroThumbnail: null, durationMs: 90000, "
                       "mediaType: video, metadata: null, addedAt: ")));
}

TEST(MediaRefRecord, EqualRecordsHashEqually) {
    QSet<MediaRefRow> set{sampleRef(), sampleRef()};
    EXPECT_EQ(set.size(), 1);
    MediaRefRow other = sampleRef();
    other.durationMs = std::nullopt;
    EXPECT_NE(sampleRef(), other);
}

TEST(MediaRefsCompanion, NullThumbnailIsMappedAbsentIsLeftOut) {
    MediaRefsCompanion c;
    c.thumbnail = Slot<QString>::null();
    ASSERT_EQ(c.toColumns().size(), 1u);
    EXPECT_EQ(c.toColumns()[0], (std::pair<QString, SqlValue>("thumbnail", SqlNull{})));
    EXPECT_TRUE(MediaRefsCompanion().toColumns().empty());
}

TEST(MediaRefsCompanion, CopyWithReplacesOnlyTheGivenImageSlots) {
    const auto base = MediaRefsCompanion::insert("a1:/m", "a1", "/m", "M", kCreated,
                                                 QStringLiteral("t.jpg"), QStringLiteral("h.jpg"));
    EXPECT_EQ(base.copyWith(), base);

    const auto cleared = base.copyWith(Slot<QString>::null());
    EXPECT_TRUE(cleared.thumbnail.isNull());
    EXPECT_EQ(cleared.heroThumbnail, base.heroThumbnail);
    EXPECT_EQ(cleared.title, base.title);

    const auto absent = base.copyWith(std::nullopt, Slot<QString>());
    EXPECT_EQ(absent.thumbnail, base.thumbnail);
    EXPECT_FALSE(absent.heroThumbnail.isPresent());
}

TEST(MediaRefsCompanion, InsertFormMakesRequiredSlotsPresent) {
    const auto c = MediaRefsCompanion::insert("a1:/m", "a1", "/m", "M", kCreated);
    EXPECT_EQ(columnNamesOf(c.toColumns()),
              QStringList({"id", "source_id", "source_path", "title", "added_at"}));
    EXPECT_TRUE(c.toString().endsWith(QStringLiteral("rowid: absent)")));
}

} // namespace
} // namespace kestro::test
