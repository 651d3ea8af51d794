#include <QCryptographicHash>
#include <QSet>
#include <gtest/gtest.h>

#include "domain/sources/m3u8/m3u8_parser.h"

using namespace kestro;

namespace {

M3u8Playlist parse(const QString& text, std::optional<QString> name = std::nullopt) {
    return M3u8Parser::parse(text, name);
}

QStringList names(const M3u8Playlist& playlist) {
    QStringList result;
    for (const M3u8Channel& channel : playlist.channels)
        result << channel.name;
    return result;
}

QStringList urls(const M3u8Playlist& playlist) {
    QStringList result;
    for (const M3u8Channel& channel : playlist.channels)
        result << channel.url;
    return result;
}

TEST(M3u8ParserTest, ReadsHeaderAttributesAndOneFullEntry) {
    const M3u8Playlist playlist = parse(QStringLiteral(
        "\uFEFF#EXTM3U x-tvg-url=\"http://epg.example/e.xml.gz\" refresh=\"3600\"\r\n"
        "#EXTINF:-1 tvg-id=\"cctv1.cn\" tvg-name=\"CCTV1\" tvg-logo=\"http://l.example/1.png\" "
        "group-title=\"央视频道\" catchup=\"append\",CCTV-1 综合\r\n"
        "http://127.0.0.1/a/1.m3u8\r\n"));
    ASSERT_EQ(playlist.channels.size(), 1);
    const M3u8Channel& c = playlist.channels[0];
    EXPECT_EQ(c.name, QStringLiteral("CCTV-1 综合"));
    EXPECT_EQ(c.url, "http://127.0.0.1/a/1.m3u8");
    EXPECT_EQ(c.group, QStringLiteral("央视频道"));
    EXPECT_EQ(c.tvgId, "cctv1.cn");
    EXPECT_EQ(c.tvgName, "CCTV1");
    EXPECT_EQ(c.logo, "http://l.example/1.png");
    EXPECT_EQ(c.duration, -1);
    EXPECT_EQ(c.extras, (TextMap{{"catchup", "append"}}));
    EXPECT_TRUE(c.headers.isEmpty());
    EXPECT_EQ(c.lineLabel, std::nullopt);
    // The id is the head of the URL's MD5, the same however it is computed.
    EXPECT_EQ(c.id, QString::fromLatin1(QCryptographicHash::hash("http://127.0.0.1/a/1.m3u8",
                                                                 QCryptographicHash::Md5)
                                            .toHex()
                                            .left(16)));
    EXPECT_EQ(c.id, M3u8Channel::idForUrl(c.url));
    EXPECT_EQ(playlist.epgUrl, "http://epg.example/e.xml.gz");
    EXPECT_EQ(playlist.refreshInterval, std::chrono::hours(1));
    EXPECT_EQ(playlist.groups, QStringList{QStringLiteral("央视频道")});
}

TEST(M3u8ParserTest, ExtinfAttributeCases) {
    struct Case {
        const char* extinf;
        const char* name;
        qint64 duration;
        std::optional<QString> tvgName;
        std::optional<QString> group;
        TextMap extras;
    };
    const Case cases[] = {
        // An empty title takes the tvg-name; without either the name is "Unknown".
        {"#EXTINF:-1 tvg-name=\"Name From Tvg\",",
         "Name From Tvg",
         -1,
         "Name From Tvg",
         std::nullopt,
         {}},
        {"#EXTINF:-1,", "Unknown", -1, std::nullopt, std::nullopt, {}},
        {"#EXTINF:-1 tvg-name=\"\",  ", "Unknown", -1, "", std::nullopt, {}},
        // A comma inside a quoted value does not end the attribute part.
        {"#EXTINF:-1 tvg-name=\"CCTV1, HD\" group-title=\"News\",Title",
         "Title",
         -1,
         "CCTV1, HD",
         "News",
         {}},
        // Duration: a leading run of digits; anything else is -1.
        {"#EXTINF:120,T", "T", 120, std::nullopt, std::nullopt, {}},
        {"#EXTINF:  42.5 a=\"b\",T", "T", 42, std::nullopt, std::nullopt, {{"a", "b"}}},
        {"#EXTINF:x-1,T", "T", -1, std::nullopt, std::nullopt, {}},
        {"#EXTINF:99999999999999999999,T", "T", -1, std::nullopt, std::nullopt, {}},
        // Names are lower-cased; a later quoted duplicate wins; quoted beats unquoted; the
        // first unquoted value wins.
        {"#EXTINF:-1 Tvg-Name=\"A\" TVG-NAME=\"B\",T", "T", -1, "B", std::nullopt, {}},
        {"#EXTINF:-1 foo=bare foo=\"quoted\" foo=again,T",
         "T",
         -1,
         std::nullopt,
         std::nullopt,
         {{"foo", "quoted"}}},
        {"#EXTINF:-1 x=1 x=2 y=3,T", "T", -1, std::nullopt, std::nullopt, {{"x", "1"}, {"y", "3"}}},
        // An unquoted value stops at a quote, a blank or a comma; the title starts after the
        // first comma outside quotes.
        {"#EXTINF:-1 group-title=Sports tvg-id=\"s1\",Game, Live",
         "Game, Live",
         -1,
         std::nullopt,
         "Sports",
         {}},
        // An empty group title counts as none.
        {"#EXTINF:-1 group-title=\"\",T", "T", -1, std::nullopt, std::nullopt, {}},
        // A value with '=' inside; a dangling quote opens no attribute and hides the comma.
        {"#EXTINF:-1 catchup-source=\"?a=1&b=2\" junk=\"unclosed,T",
         "Unknown",
         -1,
         std::nullopt,
         std::nullopt,
         {{"catchup-source", "?a=1&b=2"}}},
        // Quotes that open no attribute still pair for the title's comma: after a value, before
        // any name, or after an "=" with no name.
        {"#EXTINF:-1 a=1\" tvg-name=\"c,d\",T",
         "d\",T",
         -1,
         std::nullopt,
         std::nullopt,
         {{"a", "1"}}},
        {"#EXTINF:-1 \"quoted, lead\" group-title=\"G\" b=2,T",
         "T",
         -1,
         std::nullopt,
         "G",
         {{"b", "2"}}},
        {"#EXTINF:-1 =\"x\" group-title=\"G\",T", "T", -1, std::nullopt, "G", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extinf);
        const M3u8Playlist p =
            parse(QString::fromUtf8(c.extinf) + QStringLiteral("\nhttp://h.example/s\n"));
        ASSERT_EQ(p.channels.size(), 1);
        EXPECT_EQ(p.channels[0].name, QString::fromUtf8(c.name));
        EXPECT_EQ(p.channels[0].duration, c.duration);
        EXPECT_EQ(p.channels[0].tvgName, c.tvgName);
        EXPECT_EQ(p.channels[0].group, c.group.value_or("Uncategorized"));
        EXPECT_EQ(p.channels[0].extras, c.extras);
    }
}

// The marks of an #EXTINF line are searched for several characters at a time: each must be
// found wherever it falls among them, and a quote never closed must still hide the comma.
TEST(M3u8ParserTest, ExtinfMarksAtEveryOffset) {
    for (int shift = 0; shift < 20; ++shift) {
        SCOPED_TRACE(shift);
        const QString pad(shift, u'x');
        const QString value = QStringLiteral("v,") + pad;
        const M3u8Playlist p = parse(QStringLiteral("#EXTM3U\n#EXTINF:-1 a") + pad +
                                     QStringLiteral("=\"") + value +
                                     QStringLiteral("\" tvg-id=\"") + pad +
                                     QStringLiteral("\",T") + pad +
                                     QStringLiteral("\nhttp://h/1\n#EXTINF:-1 b=\"") + pad +
                                     QStringLiteral(",U\nhttp://h/2\n"));
        ASSERT_EQ(p.channels.size(), 2);
        EXPECT_EQ(p.channels[0].name, QStringLiteral("T") + pad);
        EXPECT_EQ(p.channels[0].tvgId, pad);
        EXPECT_EQ(p.channels[0].extras.value(QStringLiteral("a") + pad.toLower()), value);
        EXPECT_EQ(p.channels[1].name, "Unknown");
    }
}

TEST(M3u8ParserTest, PendingEntriesAndUrlLines) {
    const M3u8Playlist p = parse(QStringLiteral("#EXTM3U\n"
                                                "http://orphan.example/no-entry\n"
                                                "#EXTINF:-1,First\n"
                                                "#EXTINF:-1,Second\n"
                                                "/local/path.ts\n"
                                                "ftp://h.example/x\n"
                                                "# a comment\n"
                                                "http://h.example/2\n"
                                                "#EXTINF:-1,Last without URL\n"));
    // The second #EXTINF replaces the first; lines that are no stream URL leave it waiting.
    EXPECT_EQ(names(p), QStringList{"Second"});
    EXPECT_EQ(urls(p), QStringList{"http://h.example/2"});
}

TEST(M3u8ParserTest, UrlLineUnpacking) {
    struct Case {
        const char* line;
        QStringList urls;
        std::vector<std::optional<QString>> labels;
        TextMap headers;
    };
    const Case cases[] = {
        // Two stream URLs joined by "#" are two lines of one entry.
        {"http://a.example/1.m3u8#http://b.example/1.m3u8",
         {"http://a.example/1.m3u8", "http://b.example/1.m3u8"},
         {std::nullopt, std::nullopt},
         {}},
        // A media fragment after one URL stays part of it.
        {"http://a.example/v.mp4#t=10", {"http://a.example/v.mp4#t=10"}, {std::nullopt}, {}},
        // A repeated URL on the same line is taken once; blank parts are dropped.
        {"http://a.example/x # # http://a.example/x", {"http://a.example/x"}, {std::nullopt}, {}},
        // Header suffix, with aliases mapped to canonical names and values as written.
        {"http://a.example/1.ts|User-Agent=okhttp/4.9&referer=http://r.example/%20x",
         {"http://a.example/1.ts"},
         {std::nullopt},
         {{"User-Agent", "okhttp/4.9"}, {"Referer", "http://r.example/%20x"}}},
        // Parts without "=" or with "=" first, and unknown names kept as written.
        {"http://a.example/1|noeq&=v&X-Custom= 7 ",
         {"http://a.example/1"},
         {std::nullopt},
         {{"X-Custom", "7"}}},
        // "$" labels: one CJK ideograph at least, at most 24 characters, no URL punctuation.
        {"http://a.example/1.m3u8$线路一", {"http://a.example/1.m3u8"}, {"线路一"}, {}},
        {"http://a.example/1.m3u8$HD", {"http://a.example/1.m3u8$HD"}, {std::nullopt}, {}},
        {"http://a.example/1.m3u8$线路一二三四五六七八九十一二三四五六七八九十一二三四",
         {"http://a.example/1.m3u8$线路一二三四五六七八九十一二三四五六七八九十一二三四"},
         {std::nullopt},
         {}},
        {"http://a.example/1.m3u8$线路.1", {"http://a.example/1.m3u8$线路.1"}, {std::nullopt}, {}},
        {"http://a.example/1.m3u8$线路一#http://b.example/2.m3u8$备用|Origin=http://o.example",
         {"http://a.example/1.m3u8", "http://b.example/2.m3u8"},
         {"线路一", "备用"},
         {{"Origin", "http://o.example"}}},
        // Header values that would forge a request line are dropped.
        {"http://a.example/1|X-Bad\x01=v&Good=ok",
         {"http://a.example/1"},
         {std::nullopt},
         {{"Good", "ok"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const M3u8Playlist p = parse(QStringLiteral("#EXTINF:-1,Ch\n") + QString::fromUtf8(c.line));
        EXPECT_EQ(urls(p), c.urls);
        ASSERT_EQ(p.channels.size(), qsizetype(c.labels.size()));
        for (qsizetype i = 0; i < p.channels.size(); ++i) {
            EXPECT_EQ(p.channels[i].lineLabel, c.labels[size_t(i)]);
            EXPECT_EQ(p.channels[i].headers, c.headers);
            EXPECT_EQ(p.channels[i].name, "Ch");
            EXPECT_EQ(p.channels[i].id, M3u8Channel::idForUrl(p.channels[i].url));
        }
    }
}

TEST(M3u8ParserTest, HeaderDirectives) {
    const M3u8Playlist p = parse(QStringLiteral(
        "#EXTM3U\n"
        "#EXTVLCOPT:http-user-agent=Lost/1.0\n"
        "#EXTINF:-1 http-referrer=\"http://ref.example/\",One\n"
        "#EXTVLCOPT:http-user-agent=Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, "
        "like Gecko)\n"
        "#EXTVLCOPT:network-caching=1000\n"
        "#EXTVLCOPT:=nothing\n"
        "http://h.example/1|Referer=http://line.example/\n"
        "#EXTINF:-1,Two\n"
        "#KODIPROP:inputstream.adaptive.stream_headers=Cookie=a%3D1&Origin=http://o.example\n"
        "#KODIPROP:inputstream.adaptive.license_type=com.widevine.alpha\n"
        "#EXTHTTP:{\"Referer\":\"http://r.example/\",\"X-N\":12,\"X-Null\":null,"
        "\"X-Split\":\"a\\r\\nInjected: 1\"}\n"
        "#EXTHTTP:not json\n"
        "#EXTHTTP:[1,2]\n"
        "rtmp://h.example/live/two\n"
        "#EXTINF:-1,Three\n"
        "http://h.example/3\n"));
    ASSERT_EQ(p.channels.size(), 3);
    // A directive before #EXTINF is lost; the URL line's own header wins a clash; player
    // options outside the alias table add nothing.
    EXPECT_EQ(p.channels[0].headers,
              (TextMap{{"Referer", "http://line.example/"},
                       {"User-Agent", "Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 "
                                      "(KHTML, like Gecko)"}}));
    EXPECT_EQ(p.channels[0].extras, (TextMap{{"http-referrer", "http://ref.example/"}}));
    // A value carrying CR LF is dropped rather than sent.
    EXPECT_EQ(p.channels[1].headers, (TextMap{{"Cookie", "a%3D1"},
                                              {"Origin", "http://o.example"},
                                              {"Referer", "http://r.example/"},
                                              {"X-N", "12"}}));
    EXPECT_TRUE(p.channels[2].headers.isEmpty());
}

QStringList keysOf(const TextMap& map) {
    QStringList keys;
    for (const auto& [key, value] : map.entries())
        keys << key;
    return keys;
}

TEST(M3u8ParserTest, HttpHeaderObjectsKeepOnlyScalarValues) {
    // 120,000 nested arrays in one value used to overflow the stack when written back out.
    const QString deep = QString(120'000, u'[') + QString(120'000, u']');
    const M3u8Playlist p = parse(
        QStringLiteral("#EXTM3U\n#EXTINF:-1,Deep\n#EXTHTTP:{\"Referer\":\"http://r.example/\","
                       "\"X-Deep\":") +
        deep +
        QStringLiteral(",\"X-Flag\":true}\nhttp://h/1\n"
                       "#EXTINF:-1,Shapes\n"
                       "#EXTHTTP:{\"B\":\"1\",\"X-List\":[\"a\"],\"X-Obj\":{\"k\":\"v\"},"
                       "\"A\":\"2\",\"B\":\"3\",\"C\":\"x\",\"C\":null,\"X-F\":1.50}\n"
                       "http://h/2\n"));
    ASSERT_EQ(p.channels.size(), 2);
    EXPECT_EQ(p.channels[0].headers,
              (TextMap{{"Referer", "http://r.example/"}, {"X-Flag", "true"}}));
    // Arrays and objects are no headers; a repeated name keeps its first place with the last
    // value, and a last null removes it.
    const TextMap& shapes = p.channels[1].headers;
    EXPECT_EQ(keysOf(shapes), (QStringList{"B", "A", "X-F"}));
    EXPECT_EQ(shapes, (TextMap{{"B", "3"}, {"A", "2"}, {"X-F", "1.5"}}));
}

// Lines with many attributes, headers or URLs, past the sizes that are searched one by one,
// give what short lines give: first place kept, the same winner for a repeated name.
TEST(M3u8ParserTest, LongLinesKeepTheirResults) {
    QString unquoted, quoted, query, joined;
    QStringList expectedKeys, expectedUrls, expectedHeaders;
    for (int i = 0; i < 30; ++i) {
        unquoted += QStringLiteral("u%1=%1 ").arg(i);
        quoted += QStringLiteral("q%1=\"%1\" ").arg(i);
        query += QStringLiteral("&X-H%1=%1").arg(i);
        joined += QStringLiteral("http://h/%1#http://h/%2#").arg(i).arg(i / 2);
        expectedHeaders << QStringLiteral("X-H%1").arg(i);
    }
    for (int i = 0; i < 30; ++i)
        expectedKeys << QStringLiteral("q%1").arg(i);
    for (int i = 0; i < 30; ++i)
        expectedKeys << QStringLiteral("u%1").arg(i);
    QSet<QString> seen;
    for (int i = 0; i < 30; ++i) {
        for (const QString& url : {QStringLiteral("http://h/%1").arg(i),
                                   QStringLiteral("http://h/%1").arg(i / 2)}) {
            if (!seen.contains(url)) {
                seen.insert(url);
                expectedUrls << url;
            }
        }
    }
    // Repeats at the end: quoted later wins, unquoted first wins, quoted beats unquoted.
    const QString attributes = unquoted + quoted +
                               QStringLiteral("Q3=\"late\" U3=late q4=bare ====== x===y");
    expectedKeys << "x";
    const M3u8Playlist p = parse(QStringLiteral("#EXTINF:-1 ") + attributes +
                                 QStringLiteral(",One\nhttp://h/one|") + query +
                                 QStringLiteral("&x-h3=again\n#EXTINF:-1,Two\n") + joined);
    ASSERT_EQ(p.channels.size(), 1 + expectedUrls.size());
    const M3u8Channel& one = p.channels[0];
    EXPECT_EQ(keysOf(one.extras), expectedKeys);
    EXPECT_EQ(one.extras.value("q3"), "late");
    EXPECT_EQ(one.extras.value("u3"), "3");
    EXPECT_EQ(one.extras.value("q4"), "4");
    EXPECT_EQ(one.extras.value("x"), "==y");
    // Header names compare exactly: "x-h3" is a header of its own.
    EXPECT_EQ(keysOf(one.headers), expectedHeaders + QStringList{"x-h3"});
    QStringList twoUrls;
    for (qsizetype i = 1; i < p.channels.size(); ++i)
        twoUrls << p.channels[i].url;
    EXPECT_EQ(twoUrls, expectedUrls);
}

TEST(M3u8ParserTest, OverlongLinesAreSkipped) {
    const QString huge = QString(300'000, u'a');
    const M3u8Playlist p = parse(QStringLiteral("#EXTM3U\n#EXTINF:-1,A\nhttp://h/") + huge +
                                 QStringLiteral("\nhttp://h/a\n#EXTINF:-1 x=\"") + huge +
                                 QStringLiteral("\",B\nhttp://h/b\n"));
    // The entry waits past the skipped URL; the URL after a skipped #EXTINF has no entry.
    EXPECT_EQ(names(p), QStringList{"A"});
    EXPECT_EQ(urls(p), QStringList{"http://h/a"});
}

// More channels than "#EXTINF" lines, so the list grows beyond its first guess.
TEST(M3u8ParserTest, EveryAlternativeOfManyEntriesIsKept) {
    QString text = QStringLiteral("#EXTM3U\n");
    QStringList expected;
    for (int i = 0; i < 300; ++i) {
        text += QStringLiteral("#EXTINF:-1,C%1\nhttp://a/%1#http://b/%1#http://c/%1\n").arg(i);
        expected << QStringLiteral("http://a/%1").arg(i) << QStringLiteral("http://b/%1").arg(i)
                 << QStringLiteral("http://c/%1").arg(i);
    }
    const M3u8Playlist p = parse(text);
    EXPECT_EQ(urls(p), expected);
    ASSERT_EQ(p.channels.size(), 900);
    EXPECT_EQ(p.channels[899].name, "C299");
    EXPECT_EQ(p.channels[899].id, M3u8Channel::idForUrl("http://c/299"));
}

TEST(M3u8ParserTest, GroupsAndTheStickyGroup) {
    const M3u8Playlist p = parse(QStringLiteral("#EXTM3U\n"
                                                "#EXTINF:-1 group-title=\"B\",b1\nhttp://h/b1\n"
                                                "#EXTINF:-1,u1\nhttp://h/u1\n"
                                                "#EXTGRP:A\n"
                                                "#EXTINF:-1,a1\nhttp://h/a1\n"
                                                "#EXTINF:-1 group-title=\"Own\",o1\nhttp://h/o1\n"
                                                "#EXTGRP:\n"
                                                "#EXTINF:-1,a2\nhttp://h/a2\n"
                                                "#EXTINF:-1 group-title=\"B\",b2\nhttp://h/b2\n"));
    QStringList groups;
    for (const M3u8Channel& c : p.channels)
        groups << c.group;
    EXPECT_EQ(groups, (QStringList{"B", "Uncategorized", "A", "Own", "A", "B"}));
    // First use order, with "Uncategorized" moved last.
    EXPECT_EQ(p.groups, (QStringList{"B", "A", "Own", "Uncategorized"}));
    EXPECT_EQ(p.getChannelsByGroup("B").size(), 2);
    EXPECT_EQ(p.getChannelsByGroup("B")[1].name, "b2");
}

TEST(M3u8ParserTest, SameUrlInTwoEntriesSharesTheId) {
    const M3u8Playlist p = parse(QStringLiteral("#EXTM3U\n#EXTINF:-1,A\nhttp://h/same\n"
                                                "#EXTINF:-1,B\nhttp://h/same\n"));
    ASSERT_EQ(p.channels.size(), 2);
    EXPECT_EQ(p.channels[0].id, p.channels[1].id);
    EXPECT_NE(p.channels[0], p.channels[1]);
}

// Ids are hashed from the parser's own UTF-8, several URLs at a time: URLs whose padded UTF-8
// ends in different MD5 blocks share a batch, and the last batch is not full.
TEST(M3u8ParserTest, IdsMatchTheUrlsIdWhateverItsCharacters) {
    const QString loneSurrogate = QStringLiteral("http://h/lone-") + QChar(char16_t(0xD800)) + "x";
    QStringList list = {
        QStringLiteral("http://h/ascii"),
        QStringLiteral("http://h/caf\u00E9"),
        QStringLiteral("http://h/\u9891\u9053"),
        QStringLiteral("http://a.example/\u7EBF\U0001F600"),
        loneSurrogate,
        QStringLiteral("http://h/") + QString(3000, QChar(u'\u00E9')),
        QStringLiteral("http://h/a"),
        // Two-byte characters put the UTF-8 form past a block end the UTF-16 one stays before.
        QStringLiteral("http://h/") + QString(25, QChar(u'\u00E9')),
    };
    for (int i = 0; i < 190; ++i) {
        const int length = 10 + (i * 37) % 191;
        list << QStringLiteral("http://h/") + QString(length - 9, QChar(u'a' + i % 26));
    }
    QString text = QStringLiteral("#EXTM3U\n");
    for (const QString& url : list)
        text += QStringLiteral("#EXTINF:-1,Ch\n") + url + '\n';
    const M3u8Playlist p = parse(text);
    ASSERT_EQ(urls(p), list);
    for (const M3u8Channel& channel : p.channels) {
        SCOPED_TRACE(channel.url.toStdString());
        EXPECT_EQ(channel.id, M3u8Channel::idForUrl(channel.url));
    }
    // A pair is one four-byte character, not two three-byte halves.
    EXPECT_EQ(p.channels[3].id, "fc8f4286400c9a4c");
}

// A channel's texts share one block: each must still be kept, changed and freed on its own.
TEST(M3u8ParserTest, ChannelTextsStayIndependent) {
    const QString text = QStringLiteral(
        "#EXTM3U\n#EXTINF:-1 tvg-id=\"t1\" tvg-name=\"TV\" tvg-logo=\"http://l/1.png\",One\n"
        "http://a/1#http://a/2\n");
    QString name, url, logo;
    {
        M3u8Playlist p = parse(text);
        ASSERT_EQ(p.channels.size(), 2);
        const M3u8Channel second = p.channels[1];
        p.channels[0].name.append(QStringLiteral("-changed"));
        p.channels[0].url.prepend(QStringLiteral("x"));
        EXPECT_EQ(p.channels[0].name, "One-changed");
        EXPECT_EQ(p.channels[0].url, "xhttp://a/1");
        EXPECT_EQ(p.channels[0].id, M3u8Channel::idForUrl("http://a/1"));
        EXPECT_EQ(p.channels[1].name, "One");
        EXPECT_EQ(second.tvgId, "t1");
        EXPECT_EQ(second.logo, "http://l/1.png");
        name = p.channels[1].name;
        url = p.channels[1].url;
        logo = *p.channels[1].logo;
    }
    // The last holders of the blocks grow them in place.
    name.prepend(QStringLiteral(">"));
    url.append(QStringLiteral("?b=2"));
    logo.append(QString(200, u'z'));
    EXPECT_EQ(name, ">One");
    EXPECT_EQ(url, "http://a/2?b=2");
    EXPECT_EQ(logo, QStringLiteral("http://l/1.png") + QString(200, u'z'));
}

TEST(M3u8ParserTest, PlaylistNameAndHeaderValues) {
    const QString text = QStringLiteral("#EXTM3U refresh=90 refresh_at=\"2024-05-01T06:00:00\"\n"
                                        "#PLAYLIST: My List \n"
                                        "#EXTM3U x-tvg-url=\"http://second.example/g.xml\"\n"
                                        "#EXTINF:-1,A\nhttp://h/a\n");
    const M3u8Playlist own = parse(text);
    EXPECT_EQ(own.name, "My List");
    EXPECT_EQ(own.refreshInterval, std::chrono::minutes(90));
    ASSERT_TRUE(own.refreshAt);
    EXPECT_EQ(own.refreshAt->toDateTime(),
              QDateTime(QDate(2024, 5, 1), QTime(6, 0), Qt::LocalTime));
    EXPECT_FALSE(own.refreshAt->isUtc);
    EXPECT_EQ(own.epgUrl, "http://second.example/g.xml");
    EXPECT_EQ(parse(text, QStringLiteral("Source name")).name, "Source name");

    // A later unusable value clears what an earlier header line set.
    const M3u8Playlist cleared =
        parse(QStringLiteral("#EXTM3U refresh=\"12\" refresh_at=2024-05-01Z\n"
                             "#EXTM3U refresh=soon refresh_at=\"\"\n"));
    EXPECT_EQ(cleared.refreshInterval, std::nullopt);
    EXPECT_EQ(cleared.refreshAt, std::nullopt);
    // Only a whole "refresh" attribute counts, and "x-tvg-url" only when quoted.
    const M3u8Playlist other = parse(QStringLiteral("#EXTM3U x-refresh=12 x-tvg-url=bare\n"));
    EXPECT_EQ(other.refreshInterval, std::nullopt);
    EXPECT_EQ(other.epgUrl, std::nullopt);
}

TEST(M3u8ParserTest, TxtForm) {
    const M3u8Playlist p = parse(QStringLiteral("央视频道,#genre#\n"
                                                "CCTV-1,http://h/1.m3u8$线路一#http://h/1b.m3u8\n"
                                                "# comment\n"
                                                "卫视频道，#genre#\n"
                                                "湖南卫视 高清，http://h/hn.m3u8|User-Agent=Box\n"
                                                ",http://h/no-name\n"
                                                "No URL,/local/file\n"
                                                "空分组,#genre#\n"),
                                 QStringLiteral("Source"));
    ASSERT_EQ(p.channels.size(), 3);
    EXPECT_EQ(names(p), (QStringList{"CCTV-1", "CCTV-1", QStringLiteral("湖南卫视 高清")}));
    EXPECT_EQ(p.channels[0].group, QStringLiteral("央视频道"));
    EXPECT_EQ(p.channels[0].lineLabel, QStringLiteral("线路一"));
    EXPECT_EQ(p.channels[2].group, QStringLiteral("卫视频道"));
    EXPECT_EQ(p.channels[2].headers, (TextMap{{"User-Agent", "Box"}}));
    EXPECT_EQ(p.channels[2].duration, -1);
    // A group line with no channel after it is still listed.
    EXPECT_EQ(p.groups, (QStringList{QStringLiteral("央视频道"), QStringLiteral("卫视频道"),
                                     QStringLiteral("空分组")}));
    EXPECT_EQ(p.name, "Source");
    EXPECT_EQ(p.epgUrl, std::nullopt);
}

TEST(M3u8ParserTest, FormatTest) {
    // Two "name,url" lines among the first 20 make TXT; channels before any group line are
    // "Uncategorized", which is listed even though it entered first.
    const M3u8Playlist txt =
        parse(QStringLiteral("A,http://h/a\nB, rtmp://h/b\nG,#genre#\nC,http://h/c"));
    EXPECT_EQ(txt.channels.size(), 3);
    EXPECT_EQ(txt.groups, (QStringList{"G", "Uncategorized"}));

    // A first line #EXTM3U is never TXT, even with genre lines later.
    const M3u8Playlist m3u = parse(QStringLiteral("#EXTM3U\nA,http://h/a\nB,http://h/b\n"
                                                  "G,#genre#\n#EXTINF:-1,X\nhttp://h/x\n"));
    EXPECT_EQ(names(m3u), QStringList{"X"});

    // One "name,url" line alone is not enough.
    EXPECT_TRUE(parse(QStringLiteral("A,http://h/a\n")).channels.isEmpty());

    // Lines past the twentieth are not looked at.
    QString late;
    for (int i = 0; i < 20; ++i)
        late += QStringLiteral("# filler %1\n").arg(i);
    late += QStringLiteral("A,http://h/a\nB,http://h/b\n");
    EXPECT_TRUE(parse(late).channels.isEmpty());

    // A genre line wins even after an #EXTINF-less start.
    EXPECT_EQ(parse(QStringLiteral("\uFEFF 组，#genre#\r\rA，http://h/a")).channels.size(), 1);
}

// The summary's parse is the same parse, counting the channels instead of building them.
TEST(M3u8ParserTest, ASummaryHoldsWhatTheParseFinds) {
    const QString texts[] = {
        QStringLiteral("#EXTM3U\n#PLAYLIST:Den TV\n"
                       "#EXTINF:-1 group-title=\"B\",b1\nhttp://h/b1#http://h/b2#http://h/b1\n"
                       "#EXTINF:-1,u1\n/local/not-a-stream\n#EXTINF:-1,u2\nhttp://h/u2|User-Agent=X\n"
                       "#EXTGRP:A\n#EXTINF:-1,a1\nhttp://h/a1$线路一\n#EXTINF:-1,dangling\n"),
        QStringLiteral("央视频道,#genre#\nCCTV-1,http://h/1.m3u8$线路一#http://h/1b.m3u8\n"
                       ",http://h/no-name\n空分组,#genre#\n"),
        QStringLiteral("A,http://h/a\nB, rtmp://h/b\nG,#genre#\nC,http://h/c"),
        QStringLiteral("#EXTM3U\n#EXTINF:-1,A\n"),
        QString(),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const M3u8Playlist parsed = parse(text);
        const M3u8PlaylistSummary summary = M3u8Parser::summarize(PlaylistText(text));
        EXPECT_EQ(summary.channelCount, parsed.channels.size());
        EXPECT_EQ(summary.groups, parsed.groups);
        EXPECT_EQ(summary.name, parsed.name);
    }
    EXPECT_EQ(M3u8Parser::summarize(PlaylistText(texts[0])),
              (M3u8PlaylistSummary{4, {"B", "A", "Uncategorized"}, QStringLiteral("Den TV")}));
}

TEST(M3u8ParserTest, UnusableContent) {
    for (const QString& text : {QString(), QStringLiteral("\n\r\n  \n"),
                                QStringLiteral("<html><body>Not found</body></html>"),
                                QStringLiteral("#EXTM3U\n#EXTINF:-1,A\n")}) {
        const M3u8Playlist p = parse(text);
        EXPECT_TRUE(p.channels.isEmpty());
        EXPECT_TRUE(p.groups.isEmpty());
    }
}

TEST(M3u8ParserTest, StreamUrlTest) {
    for (const char* yes : {"http://a", "https://a", "rtsp://a", "rtsps://a", "rtspu://a",
                            "rtmp://a", "rtmps://a", "rtmpe://a", "rtmpt://a", "rtp://a",
                            "udp://@239.0.0.1:1234", "srt://a", "mms://a", "mmsh://a", "mmst://a"})
        EXPECT_TRUE(M3u8Parser::isStreamUrl(QString::fromUtf8(yes))) << yes;
    for (const char* no :
         {"", "HTTP://a", "ftp://a", "/path/x.ts", "file:///x", " http://a", "http:/a"})
        EXPECT_FALSE(M3u8Parser::isStreamUrl(QString::fromUtf8(no))) << no;
}

} // namespace
