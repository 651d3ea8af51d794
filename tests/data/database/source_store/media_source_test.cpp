#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QStringList>

#include "core/formatting/media_type.h"
#include "data/models/add_source_type.h"
#include "data/models/emby_config.h"
#include "data/models/jellyfin_config.h"
#include "data/models/local_config.h"
#include "data/models/m3u8_config.h"
#include "data/models/media_source.h"
#include "data/models/secret_class.h"
#include "data/models/smb_config.h"
#include "data/models/webdav_config.h"
#include "source_store_fixture.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;

MediaSource webdavSource() {
    MediaSource s;
    s.id = QStringLiteral("w1");
    s.name = QStringLiteral("Files");
    s.type = SourceType::webdav;
    s.config = Json::parse(R"({"serverUrl": "https://dav.example", "authType": "bearer",
                              "bearerToken": "tok-secret", "customHeaders": {"A": "1", "B": "2"},
                              "nested": [1, {"x": 2, "y": 3}]})");
    s.createdAt = Timestamp::fromMicros(1'705'312'800'000'000);
    s.updatedAt = s.createdAt;
    return s;
}

TEST(SourceType, FromNameIsExactAndCaseSensitive) {
    EXPECT_EQ(sourceTypeFromName(QStringLiteral("webdav")), SourceType::webdav);
    EXPECT_EQ(sourceTypeFromName(QStringLiteral("Emby")), std::nullopt);
    EXPECT_EQ(sourceTypeFromName(QStringLiteral("ftp")), std::nullopt);
    EXPECT_EQ(sourceTypeFromName(std::nullopt), std::nullopt);
    for (SourceType t : {SourceType::smb, SourceType::emby, SourceType::jellyfin,
                         SourceType::webdav, SourceType::m3u8, SourceType::local}) {
        EXPECT_EQ(sourceTypeFromName(toWire(t)), t);
    }
}

TEST(SourceType, LabelsCategoriesAndPrintedForms) {
    struct Row {
        SourceType type;
        const char* label;
        SourceCategory category;
    };
    const Row rows[] = {{SourceType::smb, "SMB", SourceCategory::fileShare},
                        {SourceType::emby, "Emby", SourceCategory::mediaServer},
                        {SourceType::jellyfin, "Jellyfin", SourceCategory::mediaServer},
                        {SourceType::webdav, "WebDAV", SourceCategory::fileShare},
                        {SourceType::m3u8, "IPTV", SourceCategory::stream},
                        {SourceType::local, "Local", SourceCategory::local}};
    for (const Row& r : rows) {
        EXPECT_EQ(sourceTypeLabel(r.type), QString::fromUtf8(r.label));
        EXPECT_EQ(sourceTypeCategory(r.type), r.category);
    }
    EXPECT_EQ(toString(SourceType::webdav), QStringLiteral("SourceType.webdav"));
    EXPECT_EQ(toString(SourceCategory::mediaServer), QStringLiteral("SourceCategory.mediaServer"));
    EXPECT_EQ(toString(CredentialStatus::needsReentry),
              QStringLiteral("CredentialStatus.needsReentry"));
    EXPECT_EQ(toString(MediaType::subtitle), QStringLiteral("MediaType.subtitle"));
    EXPECT_EQ(toString(AddSourceType::playlist), QStringLiteral("AddSourceType.playlist"));
    EXPECT_EQ(toString(WebDavAuthType::bearer), QStringLiteral("WebDavAuthType.bearer"));
    EXPECT_EQ(toString(SecretClass::device), QStringLiteral("SecretClass.device"));
    EXPECT_EQ(toWire(SecretClass::portable), QStringLiteral("portable"));
    EXPECT_EQ(secretClassFromWire(QStringLiteral("device")), SecretClass::device);
    EXPECT_EQ(secretClassFromWire(QStringLiteral("Device")), std::nullopt);
}

TEST(CredentialStatus, ProblemStates) {
    EXPECT_FALSE(isProblem(CredentialStatus::ok));
    EXPECT_FALSE(isProblem(CredentialStatus::pending));
    EXPECT_TRUE(isProblem(CredentialStatus::unavailable));
    EXPECT_TRUE(isProblem(CredentialStatus::needsReentry));
    EXPECT_TRUE(isProblem(CredentialStatus::rejectedByServer));
}

