#include <gtest/gtest.h>

#include <functional>

#include "data/models/emby_config.h"
#include "data/models/jellyfin_config.h"
#include "data/models/local_config.h"
#include "data/models/m3u8_config.h"
#include "data/models/smb_config.h"
#include "data/models/source_config_error.h"
#include "data/models/webdav_config.h"
#include "source_store_fixture.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;

// Decodes with the kind's reader and answers the record's JSON form.
using Reader = std::function<Json(const Json&)>;
template <typename C> Reader readerOf() {
    return [](const Json& map) { return C::fromJson(map).toJson(); };
}

enum class Outcome { reads, typeError, argumentError };

struct ReaderCase {
    const char* name;
    Reader read;
    const char* input;
    Outcome outcome;
    // The record's JSON form when it reads, else the error text.
    const char* expected;
};

void PrintTo(const ReaderCase& c, std::ostream* os) {
    *os << c.name;
}

class ConfigReaders : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(ConfigReaders, ReadOrFailWithTheirText) {
    const ReaderCase& c = GetParam();
    const Json input = Json::parse(c.input);
    switch (c.outcome) {
    case Outcome::reads:
        EXPECT_EQ(c.read(input).dump(), Json::parse(c.expected).dump());
        break;
    case Outcome::typeError:
        try {
            c.read(input);
            ADD_FAILURE() << "read without complaint";
        } catch (const ConfigTypeError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.expected));
        }
        break;
    case Outcome::argumentError:
        try {
            c.read(input);
            ADD_FAILURE() << "read without complaint";
        } catch (const ConfigArgumentError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.expected));
        }
        break;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ConfigReaders,
    ::testing::Values(
        ReaderCase{"SmbHostOnly", readerOf<SmbConfig>(), R"({"host": "nas"})", Outcome::reads,
                   R"({"host": "nas", "share": null, "startPath": null, "username": null,
                       "password": null, "port": 445, "domain": null})"},
        ReaderCase{"SmbFractionalPortTruncates", readerOf<SmbConfig>(),
                   R"({"host": "nas", "port": 139.9})", Outcome::reads,
                   R"({"host": "nas", "share": null, "startPath": null, "username": null,
                       "password": null, "port": 139, "domain": null})"},
        ReaderCase{"SmbNegativeFractionTruncatesTowardZero", readerOf<SmbConfig>(),
                   R"({"host": "nas", "port": -1.5})", Outcome::reads,
                   R"({"host": "nas", "share": null, "startPath": null, "username": null,
                       "password": null, "port": -1, "domain": null})"},
        ReaderCase{"SmbNullPortTakesDefault", readerOf<SmbConfig>(),
                   R"({"host": "nas", "port": null, "extra": 1})", Outcome::reads,
                   R"({"host": "nas", "share": null, "startPath": null, "username": null,
                       "password": null, "port": 445, "domain": null})"},
        ReaderCase{"SmbMissingHost", readerOf<SmbConfig>(), R"({"port": 445})", Outcome::typeError,
                   "SmbConfig.host: required text is missing"},
        ReaderCase{"SmbNullHost", readerOf<SmbConfig>(), R"({"host": null})", Outcome::typeError,
                   "SmbConfig.host: required text is missing"},
        ReaderCase{"SmbNumericHost", readerOf<SmbConfig>(), R"({"host": 7})", Outcome::typeError,
                   "SmbConfig.host: expected text, got number"},
        ReaderCase{"SmbTextPort", readerOf<SmbConfig>(), R"({"host": "nas", "port": "445"})",
                   Outcome::typeError, "SmbConfig.port: expected number, got text"},
        ReaderCase{"SmbBooleanPort", readerOf<SmbConfig>(), R"({"host": "nas", "port": true})",
                   Outcome::typeError, "SmbConfig.port: expected number, got boolean"},
        ReaderCase{"SmbHugePort", readerOf<SmbConfig>(), R"({"host": "nas", "port": 1e300})",
                   Outcome::typeError, "SmbConfig.port: number out of range: 1e+300"},
        ReaderCase{"SmbNotAnObject", readerOf<SmbConfig>(), R"(["nas"])", Outcome::typeError,
                   "SmbConfig: expected a JSON object, got array"},
        ReaderCase{"WebdavServerUrlOnly", readerOf<WebdavConfig>(),
                   R"({"serverUrl": "https://dav.example"})", Outcome::reads,
                   R"({"serverUrl": "https://dav.example", "basePath": "/", "username": null,
                       "password": null, "authType": "basic", "bearerToken": null,
                       "verifyCert": true, "customHeaders": {}})"},
        ReaderCase{"WebdavNullAuthTypeIsBasic", readerOf<WebdavConfig>(),
                   R"({"serverUrl": "u", "authType": null, "basePath": "films"})", Outcome::reads,
                   R"({"serverUrl": "u", "basePath": "films", "username": null,
                       "password": null, "authType": "basic", "bearerToken": null,
                       "verifyCert": true, "customHeaders": {}})"},
        ReaderCase{"WebdavUnknownAuthType", readerOf<WebdavConfig>(),
                   R"({"serverUrl": "u", "authType": "ntlm"})", Outcome::argumentError,
                   "`ntlm` is not one of the supported values: none, basic, digest, bearer"},
        ReaderCase{"WebdavAuthTypeIsCaseSensitive", readerOf<WebdavConfig>(),
                   R"({"serverUrl": "u", "authType": "Bearer"})", Outcome::argumentError,
                   "`Bearer` is not one of the supported values: none, basic, digest, bearer"},
        ReaderCase{"WebdavNumericAuthType", readerOf<WebdavConfig>(),
                   R"({"serverUrl": "u", "authType": 1})", Outcome::typeError,
                   "WebdavConfig.authType: expected text, got number"},
        ReaderCase{"WebdavTextVerifyCert", readerOf<WebdavConfig>(),
                   R"({"serverUrl": "u", "verifyCert": "false"})", Outcome::typeError,
                   "WebdavConfig.verifyCert: expected boolean, got text"},
        ReaderCase{"WebdavHeaderValueNotText", readerOf<WebdavConfig>(),
                   R"({"serverUrl": "u", "customHeaders": {"X-A": "1", "X-B": 2}})",
                   Outcome::typeError,
                   "WebdavConfig.customHeaders: expected text for \"X-B\", got number"},
        ReaderCase{"WebdavHeadersNotAMap", readerOf<WebdavConfig>(),
                   R"({"serverUrl": "u", "customHeaders": ["X-A"]})", Outcome::typeError,
                   "WebdavConfig.customHeaders: expected a JSON object, got array"},
        ReaderCase{"EmbyDefaults", readerOf<EmbyConfig>(),
                   R"({"serverUrl": "http://emby", "deviceId": "d1", "accessToken": "t"})",
                   Outcome::reads,
                   R"({"serverUrl": "http://emby", "accessToken": "t", "userId": null,
                       "username": null, "deviceId": "d1", "deviceName": "Kestro",
                       "clientName": "Kestro", "clientVersion": "1.0.0"})"},
        ReaderCase{"EmbyWithoutDeviceId", readerOf<EmbyConfig>(), R"({"serverUrl": "http://emby"})",
                   Outcome::typeError, "EmbyConfig.deviceId: required text is missing"},
        ReaderCase{"JellyfinFlagDefaults", readerOf<JellyfinConfig>(),
                   R"({"serverUrl": "http://jf", "deviceId": "d1", "clientName": "Other"})",
                   Outcome::reads,
                   R"({"serverUrl": "http://jf", "accessToken": null, "userId": null,
                       "username": null, "deviceId": "d1", "deviceName": "Kestro",
                       "clientName": "Other", "clientVersion": "1.0.0",
                       "legacyAuthHeader": false, "useApiKeyQueryParam": true})"},
        ReaderCase{"JellyfinNumericFlag", readerOf<JellyfinConfig>(),
                   R"({"serverUrl": "http://jf", "deviceId": "d1", "legacyAuthHeader": 1})",
                   Outcome::typeError,
                   "JellyfinConfig.legacyAuthHeader: expected boolean, got number"},
        ReaderCase{"M3u8Defaults", readerOf<M3u8Config>(),
                   R"({"playlistUrl": "http://tv/list.m3u8", "refreshIntervalMinutes": 30.7})",
                   Outcome::reads,
                   R"({"playlistUrl": "http://tv/list.m3u8", "isLocal": false, "userAgent": null,
                       "headers": null, "isDirectStream": false, "streamName": null,
                       "refreshIntervalMinutes": 30})"},
        ReaderCase{"M3u8HeadersKeepTheirOrder", readerOf<M3u8Config>(),
                   R"({"playlistUrl": "p", "headers": {"Z": "1", "A": "2"}})", Outcome::reads,
                   R"({"playlistUrl": "p", "isLocal": false, "userAgent": null,
                       "headers": {"Z": "1", "A": "2"}, "isDirectStream": false,
                       "streamName": null, "refreshIntervalMinutes": null})"},
        ReaderCase{"M3u8WithoutPlaylistUrl", readerOf<M3u8Config>(), R"({"isLocal": true})",
                   Outcome::typeError, "M3u8Config.playlistUrl: required text is missing"},
        ReaderCase{"LocalRootOnly", readerOf<LocalConfig>(), R"({"rootPath": "/srv/media"})",
                   Outcome::reads, R"({"rootPath": "/srv/media", "bookmarkData": null})"},
        ReaderCase{"LocalNumericBookmark", readerOf<LocalConfig>(),
                   R"({"rootPath": "/srv", "bookmarkData": 5})", Outcome::typeError,
                   "LocalConfig.bookmarkData: expected text, got number"}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return std::string(info.param.name); });

