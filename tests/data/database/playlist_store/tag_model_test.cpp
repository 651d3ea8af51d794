/*
 * Exercises TagModel purely in memory: colour parsing, the string and JSON forms, the copy made
 * from a TagRow, and equality together with hashing. The tests start from sample() or from a row
 * built in place, alter a field or two, and compare with expected values written out in full. The
 * two timestamps are shared by the builders and the expected texts, so changing either constant
 * means changing those texts too.
 */
#include <QSet>
#include <gtest/gtest.h>
#include <vector>

#include "data/database/rows/tag_row.h"
#include "data/models/tag_model.h"

using namespace kestro;

namespace {

const Timestamp kCreated = Timestamp::fromMicros(1'705'312'800'000'000, true); // 10:00:00Z
// Lies 61.25 seconds after kCreated, so swapped created and updated fields would show, and the
// fraction has to print as .250000 with its trailing zeros.
const Timestamp kUpdated = Timestamp::fromMicros(1'705'312'861'250'000, true); // 10:01:01.25Z

TagModel sample() {
    return TagModel{QStringLiteral("0b6f5c1e-8d3a-4f7b-9c2e-1a2b3c4d5e6f"),
                    QStringLiteral("Drama"),
                    QStringLiteral("#3B82F6"),
                    std::nullopt,
                    2,
                    5,
                    kCreated,
                    kUpdated};
}

TEST(TagModelTest, ColorValueReadsHashHexAsOpaqueAndFallsBackWhenItDoesNotParse) {
    struct Case {
        QString color;
        QRgb expected;
    };
    // Expected values read as 0xAARRGGBB. The "#6366f1" row equals the fallback colour by parsing
    // lower-case digits; the fallback itself is proved by "red", the null string and "#GG0000".
    const std::vector<Case> cases = {
        {QStringLiteral("#3B82F6"), 0xFF3B82F6},
        {QStringLiteral("#22C55E"), 0xFF22C55E},
        {QStringLiteral("#6366f1"), 0xFF6366F1},
        {QStringLiteral("#000000"), 0xFF000000},
        {QStringLiteral("red"), 0xFF6366F1},
        {QString(), 0xFF6366F1},
        {QStringLiteral("#GG0000"), 0xFF6366F1},
        {QStringLiteral("255"), 0x000000FF}, // no hash: decimal, alpha 0
    };
    for (const Case& c : cases) {
        TagModel tag = sample();
        tag.color = c.color;
        EXPECT_EQ(tag.colorValue(), c.expected) << c.color.toStdString();
    }
}

TEST(TagModelTest, StringAndJsonFormsCarryAllEightFields) {
    TagModel tag = sample();
    EXPECT_EQ(tag.toString(),
              QStringLiteral("TagModel(id: 0b6f5c1e-8d3a-4f7b-9c2e-1a2b3c4d5e6f, name: Drama, "
                             "color: #3B82F6, iconCodePoint: null, sortOrder: 2, usageCount: 5, "
                             "createdAt: 2024-01-15T10:00:00.000000Z, "
                             "updatedAt: 2024-01-15T10:01:01.250000Z)"));
    EXPECT_EQ(
        tag.toJson().dump(),
        R"({"id":"0b6f5c1e-8d3a-4f7b-9c2e-1a2b3c4d5e6f","name":"Drama","color":"#3B82F6",)"
        R"("iconCodePoint":null,"sortOrder":2,"usageCount":5,)"
        R"("createdAt":"2024-01-15T10:00:00.000000Z","updatedAt":"2024-01-15T10:01:01.250000Z"})");

    // 0xe3a5 is 58277 in decimal, and both forms must give that number. The comma in the searched
    // text keeps a longer number from matching.
    tag.iconCodePoint = 0xe3a5;
    EXPECT_TRUE(tag.toString().contains(u"iconCodePoint: 58277,"));
    EXPECT_EQ(tag.toJson().at("iconCodePoint"), 58277);
}

TEST(TagModelTest, FromDbCopiesTheRowAndEqualityCoversEveryField) {
    const TagRow row{QStringLiteral("t1"),
                     QStringLiteral("Drama"),
                     QStringLiteral("#22C55E"),
                     std::optional<qint64>(0xe3a5),
                     3,
                     7,
                     kCreated,
                     kUpdated};
    const TagModel model = TagModel::fromDb(row);
    EXPECT_EQ(model,
              (TagModel{QStringLiteral("t1"), QStringLiteral("Drama"), QStringLiteral("#22C55E"),
                        qint64(0xe3a5), 3, 7, kCreated, kUpdated}));

    const TagModel copy = model;
    // Equal values must hash equally, or the set below would keep both copies.
    EXPECT_EQ(qHash(copy), qHash(model));
    EXPECT_EQ(QSet<TagModel>({model, copy}).size(), 1);
    TagModel other = model;
    other.updatedAt = kUpdated.toLocal(); // same instant, other flag
    EXPECT_NE(other, model);
    // Starts again from model so that the cleared icon is the sole difference; the changed
    // timestamp left in place would make the next check pass by itself.
    other = model;
    other.iconCodePoint.reset();
    EXPECT_NE(other, model);
}

} // namespace
