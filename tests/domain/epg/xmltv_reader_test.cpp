/*
 * Checks how guide XML, plain or gzipped, is turned into channel and programme reports, and how
 * reading ends when the input is bad. Each document is read into a list of text lines, one for
 * each reported channel or programme, with a final error line if reading failed. Reports made
 * before a failure stay in the list, so tests look at the last line for the error. Most tests
 * compare a whole read with reads in every split size, which exposes tokens, characters or gzip
 * data mishandled at a block boundary.
 */
#include <gtest/gtest.h>

#include "domain/epg/xmltv/xmltv_reader.h"
#include "support/qstring_printing.h"
#include "xmltv_documents.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;

// Reads the document whole and in every split size; all must agree.
QStringList readAllWays(const QByteArray& document, XmltvReaderLimits limits = {}) {
    const QStringList whole = readIn(document, 0, limits);
    for (const qsizetype block : kSplitSizes)
        EXPECT_EQ(readIn(document, block, limits), whole) << "in blocks of " << block;
    return whole;
}


// An offset counts only as a sign and four digits: 20:30 +0800 becomes 12:30 UTC, and
// 20:30:15-0130 becomes 22:00:15. With +08:00, Z or nothing, the digits are taken as UTC. Seconds
// may be absent, but hours and minutes may not, and an impossible date such as 31 February gives
// no value instead of rolling over into March.
TEST(XmltvTimestampTest, ReadsTheZoneOnlyAsASignAndFourDigits) {
    struct Case {
        QString text;
        std::optional<QString> utcTime;
    };
    const Case cases[] = {
        {u"20240501203000 +0800"_s, u"2024-05-01T12:30:00.000000Z"_s},
        {u"202405012030"_s, u"2024-05-01T20:30:00.000000Z"_s},
        {u"20240501203000 +08:00"_s, u"2024-05-01T20:30:00.000000Z"_s},
        {u"20240501203000Z"_s, u"2024-05-01T20:30:00.000000Z"_s},
        {u"  20240501203015-0130 trailing"_s, u"2024-05-01T22:00:15.000000Z"_s},
        {u"20240501"_s, std::nullopt},
        {u"2024050120xx"_s, std::nullopt},
        {u"20240231120000"_s, std::nullopt},
        {u""_s, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<Timestamp> read = XmltvReader::parseTimestamp(QStringView(c.text));
        EXPECT_EQ(read.has_value(), c.utcTime.has_value()) << c.text.toStdString();
        // A mismatch in presence has already been reported above; this guard keeps the comparison
        // from dereferencing an empty optional.
        if (read && c.utcTime) {
            EXPECT_EQ(read->toIso8601(), *c.utcTime) << c.text.toStdString();
        }
    }
}

// The empty first title is passed over and the third ignored once the second has text, whose
// pieces around the CDATA section join into one string. The other two programmes are not reported:
// one has no length, and the last has an empty title, with "after" standing outside it and so not
// counting as one.
TEST(XmltvReaderTest, TakesTheFirstNonEmptyTitleJoinedAcrossCdata) {
    const QByteArray document = guide(
        channel("a", {"  A one  "}) +
        "<programme channel=\"a\" start=\"20240501120000 +0000\" stop=\"20240501123000 +0000\">"
        "<title></title><title>News <![CDATA[&]]> Weather</title><title>Later</title>"
        "</programme>\n"
        "<programme channel=\"a\" start=\"20240501123000 +0000\" stop=\"20240501123000 +0000\">"
        "<title>Same start and stop</title></programme>\n"
        "<programme channel=\"a\" start=\"20240501130000\" stop=\"20240501140000\"><title/>"
        "after</programme>\n");
    EXPECT_EQ(readAllWays(document),
              (QStringList{u"channel a [A one]"_s,
                           u"programme a 2024-05-01T12:00:00.000000Z 2024-05-01T12:30:00.000000Z "
                           u"News & Weather"_s}));
}

// Names are case-sensitive and include any prefix, so x:channel and Channel are passed over. A
// channel without an id is dropped, while one without a display name is still reported, with an
// empty name list.
TEST(XmltvReaderTest, ReportsChannelsByTheirExactNamesOnly) {
    const QByteArray document = guide("<channel id=\"a\"/>\n<channel><display-name>No id"
                                      "</display-name></channel>\n<x:channel id=\"b\"/>\n"
                                      "<Channel id=\"c\"/>\n");
    EXPECT_EQ(readAllWays(document), QStringList{u"channel a []"_s});
}

// The closing tv tag is left out on purpose. The channel and programme are complete by then and
// are reported, and the missing end shows up only as the third line.
TEST(XmltvReaderTest, ReportsWhatCameBeforeACutAndThenFails) {
    const QByteArray document =
        "<tv>" + channel("a", {"A"}) + programme("a", "20240501120000", "20240501130000", "One");
    const QStringList lines = readAllWays(document);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1], u"programme a 2024-05-01T12:00:00.000000Z 2024-05-01T13:00:00.000000Z One"_s);
    EXPECT_TRUE(lines[2].startsWith(u"format error: XMLTV document ended with elements open"_s))
        << lines[2].toStdString();
}