TEST(ConfigReaders, ReadersAcceptWhatTheWritersWrite) {
    WebdavConfig dav;
    dav.serverUrl = QStringLiteral("https://dav");
    dav.authType = WebDavAuthType::digest;
    dav.customHeaders = TextMap{{"X-B", "2"}, {"X-A", "1"}};
    EXPECT_EQ(WebdavConfig::fromJson(dav.toJson()), dav);

    M3u8Config tv{QStringLiteral("p"), true, QStringLiteral("UA"),
                  TextMap{{"H", "v"}}, true, QStringLiteral("News"),
                  qint64(15)};
    EXPECT_EQ(M3u8Config::fromJson(tv.toJson()), tv);
}

TEST(ConfigRecords, HeaderOrderDoesNotMatterForEqualityOrHash) {
    WebdavConfig a;
    a.serverUrl = QStringLiteral("u");
    a.customHeaders = TextMap{{"X-A", "1"}, {"X-B", "2"}};
    WebdavConfig b = a;
    b.customHeaders = TextMap{{"X-B", "2"}, {"X-A", "1"}};
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.customHeaders = TextMap{{"X-B", "2"}, {"X-A", "other"}};
    EXPECT_NE(a, b);

    M3u8Config m{QStringLiteral("p")};
    M3u8Config n = m;
    m.headers = TextMap{{"a", "1"}, {"b", "2"}};
    n.headers = TextMap{{"b", "2"}, {"a", "1"}};
    EXPECT_EQ(m, n);
    EXPECT_EQ(qHash(m), qHash(n));
    n.headers = std::nullopt; // no headers differs from an empty map, and from these
    EXPECT_NE(m, n);
}

