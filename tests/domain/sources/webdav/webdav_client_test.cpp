/*
 * Checks how a WebDAV client turns its configuration into server paths, URLs and request headers,
 * how it reads PROPFIND answers into entries, and how HTTP dates are read. Small builders assemble
 * listing bodies, and tables of cases bend those bodies into edge cases, so the byte offsets in
 * the cases depend on the exact text the builders emit. One group of tests goes through the
 * client's static parse functions. Another feeds the same bytes to a PropfindReader in chunks,
 * ends with finish, and compares the outcome across readers, cuts and part sizes.
 */
#include <QThread>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "domain/sources/webdav/http_date.h"
#include "domain/sources/webdav/propfind_reader.h"
#include "domain/sources/webdav/webdav_client.h"
#include "support/run_task.h"

using namespace kestro;
using namespace kestro::test;
using namespace Qt::StringLiterals;

namespace {

// A body of this many characters is read in several slices.
constexpr qsizetype kLargeBody = 262'144;

// The fields not set here keep the defaults of WebdavConfig, so a test that depends on another
// field, such as the authentication type, has to set it itself. The default base path is the root,
// which adds nothing to a resolved path.
WebdavConfig configOf(QString serverUrl, QString basePath = QStringLiteral("/")) {
    WebdavConfig config;
    config.serverUrl = std::move(serverUrl);
    config.basePath = std::move(basePath);
    return config;
}

// The lengths of this wrapper are relied on below: the XML declaration is 38 bytes and the closing
// tag 16. So mid(38) strips the declaration, insert(38, ...) places text between it and the
// document element, and chopped(16) removes just the closing tag. A change to this text must be
// followed in those offsets.
QByteArray multistatus(const QByteArray& responses) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><D:multistatus xmlns:D=\"DAV:\">" +
           responses + "</D:multistatus>";
}

// Both arguments go in as they are, with no escaping, which lets a case place a bare ampersand,
// raw bytes or markup in the href or the size. The start tag of the response is 12 bytes, so
// mid(12) on the result drops it and leaves room for a start tag with attributes.
QByteArray fileResponse(const QByteArray& href, const QByteArray& length = "1") {
    return "<D:response><D:href>" + href +
           "</D:href><D:propstat><D:prop><D:resourcetype/><D:getcontentlength>" + length +
           "</D:getcontentlength></D:prop></D:propstat></D:response>";
}

TEST(WebDavClientPaths, ResolveAndBuildUrls) {
    struct Case {
        QString basePath;
        QString path;
        QString serverPath;
    };
    // The base path gains a missing leading slash and loses a trailing one, while a trailing slash
    // on the path itself is kept: "/dav" with "/a/b/" gives "/dav/a/b/". The root of a base path
    // resolves to the base without a slash at its end, so "dav" with "/" gives "/dav". An empty
    // path counts as the root.
    const std::vector<Case> cases{
        {"", "/", "/"},
        {"/", "/", "/"},
        {"/", "", "/"},
        {"dav", "/", "/dav"},
        {"/dav/", "Movies", "/dav/Movies"},
        {"/dav", "/a/b/", "/dav/a/b/"},
        {"/", "Movies", "/Movies"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.basePath + " + " + c.path).toStdString());
        // A client is built for each row because the base path is part of its configuration, not
        // an argument of resolvePath.
        const WebDavClient client(configOf("http://h:1/", c.basePath));
        EXPECT_EQ(client.resolvePath(c.path), c.serverPath);
    }
    // This server URL has a path of its own and a trailing slash. Joining must keep "root" and
    // leave one slash between it and the server path, as the exact strings below require.
    const WebDavClient client(configOf("https://host/root/"));
    // The argument is a decoded server path, so the characters with a meaning in URLs have to be
    // escaped. Left raw, the "#" would start a fragment and cut the file name short for whoever
    // requests the URL.
    EXPECT_EQ(client.buildFullUrl("/dav/My Film #1.mkv"),
              "https://host/root/dav/My%20Film%20%231.mkv");
    // The ampersand is escaped too, and characters outside ASCII become the escapes of their UTF-8
    // bytes, three for each of these two characters. The slashes stay as separators, the one at
    // the end included.
    EXPECT_EQ(client.buildFullUrl("/A&B/電影/"), "https://host/root/A%26B/%E9%9B%BB%E5%BD%B1/");
    // Apostrophes, parentheses and exclamation marks stay as they are; in this name the space
    // alone is escaped.
    EXPECT_EQ(client.buildFullUrl("/it's (1)!.mkv"), "https://host/root/it's%20(1)!.mkv");
    EXPECT_EQ(client.buildFullUrl("/"), "https://host/root/");
}

