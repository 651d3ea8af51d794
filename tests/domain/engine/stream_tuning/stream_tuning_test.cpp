/*
 * Checks how a stream URL is sorted by scheme and host into a kind of source, and which player
 * option texts each kind gets. The first table turns a URL into a StreamTuningKind and three
 * yes-or-no answers; the second starts from the kind, with liveness and a TLS text, so the two
 * tables meet only in the enum. Expected texts are joined from shared constants, so a changed
 * option list shows up in several cases at once. The last tests pin fixed strings and keep the
 * file protocol out of remote opens.
 */
#include <QStringList>
#include <gtest/gtest.h>

#include "domain/engine/stream_tuning.h"

using namespace kestro;

namespace {

const QString kReconnect = QStringLiteral(
    "reconnect=1,reconnect_streamed=1,reconnect_on_network_error=1,reconnect_on_http_error=5xx,"
    "reconnect_delay_max=5");
const QString kLocalDefaults =
    QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                   "protocol_whitelist=[udp,rtp,tcp,tls,data,file,http,https,crypto]");
// Equal to the local defaults except that file is absent from the whitelist, which keeps an http
// open from reaching files on this machine.
const QString kRemoteHttpDefaults =
    QStringLiteral("seg_max_retry=5,strict=experimental,allowed_extensions=ALL,"
                   "protocol_whitelist=[udp,rtp,tcp,tls,data,http,https,crypto]");

struct UrlCase {
    const char* url;
    StreamTuningKind kind;
    bool smbProxy;
};

// GoogleTest finds this through argument-dependent lookup, so it must stay in the namespace of
// UrlCase. Without it a failing parameter would be printed as raw bytes.
void PrintTo(const UrlCase& c, std::ostream* os) {
    *os << '"' << c.url << '"';
}

class ClassifyForTuning : public ::testing::TestWithParam<UrlCase> {};

TEST_P(ClassifyForTuning, GivesTheKindAndProxyNeed) {
    const UrlCase& c = GetParam();
    const QString url = QString::fromUtf8(c.url);
    EXPECT_EQ(classifyForTuning(url), c.kind) << c.url;
    EXPECT_EQ(needsSmbProxyTuning(url), c.smbProxy) << c.url;
    EXPECT_EQ(isRemoteHttpStreamUrl(url), c.kind == StreamTuningKind::remoteHttp) << c.url;
    EXPECT_EQ(isRemoteStreamUrl(url), c.kind != StreamTuningKind::localOrLoopback) << c.url;
}

INSTANTIATE_TEST_SUITE_P(
    Urls, ClassifyForTuning,
    ::testing::Values(
        UrlCase{"https://192.168.1.20:8920/videos/1/stream", StreamTuningKind::remoteHttp, false},
        UrlCase{"HTTP://Media.Example.com/a.mkv", StreamTuningKind::remoteHttp, false},
        UrlCase{"rtmp://live.example.com/app/key", StreamTuningKind::otherRemote, false},
        UrlCase{"RTSP://cam.example.com/stream1", StreamTuningKind::otherRemote, false},
        UrlCase{"udp://239.0.0.1:1234", StreamTuningKind::otherRemote, false},
        UrlCase{"srt://10.0.0.5:9000", StreamTuningKind::otherRemote, false},
        UrlCase{"mmsh://media.example.com/x", StreamTuningKind::otherRemote, false},
        // Loopback hosts, bracketed IPv6 included, are local whatever the scheme.
        UrlCase{"http://127.0.0.1:41234/stream/abc", StreamTuningKind::localOrLoopback, true},
        UrlCase{"  https://localhost/stream/x  ", StreamTuningKind::localOrLoopback, true},
        UrlCase{"http://[::1]:8080/stream/a", StreamTuningKind::localOrLoopback, true},
        UrlCase{"http://127.0.0.1:41234/other/abc", StreamTuningKind::localOrLoopback, false},
        UrlCase{"rtsp://127.0.0.1/cam", StreamTuningKind::localOrLoopback, false},
        UrlCase{"file:///home/user/a.mkv", StreamTuningKind::localOrLoopback, false},
        UrlCase{"/home/user/Videos/a b.mkv", StreamTuningKind::localOrLoopback, false},
        UrlCase{"ftp://files.example.com/a.mkv", StreamTuningKind::localOrLoopback, false},
        UrlCase{"", StreamTuningKind::localOrLoopback, false},
        UrlCase{"udp://@:1234", StreamTuningKind::otherRemote, false},
        // The proxy is only ever reached over http(s).
        UrlCase{"rtsp://localhost/stream/x", StreamTuningKind::localOrLoopback, false}));

