/*
 * Checks the NetBIOS node status query byte by byte, the letter encoding of names inside it, and
 * the parser for the answers. The parser cases run from a table, with answerWith building
 * well-formed packets as well as ones whose count or length does not match their entries.
 */
#include <gtest/gtest.h>

#include "domain/sources/discovery/netbios.h"

namespace kestro {
namespace {

TEST(NetbiosQuery, IsTheFiftyByteWildcardNodeStatusQuery) {
    const QByteArray query = netbiosNodeStatusQuery();
    // The size is 12 header bytes, 1 length byte, 32 name letters, 1 zero byte and 4 bytes of type
    // and class. It is asserted first because the indexing below relies on it.
    ASSERT_EQ(query.size(), 50);
    // Transaction 1, standard query, one question, no other records.
    EXPECT_EQ(query.left(12), QByteArray::fromHex("000100000001000000000000"));
    EXPECT_EQ(static_cast<unsigned char>(query[12]), 0x20);
    EXPECT_EQ(query.mid(13, 32), QByteArray("CK") + QByteArray(30, 'A'));
    EXPECT_EQ(query[45], '\0');
    EXPECT_EQ(query.mid(46), QByteArray::fromHex("00210001")); // NBSTAT, IN
}

TEST(NetbiosQuery, FirstLevelEncodingSplitsEveryByteIntoNibbleLetters) {
    EXPECT_EQ(netbiosFirstLevelEncode(QByteArray("*")), QByteArray("CK"));
    // Each nibble is added to 'A': 0x41 gives 4 and 1, hence E and B. The explicit length keeps
    // the zero byte from ending the array early.
    EXPECT_EQ(netbiosFirstLevelEncode(QByteArray("\xff\x00\x41", 3)), QByteArray("PPAAEB"));
    EXPECT_EQ(netbiosFirstLevelEncode(QByteArray(" ")), QByteArray("CA"));
}

// A node status answer: a 56-byte header, the name count, then 18-byte entries.
QByteArray answerWith(const std::vector<std::pair<QByteArray, unsigned char>>& entries,
                      int count = -1, int trailing = 6) {
    // The header stays all zeros, yet names are expected from such answers, so the cases rely on
    // offsets alone: the count at 56, the first entry at 57.
    QByteArray answer(56, '\0');
    answer.append(static_cast<char>(count < 0 ? int(entries.size()) : count));
    for (const auto& [name, suffix] : entries) {
        // The true argument also cuts longer names to 15 bytes, so every entry stays 18 bytes
        // long.
        QByteArray padded = name.leftJustified(15, ' ', true);
        answer.append(padded);
        answer.append(static_cast<char>(suffix));
        answer.append(QByteArray::fromHex("0400")); // flags
    }
    answer.append(QByteArray(trailing, '\0')); // statistics
    return answer;
}

TEST(NetbiosAnswer, ParsesTheNamesAsTheyAreRead) {
    struct Case {
        const char* what;
        QByteArray answer;
        std::optional<QString> name;
    };
    const std::vector<Case> cases = {
        {"the first entry's workstation name", answerWith({{"NAS", 0x00}}), QStringLiteral("NAS")},
        {"a messenger entry is passed over for the file server entry",
         answerWith({{"OTHER", 0x03}, {"FILESERVER", 0x20}}), QStringLiteral("FILESERVER")},
        {"padding blanks and control bytes are removed",
         answerWith({{QByteArray("  MY\x01PC\x7f", 8), 0x00}}), QStringLiteral("MYPC")},
        {"an all-blank name goes on to the next entry", answerWith({{"", 0x00}, {"SECOND", 0x00}}),
         QStringLiteral("SECOND")},
        {"no entry with a usable suffix", answerWith({{"GROUP", 0x1d}, {"X", 0x03}}), std::nullopt},
        {"a count larger than the entries present stops at the end",
         answerWith({{"X", 0x03}}, 5, 0), std::nullopt},
        {"an entry cut short is not read", answerWith({{"NAS", 0x00}}).left(57 + 17), std::nullopt},
        {"a count of zero", answerWith({{"NAS", 0x00}}, 0), std::nullopt},
        {"exactly 58 bytes", QByteArray(58, 'A'), std::nullopt},
        {"empty", QByteArray(), std::nullopt},
    };
    // EXPECT rather than ASSERT lets the remaining cases run after a failure, and the label tells
    // which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(parseNetbiosResponse(c.answer), c.name) << c.what;
}

} // namespace
} // namespace kestro