TEST(WebDavClientPaths, AuthHeadersFollowTheAuthType) {
    // User, password and token are optional, so a row can tell a value that is absent from one
    // that is empty. Both occur in the rows that expect no header.
    struct Case {
        const char* what;
        WebDavAuthType type;
        std::optional<QString> user;
        std::optional<QString> password;
        std::optional<QString> token;
        TextMap custom;
        TextMap expected;
    };
    const QString aliceBasic = "Basic " + QString::fromLatin1(QByteArray("alice:pw").toBase64());
    // A header is left out when there is nothing to send: an empty user with no password, or an
    // empty token. A password alone is enough for Basic and encodes as ":pw". Bearer uses the
    // token and ignores the user and password that are also set, and with no authentication the
    // custom headers still go out. A custom Authorization replaces the computed one, so a single
    // entry of that name remains.
    const std::vector<Case> cases{
        {"basic", WebDavAuthType::basic, "alice", "pw", {}, {}, {{"Authorization", aliceBasic}}},
        {"digest answers with Basic for playback",
         WebDavAuthType::digest,
         "alice",
         "pw",
         {},
         {},
         {{"Authorization", aliceBasic}}},
        {"basic without credentials", WebDavAuthType::basic, "", std::nullopt, {}, {}, {}},
        {"password only",
         WebDavAuthType::basic,
         std::nullopt,
         "pw",
         {},
         {},
         {{"Authorization", "Basic " + QString::fromLatin1(QByteArray(":pw").toBase64())}}},
        {"bearer",
         WebDavAuthType::bearer,
         "alice",
         "pw",
         "tok",
         {},
         {{"Authorization", "Bearer tok"}}},
        {"bearer without token", WebDavAuthType::bearer, {}, {}, "", {}, {}},
        {"none", WebDavAuthType::none, "alice", "pw", "tok", {{"X-A", "1"}}, {{"X-A", "1"}}},
        {"custom Authorization wins",
         WebDavAuthType::basic,
         "alice",
         "pw",
         {},
         {{"X-A", "1"}, {"Authorization", "Custom z"}},
         {{"Authorization", "Custom z"}, {"X-A", "1"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WebdavConfig config = configOf("http://h");
        config.authType = c.type;
        config.username = c.user;
        config.password = c.password;
        config.bearerToken = c.token;
        config.customHeaders = c.custom;
        const TextMap headers = WebDavClient(config).authHeaders();
        // Entries are compared as a whole, so a superfluous header fails the test as surely as a
        // missing or wrong one.
        EXPECT_EQ(headers.entries(), c.expected.entries());
    }
}

TEST(WebDavPropfindParse, ReadsEntriesAsXml) {
    // Five responses give four entries, because the last has no href to identify it. The others
    // show that odd fields cost the field and not the entry: the ISO date is not an HTTP date and
    // the size "lots" is not a number, so both stay unset. The collection element with an
    // undeclared prefix still marks its entry as a folder.
    const QByteArray body = multistatus(
        // the folder itself, with a collection element carrying a namespace declaration
        "<D:response><D:href>/dav/</D:href><D:propstat><D:prop><D:resourcetype>"
        "<D:collection xmlns:D=\"DAV:\"/></D:resourcetype></D:prop></D:propstat></D:response>"
        // an entity in the name, an RFC 1123 date
        "<D:response><D:href>/dav/A&amp;B.mkv</D:href><D:propstat><D:prop><D:resourcetype/>"
        "<D:getcontentlength> 1234 </D:getcontentlength>"
        "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT</D:getlastmodified>"
        "</D:prop></D:propstat></D:response>"
        // CDATA, an absolute URL and percent-escapes
        "<D:response><D:href><![CDATA[https://host:8443/dav/My%20Films/]]></D:href>"
        "<D:propstat><D:prop><D:resourcetype><D:collection/></D:resourcetype>"
        "<D:getlastmodified>2024-01-01T00:00:00Z</D:getlastmodified></D:prop></D:propstat>"
        "</D:response>"
        // an undeclared prefix on the collection, a length that is no number
        "<D:response><D:href>/dav/%E9%9B%BB%E5%BD%B1/</D:href><D:propstat><D:prop>"
        "<D:resourcetype><lp1:collection/></D:resourcetype>"
        "<D:getcontentlength>lots</D:getcontentlength></D:prop></D:propstat></D:response>"
        // no href: skipped
        "<D:response><D:propstat><D:prop><D:resourcetype/></D:prop></D:propstat></D:response>");
    const std::vector<WebDavEntry> entries = WebDavClient::parsePropfindBytes(body);
    // An assertion that ends the test, since the lines below index the first four entries and
    // would read past the end of a shorter vector.
    ASSERT_EQ(entries.size(), 4u);
    // The name is the last segment of the href without its trailing slash, so "/dav/" is named
    // "dav". The two empty fields are the size and the date, neither of which this response
    // carries.
    EXPECT_EQ(entries[0], (WebDavEntry{"/dav/", "dav", true, {}, {}}));
    EXPECT_EQ(entries[1].href, "/dav/A&B.mkv");
    EXPECT_EQ(entries[1].name, "A&B.mkv");
    EXPECT_FALSE(entries[1].isCollection);
    EXPECT_EQ(entries[1].contentLength, 1234);
    ASSERT_TRUE(entries[1].lastModified.has_value());
    EXPECT_EQ(entries[1].lastModified->toIso8601(), "1994-11-06T08:49:37.000000Z");
    // The scheme, host and port of an absolute href are dropped and its escapes decoded, so
    // entries hold the same kind of server path whichever form the answer uses.
    EXPECT_EQ(entries[2], (WebDavEntry{"/dav/My Films/", "My Films", true, {}, {}}));
    EXPECT_EQ(entries[3], (WebDavEntry{"/dav/電影/", "電影", true, {}, {}}));
}

TEST(WebDavPropfindParse, AnyPrefixOrTheDefaultNamespace) {
    // The three bodies differ just in how they bind the DAV: namespace: as the default, with a
    // lower-case prefix, and with a generated-looking one. A reader that matched the literal text
    // "D:" would fail on each of them.
    const std::vector<QByteArray> bodies{
        "<multistatus xmlns=\"DAV:\"><response><href>/a.mkv</href><propstat><prop>"
        "<getcontentlength>5</getcontentlength></prop></propstat></response></multistatus>",
        "<d:multistatus xmlns:d=\"DAV:\"><d:response><d:href>/a.mkv</d:href><d:propstat>"
        "<d:prop><d:getcontentlength>5</d:getcontentlength></d:prop></d:propstat></d:response>"
        "</d:multistatus>",
        "<ns0:multistatus xmlns:ns0=\"DAV:\"><ns0:response><ns0:href>/a.mkv</ns0:href>"
        "<ns0:propstat><ns0:prop><ns0:getcontentlength>5</ns0:getcontentlength></ns0:prop>"
        "</ns0:propstat></ns0:response></ns0:multistatus>",
    };
    for (const QByteArray& body : bodies) {
        SCOPED_TRACE(body.toStdString());
        EXPECT_EQ(WebDavClient::parsePropfindBytes(body),
                  (std::vector<WebDavEntry>{{"/a.mkv", "a.mkv", false, 5, {}}}));
    }
}

TEST(WebDavPropfindParse, MalformedBodiesKeepTheEntriesBeforeTheError) {
    // Two complete responses for the cases to build on. An entry counts once its response has
    // closed, so damage after this point must leave both in the result.
    const QByteArray two = fileResponse("/a.mkv") + fileResponse("/b.mkv");
    struct Case {
        const char* what;
        QByteArray body;
        std::size_t entries;
    };
    // The cut of 60 bytes takes the closing multistatus (16), the three closing tags before it
    // (35) and 9 bytes of the closing size tag. The third response is therefore open when the body
    // ends, and two entries remain. In the mismatched case the faulty response is the second, so
    // one remains.
    const std::vector<Case> cases{
        {"ends inside the third response",
         multistatus(two).chopped(16) + fileResponse("/c.mkv").left(50), 2},
        {"cut in the middle", multistatus(two + fileResponse("/c.mkv")).chopped(60), 2},
        {"a bare ampersand", multistatus(two + fileResponse("/c&d.mkv")), 2},
        {"mismatched tags", multistatus(fileResponse("/a.mkv") + "<D:response><D:href>/x</D:ref>"),
         1},
        {"not XML at all", "<html>Server error", 0},
        {"empty", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared outside the macro, because the assignment happens inside the statement that
        // EXPECT_NO_THROW checks and the size is needed after it.
        std::vector<WebDavEntry> entries;
        EXPECT_NO_THROW(entries = WebDavClient::parsePropfindBytes(c.body));
        EXPECT_EQ(entries.size(), c.entries);
    }
}

TEST(WebDavPropfindParse, AnUndecodableHrefThrows) {
    // Four ways for an href to fail: an escape with digits that are not hexadecimal, an escape cut
    // short, an escape whose byte is not valid UTF-8, and a host with an unclosed bracket. Unlike
    // malformed XML, such an href discards the entries already read: the valid response in front
    // of it does not prevent the throw.
    for (const QByteArray href : {"/bad%zz.mkv", "/bad%4", "/latin1%E9.mkv", "http://[oops/x"}) {
        SCOPED_TRACE(href.toStdString());
        const QByteArray body = multistatus(fileResponse("/ok.mkv") + fileResponse(href));
        EXPECT_THROW(WebDavClient::parsePropfindBytes(body), WebDavHrefError);
        // The same error has to come out of the task that parses text, and not just out of the
        // direct call on bytes.
        EXPECT_THROW(runTask(WebDavClient::parsePropfindBody(QString::fromUtf8(body))),
                     WebDavHrefError);
    }
}

// Entities that expand a thousandfold: past what the XML reader allows.
const QByteArray kEntityBomb = "<!DOCTYPE m [<!ENTITY a \"aaaaaaaaaa\">"
                               "<!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;\">"
                               "<!ENTITY c \"&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;\">"
                               "<!ENTITY d \"&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;\">]>";

// The number in each name keeps the names distinct: a count of 2 gives a0 and a1. Repeated names
// would be malformed XML and would end the reading for that reason, before the limit on attributes
// was tested.
QByteArray attributes(int count, const QByteArray& value = "") {
    QByteArray text;
    for (int i = 0; i < count; ++i)
        text += " a" + QByteArray::number(i) + "=\"" + value + "\"";
    return text;
}

// A listing whose second response holds elements down to `levels` levels of the document.
QByteArray nestedTo(int levels) {
    // The document element is level 1 and the response level 2, so 65 levels need 63 nested
    // elements, the innermost being at level 65. The href sits at level 3, so the figure holds
    // from 3 levels up.
    const int inner = levels - 2; // below the multistatus and the response
    return multistatus(fileResponse("/a.mkv") + "<D:response><D:href>/b.mkv</D:href>" +
                       QByteArray("<D:prop>").repeated(inner) +
                       QByteArray("</D:prop>").repeated(inner) + "</D:response>");
}

TEST(WebDavPropfindParse, HostileBodiesStopAtTheirLimitsAndSayWhy) {
    const QByteArray first = fileResponse("/a.mkv");
    const QByteArray second = fileResponse("/b.mkv");
    struct Case {
        const char* what;
        QByteArray body;
        std::size_t entries;
        // No value means the listing must be reported as complete. Comparing just a part of the
        // message leaves room for details around it.
        std::optional<QString> error; // a part of the error, or none for a whole body
    };
    // The limits are tested on both sides: 256 attributes and 64 levels are read in full, while 65
    // levels stop the reading with the first entry kept. The equals signs show that attributes are
    // not counted by that character alone, as one value here holds 300 of them. In the entity case
    // each entity is ten times the one before, 10, 100, 1,000 and 10,000 characters, so the five
    // references would expand to 50,000. The document type is inserted at byte 38, before the
    // document element, where XML requires it.
    const std::vector<Case> cases{
        {"whole", multistatus(first + second), 2, std::nullopt},
        {"24,000 attributes on one response",
         multistatus(first + "<D:response" + attributes(24'000) + ">" + second.mid(12)), 1,
         "more than 256 attributes"},
        {"256 attributes are still read",
         multistatus(first + "<D:response" + attributes(256) + ">" + second.mid(12)), 2,
         std::nullopt},
        {"equals signs in values, comments and CDATA are no attributes",
         multistatus(first + "<!--" + QByteArray(300, '=') + "--><D:response" +
                     attributes(2, QByteArray(300, '=')) + "><D:href><![CDATA[/b.mkv" +
                     QByteArray(300, '=') + "]]></D:href></D:response>"),
         2, std::nullopt},
        {"cut before the closing multistatus", multistatus(first + second).chopped(16), 2,
         "ended before its closing multistatus"},
        {"cut inside the second response", multistatus(first + second).chopped(40), 1,
         "ended before its closing multistatus"},
        {"empty", "", 0, "ended before its closing multistatus"},
        {"a bare ampersand", multistatus(first + fileResponse("/c&d.mkv")), 1, "Expected ';'"},
        {"well-formed but no multistatus", "<html><body>Login</body></html>", 0, "no multistatus"},
        {"entities past the expansion limit",
         multistatus(first + "<D:response><D:href>/&d;&d;&d;&d;&d;</D:href></D:response>")
             .insert(38, kEntityBomb),
         1, "expansion limit"},
        {"64 levels of elements are still read", nestedTo(64), 2, std::nullopt},
        {"65 levels of elements", nestedTo(65), 1, "elements nested deeper than 64 levels"},
        {"elements that never close", multistatus(first + QByteArray("<D:x>").repeated(100'000)), 1,
         "elements nested deeper than 64 levels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // This entry point returns the reason for stopping beside the entries. A body that was cut
        // can hold as many entries as a whole one, as the case without its closing tag does, and
        // then the error is the only sign of the difference.
        const WebDavListing listing = WebDavClient::parsePropfindListing(c.body);
        EXPECT_EQ(listing.entries.size(), c.entries);
        EXPECT_EQ(listing.incompleteError.has_value(), c.error.has_value());
        // The expectations above do not end the test when they fail, so both values are checked
        // before either is dereferenced.
        if (listing.incompleteError && c.error) {
            EXPECT_TRUE(listing.incompleteError->contains(*c.error))
                << listing.incompleteError->toStdString();
        }
    }
}

TEST(WebDavPropfindParse, UtfSixteenBodiesAreGuardedByCodeUnit) {
    // Encodes text as UTF-16 by hand so that byte order and byte-order mark can be chosen
    // separately. For "<", U+003C, the little-endian bytes are 3C 00 and the big-endian ones 00
    // 3C.
    const auto utf16 = [](const QByteArray& utf8, bool bigEndian, bool bom) {
        const QString text = QString::fromUtf8(utf8);
        QByteArray bytes;
        if (bom)
            bytes += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
        // Iterating over a QString gives UTF-16 code units, so a character outside the basic plane
        // would come as its two surrogates, which is what the encoding asks for.
        for (const QChar c : text) {
            const char high = char(c.unicode() >> 8);
            const char low = char(c.unicode() & 0xFF);
            // The length of one is passed explicitly because the high byte of an ASCII character
            // is zero. Built from a plain C string, the array would end at that byte and lose it.
            bytes += bigEndian ? QByteArray{&high, 1} + QByteArray{&low, 1}
                               : QByteArray{&low, 1} + QByteArray{&high, 1};
        }
        return bytes;
    };
    // 300 attributes, above the limit of 256 that the listings are held to.
    QByteArray many;
    for (int i = 0; i < 300; ++i)
        many += " a" + QByteArray::number(i) + "=\"\"";
    const QByteArray declared = "<?xml version=\"1.0\" encoding=\"UTF-16\"?>";
    // mid(38) removes the declaration that multistatus wrote, so the one naming UTF-16 takes its
    // place. Two declarations in one body would be malformed.
    const QByteArray plain = declared + multistatus(fileResponse("/電影.mkv")).mid(38);
    const QByteArray crowded = declared + multistatus(fileResponse("/a.mkv") + "<D:response" +
                                                      many + ">" + fileResponse("/b.mkv").mid(12))
                                              .mid(38);
    // The reader itself finds big-endian text only by its byte-order mark.
    for (const auto& [bigEndian, bom] : {std::pair{false, false}, {false, true}, {true, true}}) {
        {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (bom ? " with" : " without") +
                         " a byte-order mark");
            const WebDavListing read =
                WebDavClient::parsePropfindListing(utf16(plain, bigEndian, bom));
            EXPECT_EQ(read.entries,
                      (std::vector<WebDavEntry>{{"/電影.mkv", "電影.mkv", false, 1, {}}}));
            EXPECT_FALSE(read.incompleteError.has_value());
            // The first response is complete before the crowded start tag, so one entry is kept
            // and an error is set. The limit has to hold in this encoding as it does in UTF-8.
            const WebDavListing refused =
                WebDavClient::parsePropfindListing(utf16(crowded, bigEndian, bom));
            EXPECT_EQ(refused.entries.size(), 1u);
            EXPECT_TRUE(refused.incompleteError.has_value());
        }
    }
}

TEST(WebDavPropfindParse, SizesAndHrefsOutsideTheirBounds) {
    // A negative size is dropped, while zero is a real size and must stay distinguishable from a
    // missing one.
    const QByteArray negative = multistatus(fileResponse("/a.mkv", " -123 "));
    EXPECT_EQ(WebDavClient::parsePropfindBytes(negative).front().contentLength, std::nullopt);
    const QByteArray zero = multistatus(fileResponse("/a.mkv", "0"));
    EXPECT_EQ(WebDavClient::parsePropfindBytes(zero).front().contentLength, 0);

    // With the leading slash this href is exactly kMaxHrefLength bytes long, the longest that is
    // accepted. The next one has exactly kMaxHrefSegments segments of one letter each.
    const QByteArray longest = "/" + QByteArray(WebDavClient::kMaxHrefLength - 1, 'a');
    EXPECT_EQ(WebDavClient::parsePropfindBytes(multistatus(fileResponse(longest))).size(), 1u);
    const QByteArray deepest = QByteArray("/a").repeated(WebDavClient::kMaxHrefSegments);
    EXPECT_EQ(WebDavClient::parsePropfindBytes(multistatus(fileResponse(deepest))).size(), 1u);
    // The first and last hrefs are one byte and one segment past what was just accepted. The
    // middle one is four times the allowed length and made of percent signs, so it is invalid as
    // an escape as well; either way the result must be an href error.
    for (const QByteArray& href :
         {QByteArray("/" + QByteArray(WebDavClient::kMaxHrefLength, 'a')),
          QByteArray("/" + QByteArray(WebDavClient::kMaxHrefLength * 4, '%')),
          QByteArray("/a").repeated(WebDavClient::kMaxHrefSegments + 1)}) {
        SCOPED_TRACE(href.size());
        EXPECT_THROW(WebDavClient::parsePropfindBytes(multistatus(fileResponse(href))),
                     WebDavHrefError);
    }
}

TEST(WebDavPropfindParse, LargeBodiesGiveTheSameEntriesOffTheCallingThread) {
    QByteArray responses;
    int count = 0;
    // Responses are added until the text reaches the size at which a body is read in slices. Each
    // has its own number in both name and size, so a lost, repeated or reordered entry shows in
    // the comparison.
    while (responses.size() < kLargeBody) {
        responses += fileResponse("/dav/file%20" + QByteArray::number(count) + ".mkv",
                                  QByteArray::number(count));
        ++count;
    }
    const QByteArray body = multistatus(responses);
    // Confirms the length in characters, not bytes, since the text version of the parser receives
    // a QString. The body is plain ASCII, so the two are equal here.
    ASSERT_GE(QString::fromUtf8(body).size(), kLargeBody);
    // The direct result serves as the reference. Its count and last name are checked first, so
    // that two equally wrong results cannot pass as equal.
    const std::vector<WebDavEntry> direct = WebDavClient::parsePropfindBytes(body);
    ASSERT_EQ(direct.size(), std::size_t(count));
    EXPECT_EQ(direct.back().name, "file " + QString::number(count - 1) + ".mkv");
    // Slice borders fall at places unrelated to the markup, so this also checks that responses
    // split between slices come out whole.
    EXPECT_EQ(runTask(WebDavClient::parsePropfindBody(QString::fromUtf8(body))), direct);
}

// A listing as a reader gave it, or the href error it threw.
struct Outcome {
    WebDavListing listing;
    std::optional<std::string> thrown;
    bool operator==(const Outcome&) const = default;
};

// GoogleTest finds this function through the namespace of its argument and uses it when a
// comparison fails. Without it, a failing outcome would be printed as raw bytes.
void PrintTo(const Outcome& outcome, std::ostream* out) {
    *out << outcome.listing.entries.size() << " entries";
    for (const WebDavEntry& entry : outcome.listing.entries)
        *out << " [" << entry.href.toStdString() << "]";
    if (outcome.listing.incompleteError)
        *out << ", incomplete: " << outcome.listing.incompleteError->toStdString();
    if (outcome.thrown)
        *out << ", threw " << *outcome.thrown;
}

// Chunks this large are never read in parts.
constexpr qsizetype kNeverInParts = std::numeric_limits<qsizetype>::max() / 2;

// Reads `chunks` in order; `quick` tells whether the quick reader kept the body to its end.
// Chunks of twice `partBytes` or more are read in parts on two threads.
Outcome read(PropfindReader::Readers readers, const std::vector<QByteArray>& chunks,
             bool* quick = nullptr, qsizetype partBytes = PropfindReader::kPartBytes) {
    PropfindReader reader(readers, partBytes);
    Outcome outcome;
    // Either feed or finish may throw. The remaining chunks are then skipped, and the message
    // becomes part of the outcome, to be compared like any other result.
    try {
        for (const QByteArray& chunk : chunks)
            reader.feed(chunk);
        outcome.listing = reader.finish();
    } catch (const WebDavHrefError& error) {
        outcome.thrown = error.what();
    }
    // Asked after the reading, even after a throw, since any chunk can make the quick reader give
    // up. Callers that do not need the answer leave the pointer null.
    if (quick)
        *quick = reader.readsQuickly();
    return outcome;
}

// The last chunk is shorter when the size does not divide the body: 2,500 bytes in steps of 1,000
// give 1,000, 1,000 and 500. An empty body gives no chunks, so the reader goes straight to finish.
// The size must be above zero, or the loop would not advance.
std::vector<QByteArray> chunksOf(const QByteArray& body, qsizetype size) {
    std::vector<QByteArray> chunks;
    for (qsizetype at = 0; at < body.size(); at += size)
        chunks.push_back(body.mid(at, size));
    return chunks;
}

TEST(PropfindReaders, BothReadersGiveTheSameListingsAndErrorsWhateverTheCuts) {
    const QByteArray first = fileResponse("/a.mkv");
    const QByteArray second = fileResponse("/b.mkv");
    const QByteArray folder = "<D:response><D:href>/dav/</D:href><D:propstat><D:prop>"
                              "<D:resourcetype><D:collection xmlns:D=\"DAV:\"/></D:resourcetype>"
                              "<D:getlastmodified>Sun, 06 Nov 1994 08:49:37 GMT"
                              "</D:getlastmodified></D:prop></D:propstat></D:response>";
    struct Case {
        const char* what;
        QByteArray body;
        bool quick; // whether the quick reader keeps the whole body
    };
    // The flag records which reader finishes the body, not whether the body is valid: an
    // undecodable href stays with the quick reader, while legal input such as a document type or a
    // byte-order mark goes to the XML reader. The UTF-16 case passes its length of 12 because the
    // literal contains zero bytes. Some literals are split after an escape such as BF, since a
    // following "b" or "5" would be taken as another hexadecimal digit of it.
    const std::vector<Case> cases{
        // what servers send
        {"a folder and two files", multistatus(folder + first + second), true},
        {"the default namespace",
         "<multistatus xmlns=\"DAV:\"><response><href>/a.mkv</href><propstat><prop>"
         "<getcontentlength>5</getcontentlength></prop></propstat></response></multistatus>",
         true},
        {"CDATA, an absolute URL, CJK and a length that is no number",
         multistatus("<D:response><D:href><![CDATA[https://host:8443/dav/My%20Films/]]>"
                     "</D:href><D:propstat><D:prop><D:resourcetype><lp1:collection/>"
                     "</D:resourcetype></D:prop></D:propstat></D:response>" +
                     fileResponse("/dav/%E9%9B%BB%E5%BD%B1/電影 ü.mkv", "lots")),
         true},
        {"pretty-printed with CR LF", multistatus("\r\n  " + first + "\r\n\t" + second + "\r\n"),
         true},
        {"an empty multistatus", "<D:multistatus xmlns:D=\"DAV:\"/>", true},
        {"standalone declaration and single quotes",
         "<?xml version='1.0' encoding='UTF-8' standalone='yes' ?>\n<D:multistatus "
         "xmlns:D='DAV:'>" +
             first + "</D:multistatus >",
         true},
        {"whitespace after the document element", multistatus(first) + " \r\n\t ", true},
        // references, prefixes, comments and instructions
        {"the five entities and character references",
         multistatus(fileResponse("/&lt;&gt;&amp;&apos;&quot;&#x41;&#66;&#x10348;&#233;&#xE9;.mkv",
                                  "&#49;&#x32;3")),
         true},
        {"prefixes rebound and undeclared",
         "<a:multistatus xmlns:a=\"DAV:\"><a:response xmlns:a=\"urn:other\" xmlns:b=\"DAV:\">"
         "<b:href>/x.mkv</b:href><zz:propstat><a:prop><b:getcontentlength>7</b:getcontentlength>"
         "<q:resourcetype><b:collection/></q:resourcetype></a:prop></zz:propstat></a:response>"
         "</a:multistatus>",
         true},
        {"an empty namespace declaration", multistatus("<D:response xmlns:D=\"\">" + first.mid(12)),
         true},
        {"comments and instructions inside fields and props",
         multistatus("<!-- before --><D:response><?php echo 1 ?><D:href>/a<!-- a > b -->b"
                     "<?x y?>.mkv</D:href><D:propstat><!----><D:prop><D:getcontentlength> 1"
                     "<!-- - -->2 </D:getcontentlength></D:prop></D:propstat></D:response>"),
         true},
        {"markup inside a field adds only its text",
         multistatus("<D:response><D:href>/a<i x='1'>b<b/></i>c</D:href></D:response>"), true},
        {"attributes with > and quotes in their values",
         multistatus("<D:response a=\">\" b='\">' c=\"&gt;&#62;\"  d =  'x'>" + first.mid(12)),
         true},
        {"256 attributes are still read",
         multistatus(first + "<D:response" + attributes(256) + ">" + second.mid(12)), true},
        {"byte-order marks starting an href, its text after a comment and a size",
         multistatus(fileResponse("\xEF\xBB\xBF/a<!---->\xEF\xBB\xBF"
                                  "b.mkv",
                                  "\xEF\xBB\xBF"
                                  "5")),
         true},
        {"\"]]\" in text and CDATA",
         multistatus(fileResponse("/a]].mkv") + "<D:response><D:href><![CDATA[/b]]]]></D:href>"
                                                "</D:response>"),
         true},
        // left to the XML reader
        {"a carriage return inside an href", multistatus(fileResponse("/a\r\nb.mkv")), false},
        {"a reference to a carriage return in an href", multistatus(fileResponse("/a&#13;b")),
         false},
        {"another encoding",
         "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><D:multistatus xmlns:D=\"DAV:\">" +
             fileResponse("/caf\xe9.mkv") + "</D:multistatus>",
         false},
        {"UTF-16", QByteArray("<\0D\0:\0m\0/\0>\0", 12), false},
        {"a byte-order mark", "\xEF\xBB\xBF" + multistatus(first), false},
        {"a DOCTYPE", "<!DOCTYPE m>" + multistatus(first).mid(38), false},
        {"entities past the expansion limit",
         multistatus(first + "<D:response><D:href>/&d;&d;</D:href></D:response>")
             .insert(38, kEntityBomb),
         false},
        {"an entity nobody declared", multistatus(first + fileResponse("/a&nbsp;b")), false},
        {"a bare ampersand", multistatus(first + fileResponse("/c&d.mkv")), false},
        {"a character reference to no character", multistatus(first + fileResponse("/&#0;")),
         false},
        {"a control character", multistatus(first + fileResponse("/a\x01.mkv")), false},
        {"bytes that are no UTF-8", multistatus(first + fileResponse("/a\xC0\xAF.mkv")), false},
        {"\"]]>\" in text", multistatus(first + fileResponse("/a]]>b")), false},
        {"\"--\" in a comment", multistatus(first + "<!-- a -- b -->" + second), false},
        {"mismatched tags", multistatus(first + "<D:response><D:href>/x</D:ref>"), false},
        {"a duplicate attribute", multistatus(first + "<D:response a='1' a='2'>" + second.mid(12)),
         false},
        {"attributes without space between them",
         multistatus(first + "<D:response a='1'b='2'>" + second.mid(12)), false},
        {"300 attributes on one response",
         multistatus(first + "<D:response" + attributes(300) + ">" + second.mid(12)), false},
        {"64 levels of elements", nestedTo(64), true},
        {"65 levels of elements", nestedTo(65), false},
        {"a declaration not at the start", " " + multistatus(first), false},
        {"an instruction named xml", multistatus(first + "<?XML x?>" + second), false},
        {"a name with two colons", multistatus(first + "<a:b:c/>" + second), false},
        {"text before the document element", "x" + multistatus(first).mid(38), false},
        {"a document element that is no multistatus", "<html><body>Login</body></html>", false},
        {"a document element that is no multistatus, then bytes that are no UTF-8",
         "<html/>\n\xFE\xFF", false},
        {"markup after the document element", multistatus(first) + "<garbage &nbsp; <!DOCTYPE",
         false},
        {"bytes that are no UTF-8 after the document element", multistatus(first) + "\xFE\xFF",
         false},
        {"cut inside the second response", multistatus(first + second).chopped(40), false},
        {"empty", "", false},
        {"not XML at all", "<html>Server error", false},
        {"a comment longer than any tag, left to the XML reader when it is cut",
         multistatus(first + "<!--" + QByteArray(70'000, 'x') + "-->" + second), true},
        // href errors
        {"an undecodable href", multistatus(first + fileResponse("/bad%zz.mkv")), true},
        {"an href past its length",
         multistatus(first + fileResponse("/" + QByteArray(WebDavClient::kMaxHrefLength, 'a'))),
         true},
        {"an undecodable href after malformed markup",
         multistatus(first + "<D:response><D:href>/x</D:ref>" + fileResponse("/bad%zz.mkv")),
         false},
    };
    // The XML reader itself gives a cut body's encoding faults and "]]>" differently by where
    // the cuts fall, so each cut is judged against the XML reader given the same chunks.
    // Read in parts as small as one response each, the chunks give what they give whole.
    const auto same = [](const std::vector<QByteArray>& chunks, bool inParts = true) {
        // The reference is computed anew for each set of chunks. The quick reader is then compared
        // with it twice, once with parts ruled out and once with a part size of 1, where each
        // chunk of two bytes or more qualifies for parts.
        const Outcome xml = read(PropfindReader::Readers::xmlStreamOnly, chunks);
        return read(PropfindReader::Readers::quickFirst, chunks, nullptr, kNeverInParts) == xml &&
               (!inParts || read(PropfindReader::Readers::quickFirst, chunks, nullptr, 1) == xml);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The XML reader's outcome on the uncut body is the reference. No expected entries are
        // written out in this table; it tests agreement, and the tests above test the values.
        const Outcome expected = read(PropfindReader::Readers::xmlStreamOnly, {c.body});
        bool quick = false;
        EXPECT_EQ(read(PropfindReader::Readers::quickFirst, {c.body}, &quick), expected);
        // The quick reader's own outcome is the one under test: a body it gave up on proves
        // only the hand-over.
        if (!expected.thrown && c.quick != quick)
            ADD_FAILURE() << "the quick reader " << (quick ? "kept" : "gave up on") << " the body";
        // The body in one piece, then in chunks of 1,000 bytes, which makes longer bodies cross
        // several borders while shorter ones still arrive whole.
        EXPECT_TRUE(same({c.body}));
        EXPECT_TRUE(same(chunksOf(c.body, 1000)));
        // The loop below reads the whole body again for each cut, so its cost grows with the
        // square of the length. Longer bodies stop here, after the two comparisons above.
        if (c.body.size() > 4096)
            continue;
        // Byte by byte, each token is interrupted at each position. The run in parts is left out
        // because a chunk of one byte is below twice the smallest part size and would not be
        // divided.
        EXPECT_TRUE(same(chunksOf(c.body, 1), false));
        // Reading in parts costs a thread's hand-over per chunk: every cut of a short body.
        for (qsizetype cut = 1; cut < c.body.size(); ++cut) {
            if (!same({c.body.first(cut), c.body.sliced(cut)},
                      c.body.size() <= 1024 || cut % 7 == 0)) {
                // The first differing cut is reported and the loop left, since a fault at one
                // position tends to repeat at its neighbours and would flood the output.
                ADD_FAILURE() << "differs when cut at " << cut;
                break;
            }
        }
    }
}

// Both readers keep field texts in UTF-8 and read them as Qt reads the same text: trimmed of
// Unicode white space, sizes as QString::toLongLong, escapes decoded segment by segment.
TEST(PropfindReaders, FieldTextsAreReadAsQtReadsTheirText) {
    const QString bom(QChar(0xFEFF));
    const QByteArray date = "Sun, 06 Nov 1994 08:49:37 GMT";
    struct Case {
        const char* what;
        QByteArray href;
        QString expectedHref;
        QByteArray length;
        std::optional<qint64> expectedLength;
        QByteArray lastModified;
        bool dated;
    };
    // A raw byte-order mark is kept as a character, so the href that starts with one does not
    // start with a slash and gains one. The same mark written as escapes at the start of a segment
    // disappears when that segment is decoded. Sizes may have a plus sign or leading zeros, "007"
    // being 7, and reach up to 9223372036854775807; one more than that does not fit in 64 signed
    // bits and gives no size. Text after a date makes the date unreadable.
    const std::vector<Case> cases{
        {"plain", "/a.mkv", "/a.mkv", "5", 5, date, true},
        {"white space of every kind around each text", "\xC2\xA0\t/a.mkv\xE3\x80\x80\n", "/a.mkv",
         "\xE2\x80\x83 12\xC2\x85", 12, " " + date + "\xE3\x80\x80", true},
        {"a byte-order mark is no white space", "\xEF\xBB\xBF/a", "/" + bom + "/a",
         "\xEF\xBB\xBF"
         "5",
         std::nullopt, "\xEF\xBB\xBF" + date, false},
        {"escapes of CJK, a byte-order mark and an emoji", "/%E9%9B%BB/%EF%BB%BFx/%F0%9F%8E%AC",
         QString::fromUtf8("/\xE9\x9B\xBB/x/\xF0\x9F\x8E\xAC"), "+7", 7, date + " \xE9\x9B\xBB",
         false},
        {"raw CJK beside escapes", "/\xE9\x9B\xBB%20a", QString::fromUtf8("/\xE9\x9B\xBB a"), "007",
         7, "", false},
        {"the largest size", "/a", "/a", "9223372036854775807", 9223372036854775807LL, date, true},
        {"sizes that are none", "/a", "/a", "9223372036854775808", std::nullopt, date, true},
        {"a negative size", "/a", "/a", "-3", std::nullopt, date, true},
        {"an exponent", "/a", "/a", "1e3", std::nullopt, date, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray body = multistatus(
            "<D:response><D:href>" + c.href + "</D:href><D:propstat><D:prop><D:getcontentlength>" +
            c.length + "</D:getcontentlength><D:getlastmodified>" + c.lastModified +
            "</D:getlastmodified></D:prop></D:propstat></D:response>");
        for (const auto readers :
             {PropfindReader::Readers::quickFirst, PropfindReader::Readers::xmlStreamOnly}) {
            bool quick = false;
            const Outcome outcome = read(readers, {body}, &quick);
            // Ensures that the values below come from the reader under test. If the quick reader
            // had handed the body over, both rounds would test the XML reader and a fault in the
            // quick one would go unseen.
            EXPECT_EQ(quick, readers == PropfindReader::Readers::quickFirst);
            // Ends the test if the entry is missing, as the next line indexes it.
            ASSERT_EQ(outcome.listing.entries.size(), 1U);
            const WebDavEntry& entry = outcome.listing.entries[0];
            EXPECT_EQ(entry.href, c.expectedHref);
            EXPECT_EQ(entry.contentLength, c.expectedLength);
            EXPECT_EQ(entry.lastModified.has_value(), c.dated);
        }
    }
    // An escape that decodes to no UTF-8 (a surrogate) is refused by either reader.
    for (const auto readers :
         {PropfindReader::Readers::quickFirst, PropfindReader::Readers::xmlStreamOnly})
        EXPECT_TRUE(read(readers, {multistatus(fileResponse("/%ED%A0%80"))}).thrown);
}

// `entries` files as nginx's dav-ext module answers (one declaration on the document element,
// a line per element) and as rclone does (CJK and "&" names, a declaration on each response),
// with `every100th` before every hundredth response.
QByteArray largeListing(bool nginx, const QByteArray& every100th = {}, int entries = 10'000) {
    QByteArray body = nginx ? "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\n"
                              "<D:multistatus xmlns:D=\"DAV:\">\n"
                            : "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
                              "<D:multistatus xmlns:D=\"DAV:\">";
    for (int i = 0; i < entries; ++i) {
        const QByteArray n = QByteArray::number(i);
        // True for 99, 199 and so on, which places the extra text 100 times in 10,000 responses
        // and 10 times in 1,000. Spread like this, it lands in many parts of the body and not just
        // in the first.
        if (i % 100 == 99)
            body += every100th;
        if (nginx) {
            body += "<D:response>\n<D:href>/dav/Movies/%E9%9B%BB%E5%BD%B1%20" + n +
                    "%20A&amp;B.mkv</D:href>\n<D:propstat>\n<D:prop>\n<D:getcontentlength>" + n +
                    "</D:getcontentlength>\n<D:getlastmodified>Tue, 15 Dec 2026 16:35:36 GMT"
                    "</D:getlastmodified>\n<D:resourcetype></D:resourcetype>\n</D:prop>\n"
                    "<D:status>HTTP/1.1 200 OK</D:status>\n</D:propstat>\n</D:response>\n";
        } else {
            body += "<D:response xmlns:D=\"DAV:\"><D:href>/dav/Movies/%E9%9B%BB%E5%BD%B1%20" + n +
                    "%20A&amp;B.mkv</D:href><D:propstat><D:prop><D:displayname>電影 " + n +
                    " A&amp;B.mkv</D:displayname><D:getlastmodified>Tue, 15 Dec 2026 16:35:36 "
                    "GMT</D:getlastmodified><D:resourcetype></D:resourcetype><D:getcontentlength>" +
                    n + "</D:getcontentlength></D:prop></D:propstat></D:response>";
        }
    }
    return body + "</D:multistatus>\n";
}

TEST(PropfindReaders, LargeListingsReadInPartsGiveTheListingReadWhole) {
    // Both helpers use the quick reader on the same chunks and differ in the part size alone, so a
    // difference between their outcomes comes from the division into parts.
    const auto whole = [](const std::vector<QByteArray>& chunks) {
        return read(PropfindReader::Readers::quickFirst, chunks, nullptr, kNeverInParts);
    };
    const auto inParts = [](const std::vector<QByteArray>& chunks) {
        return read(PropfindReader::Readers::quickFirst, chunks);
    };
    for (const bool nginx : {true, false}) {
        SCOPED_TRACE(nginx ? "nginx" : "rclone");
        const QByteArray body = largeListing(nginx);
        const Outcome expected = whole({body});
        // Shows that the reference is a complete listing before anything is compared with it, and
        // guards the access to entry 5,000 below.
        ASSERT_EQ(expected.listing.entries.size(), 10'000U);
        EXPECT_FALSE(expected.listing.incompleteError);
        EXPECT_EQ(inParts({body}), expected);
        // A folder named is left out as the entries are built, by whichever reader reads its
        // part, and by the XML reader.
        Outcome without = expected;
        // The expected result is the full listing less one entry from the middle, with the order
        // of the others unchanged.
        without.listing.entries.erase(without.listing.entries.begin() + 5000);
        for (const auto readers :
             {PropfindReader::Readers::quickFirst, PropfindReader::Readers::xmlStreamOnly}) {
            // The path to leave out is given with a trailing slash that the entry's own href
            // lacks, so the entry has to be recognised despite that difference.
            PropfindReader reader(readers, PropfindReader::kPartBytes,
                                  expected.listing.entries[5000].href + QLatin1Char('/'));
            reader.feed(body);
            EXPECT_EQ(reader.finish(), without.listing);
        }
        // Chunks as a server's answer arrives, and a cut anywhere in them.
        EXPECT_EQ(inParts(chunksOf(body, 1024 * 1024 + 17)), expected);
        // One byte alone in the first chunk, a cut well inside the body, one at a third, and one
        // that leaves 300,000 bytes for the last chunk. None of them is chosen to fall on the
        // border of a response.
        for (const qsizetype cut :
             {qsizetype(1), qsizetype(300'001), body.size() / 3, body.size() - 300'000})
            EXPECT_EQ(inParts({body.first(cut), body.sliced(cut)}), expected) << "cut at " << cut;
    }
    struct Case {
        const char* what;
        QByteArray body;
    };
    // A thousand entries, read in parts of 4 KiB.
    const auto listing = [](bool nginx, const QByteArray& every100th = {}) {
        return largeListing(nginx, every100th, 1'000);
    };
    // Inserting at byte 40 puts the comment between the declaration and the document element.
    // Slicing off 71 bytes removes both of those lines, so the substitute element becomes the
    // document element and the body ends with a closing tag that does not match it.
    const std::vector<Case> cases{
        // parts guessed where no response begins, or inside another element
        {"a response tag inside comments", listing(true, "<!-- <D:response> -->\n")},
        {"a response tag inside CDATA",
         listing(true, "<D:response><D:href><![CDATA[/x<D:response>]]></D:href></D:response>")},
        {"responses inside a response",
         listing(false, "<D:response><D:href>/x</D:href><D:prop><D:response><D:href>/y"
                        "</D:href></D:response></D:prop></D:response>")},
        {"another element named first in a comment",
         listing(true).insert(40, "<!-- <D:other> -->")},
        {"a document element that is no multistatus", "<D:other>" + listing(true).sliced(71)},
        // faults in any part
        {"an undecodable href", listing(false, fileResponse("/bad%zz.mkv"))},
        {"mismatched tags", listing(true, "<D:response><D:href>/x</D:ref>")},
        {"a DOCTYPE late in the body", listing(true, "<!DOCTYPE m>")},
        {"cut short", listing(true).chopped(5000)},
        {"bytes after the document element", listing(false) + "\xFE\xFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Once as a single chunk and once in chunks of 70,001 bytes. Those are well above twice
        // the part size of 4,096, so they are divided as well, and their borders shift against the
        // responses from one chunk to the next.
        for (const qsizetype size : {c.body.size(), qsizetype(70'001)}) {
            const std::vector<QByteArray> chunks = chunksOf(c.body, size);
            // The reference gets the same chunks, so the part size is the one thing that differs.
            // Where a case has several faults, the parts must still report the one that reading
            // from front to back meets first.
            EXPECT_EQ(read(PropfindReader::Readers::quickFirst, chunks, nullptr, 4096),
                      whole(chunks));
        }
    }
}

TEST(HttpDate, ReadsTheThreeFormsInUtc) {
    struct Case {
        QString text;
        std::optional<QString> iso;
    };
    // Two-digit years 94 and 70 are read as 1994 and 1970. The weekday is not checked against the
    // date: 6 November 1970 was a Friday, yet the row saying Sunday is accepted. A single newline
    // at the end is tolerated but a space is not, and the form without a comma pads a one-digit
    // day with exactly one extra space. Month names are case-sensitive, digits must be ASCII, and
    // days or hours outside the calendar give no value.
    const std::vector<Case> cases{
        {"Sun, 06 Nov 1994 08:49:37 GMT", "1994-11-06T08:49:37.000000Z"},
        {"Sunday, 06-Nov-94 08:49:37 GMT", "1994-11-06T08:49:37.000000Z"},
        {"Sun Nov  6 08:49:37 1994", "1994-11-06T08:49:37.000000Z"},
        {"Tue, 15 Dec 2026 16:35:36 GMT", "2026-12-15T16:35:36.000000Z"},
        {"Thu, 29 Feb 2024 23:59:59 GMT", "2024-02-29T23:59:59.000000Z"},
        {"Wed Nov 16 08:49:37 1994", "1994-11-16T08:49:37.000000Z"},
        {"Sunday, 06-Nov-70 08:49:37 GMT", "1970-11-06T08:49:37.000000Z"},
        {"Sun, 06 Nov 1994 08:49:37 GMT\n", "1994-11-06T08:49:37.000000Z"},
        {"Sun, 06 Nov 1994 08:49:37 GMT ", std::nullopt},
        {"Sun Nov   6 08:49:37 1994", std::nullopt},
        {"Sunday, 06 Nov 1994 08:49:37 GMT", std::nullopt},
        {"Sun, 06 nov 1994 08:49:37 GMT", std::nullopt},
        {u"Sun, \u0660\u0666 Nov 1994 08:49:37 GMT"_s, std::nullopt},
        {"Fri, 30 Feb 2024 00:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 25:49:37 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 +0000", std::nullopt},
        {"1994-11-06T08:49:37Z", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const std::optional<Timestamp> parsed = parseHttpDate(c.text);
        EXPECT_EQ(parsed.has_value(), c.iso.has_value());
        // Both are tested because the expectation above lets the test go on after a failure, and
        // dereferencing an empty optional is undefined.
        if (parsed && c.iso) {
            EXPECT_TRUE(parsed->isUtc);
            EXPECT_EQ(parsed->toIso8601(), *c.iso);
        }
    }
}

} // namespace