TEST(MediaSource, EqualityIsDeepAndIgnoresKeyOrder) {
    const MediaSource a = webdavSource();
    MediaSource b = a;
    b.config = Json::parse(R"({"nested": [1, {"y": 3, "x": 2.0}],
                              "customHeaders": {"B": "2", "A": "1"}, "bearerToken": "tok-secret",
                              "authType": "bearer", "serverUrl": "https://dav.example"})");
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));

    MediaSource c = a;
    c.config["nested"] = Json::parse(R"([{"x": 2, "y": 3}, 1])"); // lists keep their order
    EXPECT_NE(a, c);

    MediaSource d = a;
    d.credentialStatus = CredentialStatus::rejectedByServer;
    EXPECT_NE(a, d);

    MediaSource e = a;
    e.createdAt = a.createdAt.toUtc();
    EXPECT_NE(a, e);
}

TEST(MediaSource, JsonFormHasNoCredentialStatusAndDartLikeTimes) {
    MediaSource s = webdavSource();
    s.credentialStatus = CredentialStatus::needsReentry;
    s.createdAt = Timestamp::fromMicros(1'705'312'800'123'000, true);
    s.updatedAt = Timestamp::fromMicros(1'705'312'800'123'456, true);
    s.lastAccess = Timestamp::fromMicros(1'705'312'800'000'000, true);
    const Json j = s.toJson();
    QStringList keys;
    for (const auto& [key, value] : j.items())
        keys << QString::fromStdString(key);
    EXPECT_EQ(keys, QStringList({"id", "name", "type", "icon", "config", "isOnline", "lastAccess",
                                 "createdAt", "updatedAt"}));
    EXPECT_EQ(j["type"], "webdav");
    EXPECT_TRUE(j["icon"].is_null());
    EXPECT_EQ(j["config"], s.config);
    EXPECT_EQ(j["createdAt"], "2024-01-15T10:00:00.123Z");
    EXPECT_EQ(j["updatedAt"], "2024-01-15T10:00:00.123456Z");
    EXPECT_EQ(j["lastAccess"], "2024-01-15T10:00:00.000Z");
    EXPECT_FALSE(QString::fromStdString(j.dump()).contains(QStringLiteral("eentry")));

    s.createdAt = s.createdAt.toLocal();
    const QString local = QString::fromStdString(s.toJson()["createdAt"].get<std::string>());
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.123$)"))
                    .match(local)
                    .hasMatch())
        << local.toStdString();
}

TEST(MediaSource, StringFormHidesSecretFields) {
    MediaSource s = webdavSource();
    s.config["password"] = "hunter2";
    const QString text = s.toString();
    EXPECT_FALSE(text.contains(QStringLiteral("tok-secret"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("type: SourceType.webdav")));
    EXPECT_TRUE(text.contains(QStringLiteral("credentialStatus: CredentialStatus.ok")));
}

// After the store puts a sealed password back into the playlist URL, every text form of the
// source that can reach a log must still hide it, whatever the URL looks like.
TEST(MediaSource, StringFormHidesAPlaylistPasswordPutBackIntoTheUrl) {
    const struct {
        const char* url;
        const char* kept;
    } cases[] = {
        {"http://viewer:pl-pass-1@127.0.0.1:8080/list.m3u8", "127.0.0.1:8080/list.m3u8"},
        {"https://viewer:pl-pass-1@iptv.example/get.php?type=m3u", "iptv.example/get.php"},
        {"http://:pl-pass-1@iptv.example/list.m3u", "iptv.example/list.m3u"},
        {"http://viewer:pl%2Dpass-1@iptv.example/a b.m3u8", "iptv.example/a"},
        {"http://viewer:pl-pass-1@[::1]:9000/list.m3u8?x=1#top", "[::1]:9000/list.m3u8"},
        // Typed as the user knows it, not percent-encoded.
        {"http://viewer:my pl-pass-1@iptv.example/list.m3u", "iptv.example/list.m3u"},
        {"http://viewer:pl-pass-1\"x@iptv.example/list.m3u", "iptv.example/list.m3u"},
        {"http://viewer:pl-pass-1\u00e9@iptv.example/list.m3u", "iptv.example/list.m3u"},
        {"http://viewer:pl-pass-1<x>@iptv.example/list.m3u", "iptv.example/list.m3u"},
        {"http://viewer:pl-pass-1,x@iptv.example/list.m3u", "iptv.example/list.m3u"},
    };
    for (const auto& c : cases) {
        const QString url = QString::fromUtf8(c.url);
        MediaSource s;
        s.id = QStringLiteral("p1");
        s.name = QStringLiteral("TV");
        s.type = SourceType::m3u8;
        s.config = M3u8Config{url}.toJson();
        s.config["playlistPassword"] = "pl-pass-1";
        const QString texts[] = {s.toString(), M3u8Config::fromJson(s.config).toString()};
        for (const QString& text : texts) {
            EXPECT_FALSE(text.contains(QStringLiteral("pl-pass-1"))) << text.toStdString();
            EXPECT_FALSE(text.contains(QStringLiteral("pl%2Dpass-1"))) << text.toStdString();
            // Nor any of the user information.
            EXPECT_FALSE(text.contains(u'@')) << text.toStdString();
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.kept))) << text.toStdString();
        }
    }
}