struct OptionsCase {
    StreamTuningKind kind;
    bool live;
    // Null stands for no TLS text at all; an empty string is a text that is present but must add
    // nothing, not even a comma.
    const char* tls;
    QString stream;
    QString demuxer;
    // Compared as text: live remote streams expect 10, other remote ones 30, and local or loopback
    // sources 0 whether live or not.
    const char* timeout;
};

void PrintTo(const OptionsCase& c, std::ostream* os) {
    *os << toString(c.kind).toStdString() << (c.live ? " live" : "") << (c.tls ? " with TLS" : "");
}

class TuningOptions : public ::testing::TestWithParam<OptionsCase> {};

TEST_P(TuningOptions, GivesTheOptionTexts) {
    const OptionsCase& c = GetParam();
    // The pointer is tested before the conversion because QString::fromUtf8 accepts null and gives
    // a null string, which would make an absent text look like an empty one.
    const std::optional<QString> tls =
        c.tls ? std::optional<QString>(QString::fromUtf8(c.tls)) : std::nullopt;
    EXPECT_EQ(streamLavfOptions(c.kind, tls), c.stream);
    EXPECT_EQ(demuxerLavfOptions(c.kind, tls), c.demuxer);
    EXPECT_EQ(networkTimeout(c.kind, c.live), QString::fromUtf8(c.timeout));
}

const QString kOtherRemoteWhitelist = QStringLiteral(
    "protocol_whitelist=[udp,rtp,srtp,tcp,tls,data,http,https,crypto,rtmp,rtmps,rtmpe,rtmpt,"
    "rtmpte,rtmpts,ffrtmpcrypt,ffrtmphttp,srt,libsrt,mmsh,mmst]");
// The number between the percent signs is the length of the value behind it: /a/ca.pem has nine
// characters.
const char* kTls = "tls_verify=1,ca_file=%9%/a/ca.pem";

INSTANTIATE_TEST_SUITE_P(
    Kinds, TuningOptions,
    ::testing::Values(
        OptionsCase{StreamTuningKind::remoteHttp, true, nullptr, kReconnect,
                    kRemoteHttpDefaults + "," + kReconnect, "10"},
        OptionsCase{StreamTuningKind::remoteHttp, false, "", kReconnect,
                    kRemoteHttpDefaults + "," + kReconnect, "30"},
        OptionsCase{StreamTuningKind::remoteHttp, false, kTls, kReconnect + "," + kTls,
                    kRemoteHttpDefaults + "," + kReconnect + "," + kTls, "30"},
        OptionsCase{StreamTuningKind::otherRemote, false, nullptr, "", kOtherRemoteWhitelist, "30"},
        OptionsCase{StreamTuningKind::otherRemote, true, kTls, kTls,
                    kOtherRemoteWhitelist + "," + kTls, "10"},
        OptionsCase{StreamTuningKind::localOrLoopback, true, nullptr, "", kLocalDefaults, "0"},
        OptionsCase{StreamTuningKind::localOrLoopback, false, kTls, kTls,
                    kLocalDefaults + "," + kTls, "0"}));

TEST(StreamTuning, FixedTextsAndNames) {
    EXPECT_EQ(httpReconnectOptions(), kReconnect);
    EXPECT_EQ(veluneDemuxerDefaults(), kLocalDefaults);
    EXPECT_EQ(toString(StreamTuningKind::otherRemote), "StreamTuningKind.otherRemote");
}

TEST(StreamTuning, RemoteOpensNeverAllowLocalFiles) {
    for (StreamTuningKind kind : {StreamTuningKind::remoteHttp, StreamTuningKind::otherRemote}) {
        const QString demuxer = demuxerLavfOptions(kind, std::nullopt);
        const qsizetype start = demuxer.indexOf(QLatin1String("protocol_whitelist=["));
        // Without a whitelist the list cut out below would have no entries, and the check for file
        // would pass without testing anything.
        ASSERT_GE(start, 0) << toString(kind).toStdString();
        // Keeps what follows the first [ and then what precedes the first ], so
        // protocol_whitelist=[udp,rtp] becomes udp,rtp. Splitting that at the commas compares
        // whole names, not substrings.
        const QString list = demuxer.mid(start).section(QLatin1Char('['), 1).section(']', 0, 0);
        EXPECT_FALSE(list.split(QLatin1Char(',')).contains(QLatin1String("file")))
            << toString(kind).toStdString();
    }
}

} // namespace