// After two layers come off, a third leaves gzip bytes for the XML parser, hence a format error
// with nothing reported before it. Splitting the document into two concatenated gzip members must
// read the same as one, even though the cut falls in the middle of the XML.
TEST(XmltvReaderTest, UnwrapsTwoGzipLayersAndMembersButNotAThird) {
    const QByteArray document =
        guide(channel("a", {"A"}) + programme("a", "20240501120000", "20240501130000", "One"));
    const QStringList plain = readAllWays(document);
    ASSERT_EQ(plain.size(), 2);
    // A .gz file that is also sent gzip-encoded.
    EXPECT_EQ(readAllWays(gzipped(gzipped(document))), plain);
    const qsizetype half = document.size() / 2;
    EXPECT_EQ(readAllWays(gzipped(document.left(half)) + gzipped(document.mid(half))), plain);
    const QStringList thrice = readAllWays(gzipped(gzipped(gzipped(document))));
    ASSERT_EQ(thrice.size(), 1);
    EXPECT_TRUE(thrice[0].startsWith(u"format error:"_s)) << thrice[0].toStdString();
    QByteArray damaged = gzipped(document);
    // A gzip header takes at least ten bytes, so starting at offset 12 leaves its opening bytes
    // intact: the input is still recognised as gzip and fails while inflating. That error carries
    // the "error:" prefix, unlike the "format error:" of bad XML.
    damaged.replace(12, 24, QByteArray(24, '\xFF'));
    const QStringList corrupt = readAllWays(damaged);
    ASSERT_FALSE(corrupt.isEmpty());
    EXPECT_TRUE(corrupt.last().startsWith(u"error: corrupt gzip data"_s))
        << corrupt.last().toStdString();
}

// Bad bytes become U+FFFD and reading goes on. \xFF and \xFE give one replacement each, while the
// cut-short \xE4\xB8 gives a single one for both bytes. The GB2312 case holds UTF-8 bytes, so the
// expected name shows that the declared encoding is overridden. An undeclared entity after a
// DOCTYPE stays as written, since the external DTD might have declared it.
TEST(XmltvReaderTest, DecodesEntitiesAndReplacesWhatXmlForbids) {
    struct Case {
        const char* what;
        QByteArray document;
        QString line;
    };
    const QByteArray doctype = "<!DOCTYPE tv SYSTEM \"xmltv.dtd\">\n";
    const Case cases[] = {
        {"an undeclared entity after a DOCTYPE", doctype + "<tv>" + channel("a", {"A&nbsp;B"}) + "</tv>",
         u"channel a [A&nbsp;B]"_s},
        {"a character reference", guide(channel("a", {"&#x4E2D;&amp;&lt;"})), u"channel a [中&<]"_s},
        {"an entity in an attribute", guide(channel("a&amp;b", {"A"})), u"channel a&b [A]"_s},
        {"a comment in a name", guide(channel("a", {"CC<!-- x -->TV"})), u"channel a [CCTV]"_s},
        {"a declared legacy encoding",
         "<?xml version=\"1.0\" encoding=\"GB2312\"?><tv>" + channel("a", {"中文"}) + "</tv>",
         u"channel a [中文]"_s},
        {"a broken sequence", guide(channel("a", {"A\xFF\xFE" "B"})), u"channel a [A\uFFFD\uFFFDB]"_s},
        {"a forbidden control", guide(channel("a", {"A\x0B" "B"})), u"channel a [A\uFFFDB]"_s},
        {"U+FFFF", guide(channel("a", {"A\xEF\xBF\xBF" "B"})), u"channel a [A\uFFFDB]"_s},
        {"a sequence cut short", guide(channel("a", {"A\xE4\xB8" "B"})), u"channel a [A\uFFFDB]"_s},
    };
    for (const Case& c : cases)
        EXPECT_EQ(readAllWays(c.document), QStringList{c.line}) << c.what;
}

