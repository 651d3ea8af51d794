/*
 * Checks the value types behind the vault tables: records read from the database, and companions
 * whose slots can hold a value, hold null or be absent. Most tests need no database and compare
 * equality, hashes, JSON, column lists and string forms directly. The last one writes a key
 * through the DAO and reads it back to show what storage does to a timestamp.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "data/database/rows/app_meta_row.h"
#include "data/database/rows/credential_secret_row.h"
#include "data/database/rows/vault_key_row.h"
#include "vault_store_fixture.h"

namespace kestro::test {
namespace {

VaultKeyRow keyRecord() {
    // Each call builds its own byte arrays, so two records can be equal only by content. The
    // creation time of 1,999,000 microseconds appears as 1999 in JSON.
    return VaultKeyRow{"k1",
                       "portable",
                       "A256GCM",
                       "linux.file",
                       QByteArray::fromHex("0001ff"),
                       QByteArray("ct"),
                       "current",
                       Timestamp::fromMicros(1'999'000, true),
                       std::nullopt};
}

TEST(VaultKeyRecord, BytesCompareAndHashByContent) {
    const VaultKeyRow a = keyRecord();
    VaultKeyRow b = keyRecord();
    b.checkNonce = QByteArray::fromHex("0001ff"); // a distinct array with the same bytes
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.checkNonce[2] = '\xfe';
    EXPECT_NE(a, b);
    // b now differs from a in its last byte, while the third record equals a, so three entries
    // collapse to two.
    EXPECT_EQ(QSet<VaultKeyRow>({a, b, keyRecord()}).size(), 2);
}

TEST(VaultKeyRecord, JsonAndColumnForms) {
    VaultKeyRow k = keyRecord();
    // Bytes are written as lists of unsigned numbers, so ff gives 255 and not -1, and "ct" gives
    // 99 and 116. A missing retirement time is kept as an explicit null.
    EXPECT_EQ(k.toJson().dump(),
              R"({"kid":"k1","keyClass":"portable","alg":"A256GCM","protection":"linux.file",)"
              R"("checkNonce":[0,1,255],"checkCt":[99,116],"state":"current",)"
              R"("createdAt":1999,"retiredAt":null})");
    // Unlike the JSON form, the column list leaves out an empty retirement time: 8 columns here, 9
    // once it is set.
    EXPECT_EQ(k.toColumns().size(), 8u);
    // One microsecond before the epoch has to round down to -1 millisecond; cutting off toward
    // zero would give 0.
    k.retiredAt = Timestamp::fromMicros(-1, true);
    EXPECT_EQ(k.toJson()["retiredAt"], -1);
    EXPECT_EQ(k.toColumns().size(), 9u);
    EXPECT_EQ(k.toColumns().back().first, QStringLiteral("retired_at"));
}

TEST(VaultKeysChangeSet, CopyWithReplacesTheGivenSlotsOnly) {
    const auto base =
        VaultKeysCompanion::insert("k1", "portable", "A256GCM", "linux.file", "n", "c", "retiring",
                                   Timestamp::fromMicros(0), Timestamp::fromMicros(5'000'000));
    EXPECT_EQ(base.copyWith(), base);
    // A null slot is a given value that clears the retirement time, whereas an argument left out
    // keeps what base has.
    const auto current = base.copyWith(QStringLiteral("current"), Slot<Timestamp>::null());
    EXPECT_EQ(current.state.value(), QStringLiteral("current"));
    EXPECT_TRUE(current.retiredAt.isNull());
    EXPECT_EQ(current.kid, base.kid);
    // A given absent slot makes the copy's slot absent.
    const auto noRetired = base.copyWith(std::nullopt, Slot<Timestamp>::absent());
    EXPECT_FALSE(noRetired.retiredAt.isPresent());
    EXPECT_EQ(noRetired.state, base.state);
    EXPECT_TRUE(noRetired.toString().endsWith(", retiredAt: absent, rowid: absent)"));
}

TEST(VaultChangeSets, StringFormsFollowColumnOrder) {
    const auto secret = CredentialSecretsCompanion::insert("source", "s1", "password", 1, "k1", "n",
                                                           "c", Timestamp::fromMicros(0, true));
    const QString text = secret.toString();
    EXPECT_TRUE(text.startsWith("CredentialSecretsCompanion(scope: source, ownerId: s1, "
                                "field: password, v: 1, kid: k1, nonce: "))
        << text.toStdString();
    EXPECT_TRUE(text.endsWith(", rowid: absent)")) << text.toStdString();
    EXPECT_EQ(AppMetaCompanion::insert("a", "b").toString(),
              QStringLiteral("AppMetaCompanion(key: a, value: b, rowid: absent)"));
    EXPECT_EQ(AppMetaRow({"a", "b"}).toString(), QStringLiteral("AppMetaRow(key: a, value: b)"));
    EXPECT_EQ(AppMetaRow({"a", "b"}).toJson().dump(), R"({"key":"a","value":"b"})");
}

TEST(VaultChangeSets, EqualWhenTheyWriteTheSameColumns) {
    // 7.1 and 7.9 seconds are both stored as 7, so the two write the same row and must also hash
    // alike.
    auto a = CredentialSecretsCompanion::insert("source", "s1", "password", 1, "k1", "n", "c",
                                                Timestamp::fromMicros(7'100'000));
    auto b = CredentialSecretsCompanion::insert("source", "s1", "password", 1, "k1", "n", "c",
                                                Timestamp::fromMicros(7'900'000));
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.ct = QByteArray("d");
    EXPECT_NE(a, b);
}

using VaultRowReadTest = VaultStoreTest;

TEST_F(VaultRowReadTest, KeyRecordsReadBackWithWholeSeconds) {
    auto key = newKey("k1", "portable");
    // The extra 0.9 seconds is more than half, so rounding to the nearest second would give at(1)
    // and fail below.
    key.createdAt = Timestamp::fromMicros(ScriptedClock::kDefaultWallMicros + 900'000);
    runTask(vault.installCurrentKey(key, at(0)));
    const VaultKeyRow row = runTask(vault.allKeys()).at(0);
    EXPECT_EQ(row.createdAt, at(0)); // the 900 ms are gone, read back as local time
    EXPECT_FALSE(row.createdAt.isUtc);
    EXPECT_EQ(row.checkNonce, QByteArray(12, '\x01'));
    EXPECT_EQ(row.retiredAt, std::nullopt);
}

} // namespace
} // namespace kestro::test
