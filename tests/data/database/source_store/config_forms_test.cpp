/*
 * Pins down how configurations are written out and compared. The first half is a table of FormCase
 * entries, one per configuration state, whose JSON and string forms are checked by a single
 * parameterised test against literals. The second half changes one field at a time through
 * expectEveryFieldCounts and demands that both equality and hash notice. Both halves start from
 * the filled-in configurations of full_configs.h, so changing a value there affects the literals
 * here and can turn a field change into no change at all.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "full_configs.h"
#include "support/qstring_printing.h"

// The JSON and string forms of every configuration kind, written out whole: stored rows and
// logs depend on these bytes, key order and spacing included.
namespace kestro::test {
namespace {

// Hides the configuration's type behind two functions, so that cases for different classes fit
// into one parameter table.
struct FormCase {
    const char* name;
    // ordered_json keeps keys in the order they were added, where the plain json type would sort
    // them. That is what makes key order visible to the comparison.
    std::function<nlohmann::ordered_json()> json;
    std::function<QString()> text;
    // Plain pointers, so they have to refer to string literals or other text that lives as long as
    // the test program.
    const char* expectedJson;
    const char* expectedText;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
// failure would show the struct as raw bytes.
void PrintTo(const FormCase& c, std::ostream* os) {
    *os << c.name;
}

// Builds a case from any type that has toJson() and toString(). The configuration is taken by
// value and copied into each function, because the cases are stored and run long after the
// argument is gone.
template <typename C>
FormCase formsOf(const char* name, C config, const char* json, const char* text) {
    return FormCase{name, [config] { return config.toJson(); },
                    [config] { return config.toString(); }, json, text};
}

class ConfigForms : public ::testing::TestWithParam<FormCase> {};

TEST_P(ConfigForms, JsonAndStringFormsAreByteForByte) {
    const FormCase& c = GetParam();
    // dump() without an indent gives the compact form, so stray spaces count as differences too.
    EXPECT_EQ(c.json().dump(), c.expectedJson);
    EXPECT_EQ(c.text(), QString::fromUtf8(c.expectedText));
}

// The JSON form carries passwords, tokens and bookmark data in full, while the string form prints
// <hidden> for them when set and null when unset. Header maps appear in the string form as names
// only, in insertion order: X-Z comes before Authorization. A remote playlist URL loses its query
// there, so get.php?username=me&password=hunter2 ends at get.php, but a local path keeps
// everything after the question mark. The Bare cases build configurations with few or no arguments
// and so also fix the defaults, such as port 445, base path / and verifyCert true.
INSTANTIATE_TEST_SUITE_P(
    Table, ConfigForms,
    ::testing::Values(
        formsOf("WebdavFull", fullWebdav(),
                R"({"serverUrl":"https://dav.example/remote.php","basePath":"/films",)"
                R"("username":"me","password":"hunter2","authType":"bearer",)"
                R"("bearerToken":"tok-secret","verifyCert":false,)"
                R"("customHeaders":{"X-Z":"1","Authorization":"Basic c2VjcmV0"}})",
                "WebdavConfig(serverUrl: https://dav.example/remote.php, basePath: /films, "
                "username: me, password: <hidden>, authType: bearer, bearerToken: <hidden>, "
                "verifyCert: false, customHeaders: [X-Z, Authorization])"),
        formsOf("WebdavBare", WebdavConfig{},
                R"({"serverUrl":"","basePath":"/","username":null,"password":null,)"
                R"("authType":"basic","bearerToken":null,"verifyCert":true,"customHeaders":{}})",
                "WebdavConfig(serverUrl: , basePath: /, username: null, password: null, "
                "authType: basic, bearerToken: null, verifyCert: true, customHeaders: [])"),
        formsOf("SmbFull", fullSmb(),
                R"({"host":"nas","share":"media","startPath":"/tv","username":"me",)"
                R"("password":"hunter2","port":139,"domain":"WORKGROUP"})",
                "SmbConfig(host: nas, share: media, startPath: /tv, username: me, "
                "password: <hidden>, port: 139, domain: WORKGROUP)"),
        formsOf("SmbBare", SmbConfig{},
                R"({"host":"","share":null,"startPath":null,"username":null,"password":null,)"
                R"("port":445,"domain":null})",
                "SmbConfig(host: , share: null, startPath: null, username: null, "
                "password: null, port: 445, domain: null)"),
        formsOf("EmbyFull", fullMediaServer<EmbyConfig>(),
                R"({"serverUrl":"http://server:8096","accessToken":"tok-secret","userId":"u-1",)"
                R"("username":"me","deviceId":"d-1","deviceName":"Desk","clientName":"Client",)"
                R"("clientVersion":"2.0.0"})",
                "EmbyConfig(serverUrl: http://server:8096, accessToken: <hidden>, userId: u-1, "
                "username: me, deviceId: d-1, deviceName: Desk, clientName: Client, "
                "clientVersion: 2.0.0)"),
        formsOf("EmbyBare", EmbyConfig{},
                R"({"serverUrl":"","accessToken":null,"userId":null,"username":null,)"
                R"("deviceId":"","deviceName":"Kestro","clientName":"Kestro",)"
                R"("clientVersion":"1.0.0"})",
                "EmbyConfig(serverUrl: , accessToken: null, userId: null, username: null, "
                "deviceId: , deviceName: Kestro, clientName: Kestro, clientVersion: 1.0.0)"),
        formsOf("JellyfinFull", fullJellyfin(),
                R"({"serverUrl":"http://server:8096","accessToken":"tok-secret","userId":"u-1",)"
                R"("username":"me","deviceId":"d-1","deviceName":"Desk","clientName":"Client",)"
                R"("clientVersion":"2.0.0","legacyAuthHeader":true,"useApiKeyQueryParam":false})",
                "JellyfinConfig(serverUrl: http://server:8096, accessToken: <hidden>, "
                "userId: u-1, username: me, deviceId: d-1, deviceName: Desk, "
                "clientName: Client, clientVersion: 2.0.0, legacyAuthHeader: true, "
                "useApiKeyQueryParam: false)"),
        formsOf("M3u8Full", fullM3u8(),
                R"({"playlistUrl":"http://panel.example/get.php?username=me&password=hunter2",)"
                R"("isLocal":false,"userAgent":"UA/1",)"
                R"("headers":{"Referer":"http://r","Authorization":"Bearer tok-secret"},)"
                R"("isDirectStream":true,"streamName":"News","refreshIntervalMinutes":30})",
                "M3u8Config(playlistUrl: http://panel.example/get.php, "
                "isLocal: false, userAgent: UA/1, headers: [Referer, Authorization], "
                "isDirectStream: true, streamName: News, refreshIntervalMinutes: 30)"),
        // A local playlist's path is shown as it is.
        formsOf("M3u8LocalBare", M3u8Config{QStringLiteral("/srv/list.m3u8?password=x"), true},
                R"({"playlistUrl":"/srv/list.m3u8?password=x","isLocal":true,"userAgent":null,)"
                R"("headers":null,"isDirectStream":false,"streamName":null,)"
                R"("refreshIntervalMinutes":null})",
                "M3u8Config(playlistUrl: /srv/list.m3u8?password=x, isLocal: true, "
                "userAgent: null, headers: null, isDirectStream: false, streamName: null, "
                "refreshIntervalMinutes: null)"),
        formsOf("LocalFull", fullLocal(),
                R"({"rootPath":"/srv/media","bookmarkData":"bookmark-bytes"})",
                "LocalConfig(rootPath: /srv/media, bookmarkData: <hidden>)"),
        formsOf("LocalBare", LocalConfig{QStringLiteral("/srv")},
                R"({"rootPath":"/srv","bookmarkData":null})",
                "LocalConfig(rootPath: /srv, bookmarkData: null)")),
    [](const ::testing::TestParamInfo<FormCase>& info) { return std::string(info.param.name); });

// Each field on its own makes a configuration unequal and (for these values) hash apart, so a
// field left out of equality or hash shows here by name.
template <typename C> struct FieldChange {
    // Printed with a failure; it is the only clue to which entry went wrong.
    const char* field;
    // Must set a value that differs from the one in the base configuration, or the inequality
    // check fails although the class is right.
    std::function<void(C&)> change;
};

// Takes a base configuration and one change per field. It knows nothing of the fields themselves,
// so a member added to a class is covered only once an entry for it is added to the list.
template <typename C>
void expectEveryFieldCounts(const C& base, const std::vector<FieldChange<C>>& changes) {
    // Without this an equality that is always false would pass all the inequality checks below.
    EXPECT_EQ(base, C(base));
    EXPECT_EQ(qHash(base), qHash(C(base)));
    for (const FieldChange<C>& c : changes) {
        // Each change gets a fresh copy of the base. Carrying changes over would let an earlier
        // one hide a field that is ignored.
        C changed = base;
        c.change(changed);
        EXPECT_NE(changed, base) << c.field;
        // Different values may hash alike in general, so this holds for the chosen values and not
        // as a rule. A new value that happens to collide needs replacing, not a change to the
        // hash.
        EXPECT_NE(qHash(changed), qHash(base)) << c.field;
        // Repeats the rule that equal values hash equally with a seed other than the default.
        EXPECT_EQ(qHash(changed, 7), qHash(C(changed), 7)) << c.field;
    }
}

// The eight fields that the Emby and Jellyfin configurations share under the same names. The new
// values are chosen against fullMediaServer: Desk becomes Kestro and 2.0.0 becomes 1.0.0, so
// returning to a default is a real change here. Optional fields are either cleared or given
// another text.
template <typename C> std::vector<FieldChange<C>> mediaServerChanges() {
    return {{"serverUrl", [](C& c) { c.serverUrl = QStringLiteral("http://other"); }},
            {"accessToken", [](C& c) { c.accessToken = std::nullopt; }},
            {"userId", [](C& c) { c.userId = QStringLiteral("u-2"); }},
            {"username", [](C& c) { c.username = std::nullopt; }},
            {"deviceId", [](C& c) { c.deviceId = QStringLiteral("d-2"); }},
            {"deviceName", [](C& c) { c.deviceName = QStringLiteral("Kestro"); }},
            {"clientName", [](C& c) { c.clientName = QStringLiteral("Kestro"); }},
            {"clientVersion", [](C& c) { c.clientVersion = QStringLiteral("1.0.0"); }}};
}

TEST(ConfigRecords, EveryFieldCountsForEqualityAndHash) {
    // The base has bearer as its authType and verifyCert false, so digest and true are both real
    // changes. customHeaders becomes an empty map, which differs from the base's two entries.
    expectEveryFieldCounts<WebdavConfig>(
        fullWebdav(),
        {{"serverUrl", [](WebdavConfig& c) { c.serverUrl = QStringLiteral("https://other"); }},
         {"basePath", [](WebdavConfig& c) { c.basePath = QStringLiteral("/"); }},
         {"username", [](WebdavConfig& c) { c.username = std::nullopt; }},
         {"password", [](WebdavConfig& c) { c.password = QStringLiteral("other"); }},
         {"authType", [](WebdavConfig& c) { c.authType = WebDavAuthType::digest; }},
         {"bearerToken", [](WebdavConfig& c) { c.bearerToken = std::nullopt; }},
         {"verifyCert", [](WebdavConfig& c) { c.verifyCert = true; }},
         {"customHeaders", [](WebdavConfig& c) { c.customHeaders = TextMap(); }}});
    // The base uses port 139, so the usual default of 445 serves as the changed value.
    expectEveryFieldCounts<SmbConfig>(
        fullSmb(), {{"host", [](SmbConfig& c) { c.host = QStringLiteral("other"); }},
                    {"share", [](SmbConfig& c) { c.share = std::nullopt; }},
                    {"startPath", [](SmbConfig& c) { c.startPath = QStringLiteral("/"); }},
                    {"username", [](SmbConfig& c) { c.username = std::nullopt; }},
                    {"password", [](SmbConfig& c) { c.password = QStringLiteral("x"); }},
                    {"port", [](SmbConfig& c) { c.port = 445; }},
                    {"domain", [](SmbConfig& c) { c.domain = std::nullopt; }}});
    expectEveryFieldCounts<EmbyConfig>(fullMediaServer<EmbyConfig>(),
                                       mediaServerChanges<EmbyConfig>());
    // Reuses the shared changes and adds the two flags that Jellyfin alone has.
    std::vector<FieldChange<JellyfinConfig>> jellyfin = mediaServerChanges<JellyfinConfig>();
    // Each flag is turned to the opposite of its value in fullJellyfin(), where legacyAuthHeader
    // is true and useApiKeyQueryParam is false.
    jellyfin.push_back({"legacyAuthHeader", [](JellyfinConfig& c) { c.legacyAuthHeader = false; }});
    jellyfin.push_back(
        {"useApiKeyQueryParam", [](JellyfinConfig& c) { c.useApiKeyQueryParam = true; }});
    expectEveryFieldCounts<JellyfinConfig>(fullJellyfin(), jellyfin);
    // headers and refreshIntervalMinutes are optional but change to an empty map and to 0 instead
    // of null, so the values held must be compared, not just whether there is one.
    expectEveryFieldCounts<M3u8Config>(
        fullM3u8(),
        {{"playlistUrl", [](M3u8Config& c) { c.playlistUrl = QStringLiteral("http://other"); }},
         {"isLocal", [](M3u8Config& c) { c.isLocal = true; }},
         {"userAgent", [](M3u8Config& c) { c.userAgent = std::nullopt; }},
         {"headers", [](M3u8Config& c) { c.headers = TextMap(); }},
         {"isDirectStream", [](M3u8Config& c) { c.isDirectStream = false; }},
         {"streamName", [](M3u8Config& c) { c.streamName = QStringLiteral("Sport"); }},
         {"refreshIntervalMinutes", [](M3u8Config& c) { c.refreshIntervalMinutes = 0; }}});
    // Clearing bookmarkData must count although the string form never shows its content.
    expectEveryFieldCounts<LocalConfig>(
        fullLocal(), {{"rootPath", [](LocalConfig& c) { c.rootPath = QStringLiteral("/"); }},
                      {"bookmarkData", [](LocalConfig& c) { c.bookmarkData = std::nullopt; }}});
}

} // namespace
} // namespace kestro::test
