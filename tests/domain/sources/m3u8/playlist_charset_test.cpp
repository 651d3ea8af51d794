#include <QStringDecoder>
#include <QStringEncoder>
#include <gtest/gtest.h>

#include "domain/sources/m3u8/m3u8_parser.h"
#include "domain/sources/m3u8/m3u8_type_detector.h"
#include "domain/sources/m3u8/playlist_charset.h"

using namespace kestro;

namespace {

const QString kChinese = QStringLiteral("中文");
const QByteArray kGbkChinese = QByteArray::fromHex("d6d0cec4");

QByteArray encode(const char* charset, const QString& text) {
    QStringEncoder encoder(charset);
    EXPECT_TRUE(encoder.isValid()) << charset;
    return encoder.encode(text);
}

QStringList playlistTextLines(const PlaylistText& text) {
    QStringList lines;
    text.forEachLine([&lines](QStringView line) {
        lines << line.toString();
        return true;
    });
    return lines;
}

// What the strict decoders are built on, as this machine's Qt and ICU behave. Should an
// upgrade change one of these, the strict forms need another look.
TEST(PlaylistCharsetTest, TheConverterFactsStrictDecodingRestsOn) {
    const auto stateless = QStringDecoder::Flag::Stateless;
    // ICU's "GBK" never reports an error: 0xFF 0x80 come out as U+F8F5 and the euro sign.
    {
        QStringDecoder gbk("GBK", stateless);
        ASSERT_TRUE(gbk.isValid());
        const QString text = gbk.decode(QByteArray::fromHex("d6d0ff80"));
        EXPECT_FALSE(gbk.hasError());
        EXPECT_EQ(text, QStringLiteral("中\uF8F5€"));
    }
    // GB18030 does report them when stateless, and a truncated pair only when stateless.
    {
        QStringDecoder gb("GB18030", stateless);
        const QString text = gb.decode(QByteArray::fromHex("d6d0ff80"));
        EXPECT_EQ(text, QStringLiteral("中\uFFFD\uFFFD"));
        EXPECT_TRUE(gb.hasError());
        QStringDecoder cut("GB18030", stateless);
        const QString truncated = cut.decode(QByteArray::fromHex("d6d0ce"));
        EXPECT_EQ(truncated, QStringLiteral("中"));
        EXPECT_TRUE(cut.hasError());
        QStringDecoder stateful("GB18030");
        EXPECT_EQ(QString(stateful.decode(QByteArray::fromHex("d6d0ce"))), QStringLiteral("中"));
        EXPECT_FALSE(stateful.hasError());
    }
    // ...but it accepts GB18030's four-byte sequences, which are not GBK.
    {
        QStringDecoder gb("GB18030", stateless);
        EXPECT_EQ(QString(gb.decode(QByteArray::fromHex("8139ef30"))), QStringLiteral("\u3401"));
        EXPECT_FALSE(gb.hasError());
    }
    // A stateful UTF-8 decoder drops a truncated tail without an error.
    {
        QStringDecoder stateful(QStringDecoder::Utf8);
        EXPECT_EQ(QString(stateful.decode(QByteArray::fromHex("e4b8ade6"))), QStringLiteral("中"));
        EXPECT_FALSE(stateful.hasError());
        QStringDecoder strict(QStringDecoder::Utf8, stateless);
        const QString text = strict.decode(QByteArray::fromHex("e4b8ade6"));
        EXPECT_EQ(text, QStringLiteral("中\uFFFD"));
        EXPECT_TRUE(strict.hasError());
    }
}

TEST(PlaylistCharsetTest, DecodingCases) {
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<QString> contentType;
        QString expected;
    };
    const QByteArray utf8 = kChinese.toUtf8();
    const QByteArray latin1Cafe = QByteArray::fromHex("636166e9");
    const Case cases[] = {
        {"empty", QByteArray(), QStringLiteral("text/plain; charset=gbk"), QString()},
        {"UTF-8 without a content type", utf8, std::nullopt, kChinese},
        {"GBK without a content type: UTF-8 fails, GBK succeeds", kGbkChinese, std::nullopt,
         kChinese},
        {"declared GB2312 decodes with GBK", kGbkChinese,
         QStringLiteral("text/plain; charset=GB2312"), kChinese},
        {"quoted and spaced charset name", kGbkChinese,
         QStringLiteral("text/plain;Charset = \"gb-2312\""), kChinese},
        {"declared GB18030", kGbkChinese, QStringLiteral("audio/x-mpegurl; charset=gb18030"),
         kChinese},
        {"unknown name falls back to UTF-8", utf8, QStringLiteral("text/plain; charset=x-unheard"),
         kChinese},
        {"unknown name falls back to GBK", kGbkChinese,
         QStringLiteral("text/plain; charset=x-unheard"), kChinese},
        {"declared Latin-1 wins over UTF-8", latin1Cafe,
         QStringLiteral("text/plain; charset=ISO-8859-1"), QStringLiteral("café")},
        {"a Windows code page", QByteArray::fromHex("80"),
         QStringLiteral("text/plain; charset=cp1252"), QStringLiteral("€")},
        {"Shift-JIS", encode("Shift_JIS", QStringLiteral("テレビ")),
         QStringLiteral("text/plain; charset=Shift_JIS"), QStringLiteral("テレビ")},
        {"UTF-16 with its byte-order mark", QByteArray::fromHex("fffe2d4e8765"),
         QStringLiteral("text/plain; charset=utf-16"), kChinese},
        // A declared decoder that fails falls through to the cascade.
        {"declared UTF-8 that is really GBK", kGbkChinese,
         QStringLiteral("text/plain; charset=utf-8"), kChinese},
        {"declared ASCII with high bytes", kGbkChinese,
         QStringLiteral("text/plain; charset=us-ascii"), kChinese},
        {"declared UTF-16 with an odd byte count", utf8 + "a",
         QStringLiteral("text/plain; charset=utf-16le"), kChinese + QStringLiteral("a")},
        // Neither UTF-8 nor GBK: UTF-8 with U+FFFD.
        {"neither UTF-8 nor GBK", QByteArray("ok\xff\xfe"), std::nullopt,
         QStringLiteral("ok\uFFFD\uFFFD")},
        {"GB18030 four-byte sequence is not GBK", QByteArray::fromHex("8139ef30"), std::nullopt,
         QStringLiteral("\uFFFD9\uFFFD0")},
        // "e4 b8" alone would pass as one GBK pair.
        {"UTF-8 cut mid-character keeps a replacement", QByteArray::fromHex("41f09f98"),
         std::nullopt, QStringLiteral("A\uFFFD\uFFFD\uFFFD")},
        {"GBK cut mid-pair is no GBK", QByteArray::fromHex("d6d0ce"), std::nullopt,
         QStringLiteral("\uFFFD\uFFFD\uFFFD")},
        {"the byte-order mark stays as U+FEFF", QByteArray("\xef\xbb\xbf#EXTM3U"), std::nullopt,
         QStringLiteral("\uFEFF#EXTM3U")},
        // A byte-order mark comes before the declaration and the guesses.
        {"UTF-16LE with its byte-order mark and no charset", QByteArray::fromHex("fffe2d4e8765"),
         std::nullopt, kChinese},
        {"UTF-16BE with its byte-order mark and no charset", QByteArray::fromHex("feff4e2d6587"),
         std::nullopt, kChinese},
        {"a UTF-16 byte-order mark over a declared GBK", QByteArray::fromHex("fffe2d4e8765"),
         QStringLiteral("text/plain; charset=gbk"), kChinese},
        {"a UTF-8 byte-order mark over a declared Latin-1", "\xef\xbb\xbf" + utf8,
         QStringLiteral("text/plain; charset=iso-8859-1"), QStringLiteral("\uFEFF") + kChinese},
        {"a lone surrogate in UTF-16 reads as U+FFFD", QByteArray::fromHex("fffe4100dcde4200"),
         std::nullopt, QStringLiteral("A\uFFFDB")},
        {"a declared UTF-16 keeps its surrogate pairs", QByteArray::fromHex("3dd800de"),
         QStringLiteral("text/plain; charset=utf-16le"), QStringLiteral("\U0001F600")},
        // A mark the rest does not live up to decides nothing.
        {"a UTF-16 byte-order mark before an odd byte count", QByteArray::fromHex("fffe41"),
         std::nullopt, QStringLiteral("\uFFFD\uFFFDA")},
        // Line ends inside what would otherwise be one character.
        {"a UTF-8 lead byte before a line end", QByteArray::fromHex("41e40a42"), std::nullopt,
         QStringLiteral("A\uFFFD\nB")},
        {"a GBK lead byte before a line end", QByteArray::fromHex("d6d00d0ad60a"), std::nullopt,
         QStringLiteral("\uFFFD\uFFFD\r\n\uFFFD\n")},
        {"GBK lines with every kind of end", kGbkChinese + "\r\n \r" + kGbkChinese + "\n\n",
         QStringLiteral("text/plain; charset=gbk"),
         kChinese + QStringLiteral("\r\n \r") + kChinese + QStringLiteral("\n\n")},
        {"a byte-order mark and blank lines", QByteArray("\xef\xbb\xbf\n \t\nA\n\xef\xbb\xbf"),
         std::nullopt, QStringLiteral("\uFEFF\n \t\nA\n\uFEFF")},
        {"Shift-JIS lines", encode("Shift_JIS", QStringLiteral("テレビ\nニュース\r\n")),
         QStringLiteral("text/plain; charset=shift_jis"), QStringLiteral("テレビ\nニュース\r\n")},
        {"Latin-1 lines", latin1Cafe + "\r" + latin1Cafe, QStringLiteral("text/plain; charset=latin1"),
         QStringLiteral("café\rcafé")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(PlaylistCharset::decode(c.bytes, c.contentType), c.expected);
        // Read line by line from the bytes, the same lines as from the whole text.
        EXPECT_EQ(playlistTextLines(PlaylistText::fromBytes(c.bytes, c.contentType)),
                  playlistTextLines(PlaylistText(c.expected)));
    }
    // Big5 is not in the registry: its bytes go through the cascade (here they pass as GBK
    // and read as other characters).
    EXPECT_NE(PlaylistCharset::decode(encode("Big5", kChinese),
                                      QStringLiteral("text/plain; charset=big5")),
              kChinese);
}

// Whole playlists as servers publish them, from bytes to channels.
TEST(PlaylistCharsetTest, PlaylistsInTheirPublishedEncodings) {
    const QString m3u = QStringLiteral("#EXTM3U\n"
                                       "#EXTINF:-1 group-title=\"央视频道\",CCTV-1 综合\n"
                                       "http://127.0.0.1/a/1.m3u8\n"
                                       "#EXTINF:-1 group-title=\"卫视频道\",湖南卫视\n"
                                       "http://127.0.0.1/a/2.m3u8\n");
    const QString txt = QStringLiteral("央视频道,#genre#\r\n"
                                       "CCTV-1 综合,http://127.0.0.1/a/1.m3u8\r\n"
                                       "卫视频道,#genre#\r\n"
                                       "湖南卫视,http://127.0.0.1/a/2.m3u8\r\n");
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<QString> contentType;
    };
    const Case cases[] = {
        {"UTF-8", m3u.toUtf8(), QStringLiteral("application/vnd.apple.mpegurl")},
        {"UTF-8 with a byte-order mark", "\xef\xbb\xbf" + m3u.toUtf8(), std::nullopt},
        {"GBK without a charset", encode("GBK", m3u), QStringLiteral("text/plain")},
        {"GBK declared as gb2312", encode("GBK", m3u),
         QStringLiteral("text/plain; charset=gb2312")},
        {"TXT in UTF-8 with a byte-order mark", "\xef\xbb\xbf" + txt.toUtf8(), std::nullopt},
        {"TXT in GBK", encode("GBK", txt), std::nullopt},
        {"UTF-16LE with a byte-order mark", encode("UTF-16LE", u'\uFEFF' + m3u),
         QStringLiteral("audio/x-mpegurl")},
        {"TXT in UTF-16BE with a byte-order mark", encode("UTF-16BE", u'\uFEFF' + txt),
         std::nullopt},
    };
    // The fixture really is GBK: the first group name in its two-byte form.
    ASSERT_TRUE(encode("GBK", txt).startsWith(QByteArray::fromHex("d1ebcad3c6b5b5c0")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const M3u8Playlist playlist =
            M3u8Parser::parse(PlaylistCharset::decode(c.bytes, c.contentType));
        EXPECT_EQ(M3u8Parser::parse(PlaylistText::fromBytes(c.bytes, c.contentType)), playlist);
        ASSERT_EQ(playlist.channels.size(), 2);
        EXPECT_EQ(playlist.channels[0].name, QStringLiteral("CCTV-1 综合"));
        EXPECT_EQ(playlist.channels[1].name, QStringLiteral("湖南卫视"));
        EXPECT_EQ(playlist.groups,
                  (QStringList{QStringLiteral("央视频道"), QStringLiteral("卫视频道")}));
    }
}

// A list of several megabytes read from bytes the text owns: its last reading gives the pages
// of what it read back on the way, and must still see every line as it was; bytes another holder
// shares are left as they are.
TEST(PlaylistCharsetTest, ALastReadingOfOwnedBytesSeesEveryLineAndSparesSharedOnes) {
    QString m3u = QStringLiteral("#EXTM3U\n");
    for (int i = 0; i < 40000; ++i) {
        m3u += QStringLiteral("#EXTINF:-1 tvg-logo=\"http://127.0.0.1/l/%1.png\" "
                              "group-title=\"分组%2\",频道%1\nhttp://127.0.0.1/s/%1.m3u8\n")
                   .arg(i)
                   .arg(i % 7);
    }
    const M3u8Playlist expected = M3u8Parser::parse(m3u);
    ASSERT_EQ(expected.channels.size(), 40000);
    struct Case {
        const char* what;
        QByteArray bytes;
        std::optional<QString> contentType;
    };
    const Case cases[] = {
        {"UTF-8", m3u.toUtf8(), std::nullopt},
        {"GBK", encode("GBK", m3u), QStringLiteral("audio/x-mpegurl; charset=GBK")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Several times the step the pages go back in.
        ASSERT_GT(c.bytes.size(), 3 << 20);
        QByteArray owned(c.bytes.constData(), c.bytes.size());
        EXPECT_EQ(M3u8Parser::parse(PlaylistText::fromBytes(std::move(owned), c.contentType)),
                  expected);
        owned = QByteArray(c.bytes.constData(), c.bytes.size());
        const M3u8DetectionResult detected = M3u8TypeDetector::detect(
            PlaylistText::fromBytes(std::move(owned), c.contentType), QStringLiteral("http://h/"));
        ASSERT_TRUE(detected.iptvPlaylist);
        EXPECT_EQ(*detected.iptvPlaylist, expected);

        const QByteArray shared(c.bytes.constData(), c.bytes.size());
        QByteArray held = shared;
        EXPECT_EQ(M3u8Parser::parse(PlaylistText::fromBytes(std::move(held), c.contentType)),
                  expected);
        EXPECT_EQ(shared, c.bytes);
    }
}

} // namespace
