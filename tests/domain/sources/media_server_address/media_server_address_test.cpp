#include <QSet>
#include <gtest/gtest.h>

#include "domain/sources/media_server/media_server_address.h"

using namespace kestro;

namespace {

using Issue = MediaServerUrlIssue;

struct Parsed {
    const char* text;
    std::optional<int> port;
    const char* defaultScheme;
    const char* scheme;
    const char* host;
    int expectedPort;
    const char* path;
    const char* url;
};

TEST(MediaServerAddressTest, ParsesAndNormalises) {
    const std::vector<Parsed> cases{
        {"HTTPS://NAS-Box/Emby/",
         {},
         "http",
         "https",
         "nas-box",
         443,
         "/Emby",
         "https://nas-box/Emby"},
        {"host", 8096, "https", "https", "host", 8096, "", "https://host:8096"},
        {"host", 443, "https", "https", "host", 443, "", "https://host"},
        {"http://host", 8096, "http", "http", "host", 80, "", "http://host"},
        {"host:8096/web/index.html#!/home",
         {},
         "http",
         "http",
         "host",
         8096,
         "",
         "http://host:8096"},
        {"host/emby/web", {}, "http", "http", "host", 80, "/emby", "http://host/emby"},
        {"host/emby/WEB?x=1", {}, "http", "http", "host", 80, "/emby", "http://host/emby"},
        {"host/emby?", {}, "http", "http", "host", 80, "/emby", "http://host/emby"},
        {"host/emby#", {}, "http", "http", "host", 80, "/emby", "http://host/emby"},
        {"host/a/../b", {}, "http", "http", "host", 80, "/b", "http://host/b"},
        {"host/../x", {}, "http", "http", "host", 80, "/x", "http://host/x"},
        {"host//a/./b/", {}, "http", "http", "host", 80, "/a/b", "http://host/a/b"},
        {"host/my%20lib", {}, "http", "http", "host", 80, "/my%20lib", "http://host/my%20lib"},
        {"host/a%2Fb/c+d", {}, "http", "http", "host", 80, "/a%2Fb/c+d", "http://host/a%2Fb/c+d"},
        {"host/%E5%BD%B1", {}, "http", "http", "host", 80, "/%E5%BD%B1", "http://host/%E5%BD%B1"},
        {"host/u@x", {}, "http", "http", "host", 80, "/u@x", "http://host/u@x"},
        {"host: 8096", {}, "http", "http", "host", 8096, "", "http://host:8096"},
        {"host:+8096", {}, "http", "http", "host", 8096, "", "http://host:8096"},
        {"host:0x1FA0", {}, "http", "http", "host", 8096, "", "http://host:8096"},
        {"  http://HOST:80  ", {}, "http", "http", "host", 80, "", "http://host"},
        {"[::1]:8096", {}, "http", "http", "::1", 8096, "", "http://[::1]:8096"},
        {"::1", 8920, "https", "https", "::1", 8920, "", "https://[::1]:8920"},
        {"[FE80::1]/jf", {}, "http", "http", "fe80::1", 80, "/jf", "http://[fe80::1]/jf"},
    };
    for (const Parsed& c : cases) {
        const MediaServerAddress address =
            MediaServerAddress::parse(c.text, c.port, QString::fromLatin1(c.defaultScheme));
        EXPECT_EQ(address.scheme(), c.scheme) << c.text;
        EXPECT_EQ(address.host(), QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(address.port(), c.expectedPort) << c.text;
        EXPECT_EQ(address.path(), c.path) << c.text;
        EXPECT_EQ(address.url(), c.url) << c.text;
    }
}

TEST(MediaServerAddressTest, IssuesComeInTheOrderOfTheChecks) {
    const std::vector<std::pair<const char*, Issue>> cases{
        {"   ", Issue::empty},
        {"", Issue::empty},
        {"ftp://host", Issue::unsupportedScheme},
        {"://host", Issue::missingHost},
        {"user:pass@host", Issue::hasCredentials},
        {"http://user:pass@host:99999", Issue::hasCredentials},
        {"host:", Issue::invalidPort},
        {"host:0", Issue::invalidPort},
        {"host:65536", Issue::invalidPort},
        {"host:abc", Issue::invalidPort},
        {"host:99999999999999999999999", Issue::invalidPort},
        {"host/emby?x=1", Issue::hasQueryOrFragment},
        {"host#top", Issue::hasQueryOrFragment},
        {"host/%zz", Issue::malformed},
        {"host/%zz?x=1", Issue::malformed},
        {"host/%FF", Issue::malformed},
        {"my%host", Issue::malformed},
        {"my host", Issue::malformed},
        {"ho\"st", Issue::malformed},
        {"[::1]x", Issue::malformed},
        {"[::1", Issue::malformed},
        {"[not-ip]", Issue::malformed},
        {"[1.2.3.4]", Issue::malformed},
        {"[]", Issue::missingHost},
        {"fe80::zz", Issue::malformed},
        {"/emby", Issue::missingHost},
    };
    for (const auto& [text, issue] : cases) {
        EXPECT_EQ(MediaServerAddress::issueOf(text, "http"), issue) << text;
        EXPECT_EQ(MediaServerAddress::tryParse(text), std::nullopt) << text;
    }
    EXPECT_EQ(MediaServerAddress::issueOf("host", "http"), std::nullopt);
    EXPECT_EQ(MediaServerAddress::issueOf("host", "ftp"), Issue::unsupportedScheme);

    try {
        MediaServerAddress::parse("host", 0, "http");
        FAIL() << "port 0 parsed";
    } catch (const MediaServerUrlException& error) {
        EXPECT_EQ(error.issue(), Issue::invalidPort);
        EXPECT_STREQ(error.what(), "MediaServerUrlException(invalidPort)");
    }
    EXPECT_EQ(toString(Issue::hasQueryOrFragment), "MediaServerUrlIssue.hasQueryOrFragment");
}

TEST(MediaServerAddressTest, DerivedFormsAndEquality) {
    const auto ipv6 = MediaServerAddress::tryParse("[::1]:8096/emby");
    ASSERT_TRUE(ipv6);
    EXPECT_TRUE(ipv6->isIpv6());
    EXPECT_EQ(ipv6->hostFieldText(), "[::1]/emby");
    EXPECT_EQ(ipv6->toString(), "MediaServerAddress(http://[::1]:8096/emby)");

    const auto upper = MediaServerAddress::tryParse("http://HOST:80");
    const auto plain = MediaServerAddress::tryParse("host");
    ASSERT_TRUE(upper && plain);
    EXPECT_EQ(*upper, *plain);
    EXPECT_EQ(qHash(*upper), qHash(*plain));
    EXPECT_FALSE(plain->isIpv6());
    EXPECT_EQ(plain->hostFieldText(), "host");
    EXPECT_NE(*plain, *MediaServerAddress::tryParse("host:8096"));
    EXPECT_NE(*plain, *MediaServerAddress::tryParse("https://host"));
    EXPECT_NE(*MediaServerAddress::tryParse("host/Emby"),
              *MediaServerAddress::tryParse("host/emby"));
    EXPECT_EQ(QSet<MediaServerAddress>({*upper, *plain}).size(), 1);
}

TEST(MediaServerAddressTest, OverridesPortField) {
    const std::vector<std::pair<const char*, bool>> cases{
        {"host:8096", true}, {"https://host", true},   {"host", false},
        {"fe80::1", false},  {"[fe80::1]:8920", true}, {"[fe80::1]", false},
        {"  ", false},       {"host/a:b", false},      {"[fe80::1", false},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(MediaServerAddress::overridesPortField(text), expected) << text;
}

TEST(MediaServerAddressTest, RequestBaseOnlyTrimsAndDropsTrailingSlashes) {
    EXPECT_EQ(MediaServerAddress::requestBase(" http://host:8096/emby/// "),
              "http://host:8096/emby");
    EXPECT_EQ(MediaServerAddress::requestBase("HTTP://Host/x?y=1"), "HTTP://Host/x?y=1");
    EXPECT_EQ(MediaServerAddress::requestBase("///"), "");
}

} // namespace