TEST(MediaSource, FactoriesMakeFreshOfflineSources) {
    ScriptedClock clock;
    SmbConfig smb{QStringLiteral("nas")};
    const MediaSource a = MediaSource::smb(smb, QStringLiteral("NAS"));
    const MediaSource b = MediaSource::smb(smb, QStringLiteral("NAS"));
    EXPECT_NE(a.id, b.id);
    EXPECT_TRUE(
        QRegularExpression(
            QStringLiteral("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$"))
            .match(a.id)
            .hasMatch())
        << a.id.toStdString();
    EXPECT_EQ(a.type, SourceType::smb);
    EXPECT_EQ(a.name, QStringLiteral("NAS"));
    EXPECT_EQ(a.icon, std::nullopt);
    EXPECT_EQ(a.config, smb.toJson());
    EXPECT_FALSE(a.isOnline);
    EXPECT_EQ(a.lastAccess, std::nullopt);
    EXPECT_EQ(a.createdAt, clock.now());
    EXPECT_EQ(a.createdAt, a.updatedAt);
    EXPECT_FALSE(a.createdAt.isUtc);
    EXPECT_EQ(a.credentialStatus, CredentialStatus::ok);

    EmbyConfig emby{{QStringLiteral("http://e")}};
    emby.deviceId = QStringLiteral("d");
    JellyfinConfig jf{{QStringLiteral("http://j")}};
    jf.deviceId = QStringLiteral("d");
    EXPECT_EQ(MediaSource::emby(emby, "E").type, SourceType::emby);
    EXPECT_EQ(MediaSource::jellyfin(jf, "J").type, SourceType::jellyfin);
    EXPECT_EQ(MediaSource::local(LocalConfig{QStringLiteral("/srv")}, "L").type, SourceType::local);
    EXPECT_EQ(MediaSource::m3u8(M3u8Config{QStringLiteral("p")}, "T").type, SourceType::m3u8);
}

TEST(MediaSource, CopyWithReplacesTheGivenFields) {
    const MediaSource s = webdavSource();
    const MediaSource renamed = s.copyWith(
        {.name = QStringLiteral("Other"), .credentialStatus = CredentialStatus::pending});
    EXPECT_EQ(renamed.name, QStringLiteral("Other"));
    EXPECT_EQ(renamed.credentialStatus, CredentialStatus::pending);
    EXPECT_EQ(renamed.copyWith({.name = s.name, .credentialStatus = s.credentialStatus}), s);

    MediaSource withIcon = s;
    withIcon.icon = QStringLiteral("star");
    EXPECT_EQ(withIcon.copyWith({.icon = std::optional<QString>()}).icon, std::nullopt);
    EXPECT_EQ(withIcon.copyWith({}).icon, QStringLiteral("star"));
}

} // namespace
} // namespace kestro::test