// Each level names the one below it ten times, so l9 would expand to a billion copies of "ha" from
// a document of under a kilobyte. The parser has to refuse this by its amplification check, not by
// running out of memory.
TEST(XmltvReaderTest, EndsOnMalformedXmlWithWhereItStopped) {
    QByteArray laughs = "<?xml version=\"1.0\"?>\n<!DOCTYPE tv [\n<!ENTITY l0 \"ha\">\n";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + QByteArray::number(i) + " \"" +
                  QByteArray("&l" + QByteArray::number(i - 1) + ";").repeated(10) + "\">\n";
    laughs += "]>\n<tv><channel id=\"a\"><display-name>&l9;</display-name></channel></tv>\n";
    struct Case {
        const char* what;
        QByteArray document;
        QString reason;
    };
    const Case cases[] = {
        {"a mismatched tag", guide(channel("a") + "<programme channel=\"a\"><title>x</desc></programme>"),
         u"mismatched tag"_s},
        {"a bare ampersand", guide(channel("a", {"A & B"})), u"not well-formed (invalid token)"_s},
        {"an undeclared entity without a DOCTYPE", guide(channel("a", {"A&nbsp;"})),
         u"undefined entity"_s},
        {"a duplicate attribute", guide("<channel id=\"a\" id=\"b\"/>"), u"duplicate attribute"_s},
        {"billion laughs", laughs, u"amplification"_s},
        {"an attribute over the token bound",
         guide("<channel id=\"" + QByteArray(2048, 'x') + "\"/>"),
         u"more than 1024 bytes without a \">\""_s},
    };
    // Expat rescans an unfinished token with each block: a low bound keeps byte-sized blocks quick.
    XmltvReaderLimits limits;
    limits.maxTokenBytes = 1024;
    for (const Case& c : cases) {
        const QStringList lines = readAllWays(c.document, limits);
        // Only the last line is checked, since a channel may have been reported before the fault.
        ASSERT_FALSE(lines.isEmpty()) << c.what;
        EXPECT_TRUE(lines.last().startsWith(u"format error: "_s)) << c.what << ": " << lines.last().toStdString();
        EXPECT_TRUE(lines.last().contains(c.reason)) << c.what << ": " << lines.last().toStdString();
        // A position of 0:0 would mean that the place of the failure was lost.
        EXPECT_FALSE(lines.last().endsWith(u" at 0:0"_s)) << c.what;
    }
}

// Uses the default bound of 1,048,576 bytes with an attribute twice that long. Only the whole read
// and the reader's own block size are compared, as rescanning a token this large in tiny blocks
// would be slow. The channel ahead of it is still reported.
TEST(XmltvReaderTest, BoundsATokenAtOneMebibyte) {
    const QByteArray document =
        guide(channel("a") + "<channel id=\"" + QByteArray(2 * 1024 * 1024, 'x') + "\"/>");
    const QStringList whole = readIn(document, 0);
    EXPECT_EQ(readIn(document, XmltvReader::kBlockBytes), whole);
    ASSERT_EQ(whole.size(), 2);
    EXPECT_TRUE(whole[1].startsWith(u"format error: more than 1048576 bytes without a \">\" at 4:1"_s))
        << whole[1].toStdString();
}

// The repeated letter compresses to very little, so the limit has to count inflated bytes, not the
// bytes fed in. It is reached inside the 8192-byte name, before the channel closes, so the error
// is the only line.
TEST(XmltvReaderTest, StopsAGuideThatInflatesPastItsLimit) {
    XmltvReaderLimits limits;
    limits.maxInflatedBytes = 4096;
    const QByteArray document = guide(channel("a", {QByteArray(8192, 'x')}));
    const QStringList lines = readAllWays(gzipped(document), limits);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0], u"error: the guide inflates to more than 4096 bytes, the limit"_s);
}

} // namespace
} // namespace kestro::test