TEST(ConfigRecords, M3u8CopyWithChangesOnlyTheGivenFields) {
    const M3u8Config base{QStringLiteral("http://tv/one.ts"),
                          false,
                          QStringLiteral("UA"),
                          std::nullopt,
                          true,
                          QStringLiteral("One"),
                          qint64(60)};
    const M3u8Config copy = base.copyWith({.isDirectStream = false});
    M3u8Config expected = base;
    expected.isDirectStream = false;
    EXPECT_EQ(copy, expected);
    EXPECT_EQ(base.copyWith({.streamName = std::optional<QString>()}).streamName, std::nullopt);
}

TEST(ConfigRecords, StringFormsHideSecrets) {
    WebdavConfig dav;
    dav.serverUrl = QStringLiteral("https://dav");
    dav.password = QStringLiteral("hunter2");
    dav.bearerToken = QStringLiteral("tok-secret");
    dav.customHeaders = TextMap{{"Authorization", "Basic c2VjcmV0"}};
    SmbConfig smb{QStringLiteral("nas"), {}, {}, QStringLiteral("me"), QStringLiteral("hunter2")};
    EmbyConfig emby{QStringLiteral("http://e"), QStringLiteral("tok-secret")};
    emby.deviceId = QStringLiteral("d");
    M3u8Config tv{QStringLiteral("http://panel.example/get.php?username=me&password=hunter2")};
    tv.headers = TextMap{{"Authorization", "Bearer tok-secret"}};
    for (const QString& text : {dav.toString(), smb.toString(), emby.toString(), tv.toString()}) {
        EXPECT_FALSE(text.contains(QStringLiteral("hunter2"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("tok-secret"))) << text.toStdString();
        EXPECT_FALSE(text.contains(QStringLiteral("c2VjcmV0"))) << text.toStdString();
    }
    EXPECT_TRUE(dav.toString().contains(QStringLiteral("Authorization")));
}

// The secret fields a codec names, and which of them a configuration uses.
TEST(ConfigCodecs, SecretFieldsAndTheirClasses) {
    using Fields = SecretFieldMap;
    EXPECT_EQ(EmbyConfigCodec().secretFields(), (Fields{{"accessToken", SecretClass::device}}));
    EXPECT_EQ(JellyfinConfigCodec().secretFields(), (Fields{{"accessToken", SecretClass::device}}));
    EXPECT_EQ(SmbConfigCodec().secretFields(), (Fields{{"password", SecretClass::portable}}));
    EXPECT_EQ(WebdavConfigCodec().secretFields(),
              (Fields{{"password", SecretClass::portable},
                      {"bearerToken", SecretClass::portable},
                      {"customHeaders", SecretClass::portable}}));
    EXPECT_EQ(M3u8ConfigCodec().secretFields(), (Fields{{"headers", SecretClass::portable},
                                                        {"playlistPassword", SecretClass::portable}}));
    EXPECT_TRUE(LocalConfigCodec().secretFields().empty());
}

struct ApplicableCase {
    const char* name;
    std::function<QSet<QString>(const Json&)> of;
    const char* map;
    QSet<QString> expected;
};

void PrintTo(const ApplicableCase& c, std::ostream* os) {
    *os << c.name;
}

template <typename Codec> std::function<QSet<QString>(const Json&)> applicableOf() {
    return [](const Json& map) { return Codec().applicableSecretsOf(map); };
}

class ApplicableSecrets : public ::testing::TestWithParam<ApplicableCase> {};

TEST_P(ApplicableSecrets, OfAMap) {
    EXPECT_EQ(GetParam().of(Json::parse(GetParam().map)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ApplicableSecrets,
    ::testing::Values(
        ApplicableCase{"EmbyAlways",
                       applicableOf<EmbyConfigCodec>(),
                       R"({"serverUrl": "u", "deviceId": "d"})",
                       {"accessToken"}},
        ApplicableCase{"JellyfinAlways",
                       applicableOf<JellyfinConfigCodec>(),
                       R"({"serverUrl": "u", "deviceId": "d"})",
                       {"accessToken"}},
        // A stored SMB configuration never holds its password, so the user name decides.
        ApplicableCase{"SmbGuestUser",
                       applicableOf<SmbConfigCodec>(),
                       R"({"host": "nas", "username": "guest"})",
                       {"password"}},
        ApplicableCase{"SmbWithoutUser",
                       applicableOf<SmbConfigCodec>(),
                       R"({"host": "nas", "password": "stale"})",
                       {}},
        ApplicableCase{"SmbEmptyUser",
                       applicableOf<SmbConfigCodec>(),
                       R"({"host": "nas", "username": ""})",
                       {}},
        ApplicableCase{"WebdavNone",
                       applicableOf<WebdavConfigCodec>(),
                       R"({"serverUrl": "u", "authType": "none"})",
                       {"customHeaders"}},
        ApplicableCase{"WebdavBasicByDefault",
                       applicableOf<WebdavConfigCodec>(),
                       R"({"serverUrl": "u"})",
                       {"password", "customHeaders"}},
        ApplicableCase{"WebdavDigest",
                       applicableOf<WebdavConfigCodec>(),
                       R"({"serverUrl": "u", "authType": "digest"})",
                       {"password", "customHeaders"}},
        ApplicableCase{"WebdavBearer",
                       applicableOf<WebdavConfigCodec>(),
                       R"({"serverUrl": "u", "authType": "bearer"})",
                       {"bearerToken", "customHeaders"}},
        // A map that does not decode keeps every secret field in play.
        ApplicableCase{"WebdavUnknownAuthType",
                       applicableOf<WebdavConfigCodec>(),
                       R"({"serverUrl": "u", "authType": "ntlm"})",
                       {"password", "bearerToken", "customHeaders"}},
        ApplicableCase{
            "SmbUndecodable", applicableOf<SmbConfigCodec>(), R"({"port": 1})", {"password"}},
        ApplicableCase{"M3u8Headers",
                       applicableOf<M3u8ConfigCodec>(),
                       R"({"playlistUrl": "u"})",
                       {"headers", "playlistPassword"}},
        ApplicableCase{"M3u8UndecodableKeepsTheHeadersInPlay",
                       applicableOf<M3u8ConfigCodec>(),
                       R"({"isLocal": 3})",
                       {"headers", "playlistPassword"}},
        ApplicableCase{
            "LocalUndecodableIsStillEmpty", applicableOf<LocalConfigCodec>(), R"([1, 2])", {}}),
    [](const ::testing::TestParamInfo<ApplicableCase>& info) {
        return std::string(info.param.name);
    });

} // namespace
} // namespace kestro::test
