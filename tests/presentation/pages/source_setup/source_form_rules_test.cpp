/*
 * Pins down the rules that turn the text typed in the source forms into names, error messages and
 * stored configurations for WebDAV, M3U8, local and SMB sources. Most tests walk a table of inputs
 * and expected results through free functions, so a new edge case is usually one more row. Three
 * kinds of rule recur: validators return an optional error, builders turn fields into a
 * configuration, and display name functions fall back to something derived when no name is typed.
 * The one shared state is the application locale, which the fixture resets before each test.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/pages/source_setup/source_form_rules.h"

namespace kestro {
namespace {

using namespace Qt::StringLiterals;
using Error = std::optional<QString>;

class SourceFormRules : public ::testing::Test {
protected:
    // The expected messages and labels are the English texts, so a locale left over from another
    // test would break the comparisons.
    void SetUp() override { LocaleSettings::instance().setLocale(AppLocale::en); }
};

TEST_F(SourceFormRules, DerivedNamesAreCutTo100UnitsWithoutSplittingAPair) {
    const QString pair = QString::fromUtf8("\xF0\x9F\x93\xBA"); // one character, two units
    const QString ninetyNine(99, QLatin1Char('a'));
    const struct {
        QString derived;
        QString stored;
    } cases[] = {
        {QString(100, QLatin1Char('a')), QString(100, QLatin1Char('a'))},
        {QString(101, QLatin1Char('a')), QString(100, QLatin1Char('a'))},
        // The pair would straddle the cut: it goes whole.
        {ninetyNine + pair + QStringLiteral("b"), ninetyNine},
        {QString(98, QLatin1Char('a')) + pair + QStringLiteral("b"),
         QString(98, QLatin1Char('a')) + pair},
    };
    // The limit counts UTF-16 units. With 99 letters before the pair, a plain cut at 100 would
    // keep only its first half, so the result stops at 99. With 98 letters the pair fills units 99
    // and 100 exactly and stays, and only the trailing b goes.
    for (const auto& c : cases) {
        EXPECT_EQ(cutSourceName(c.derived), c.stored) << c.derived.size();
        // Every way a form derives a name goes through the cut.
        EXPECT_EQ(localDisplayName({}, QStringLiteral("/media/") + c.derived), c.stored);
        EXPECT_EQ(extractPlaylistName(QStringLiteral("http://h/") + c.derived + u".m3u"_s), c.stored);
    }
    // A typed name is left for the store to refuse with its own message.
    const QString typed(120, QLatin1Char('t'));
    // All 120 units come back: the cut applies to derived names only.
    EXPECT_EQ(localDisplayName(typed, QStringLiteral("/media")), typed);
    EXPECT_EQ(smbDisplayName({.name = typed, .host = QStringLiteral("h")}), typed);
}

TEST_F(SourceFormRules, AnEditKeepsWhoTheSourceIsAndTakesTheNewNameAndConfig) {
    WebdavConfig before;
    before.serverUrl = u"http://127.0.0.1:1"_s;
    MediaSource stored = MediaSource::webdav(before, u"Old"_s);
    stored.icon = u"cloud"_s;
    stored.isOnline = true;
    stored.credentialStatus = CredentialStatus::needsReentry;
    // Both stored times start from the same default value: createdAt has to survive the edit,
    // while updatedAt has to move away from it.
    stored.createdAt = Timestamp();
    stored.updatedAt = Timestamp();

    WebdavConfig after = before;
    after.basePath = u"/dav"_s;
    const MediaSource created = MediaSource::webdav(after, u"New"_s);
    // Without a stored source there is nothing to carry over, so the new source passes through
    // unchanged.
    EXPECT_EQ(formSource(std::nullopt, created), created);

    // Identity, icon, online state, credential status and creation time come from the stored
    // source, name and configuration from the new one. Losing the credential status here would
    // drop the needsReentry mark on a mere rename.
    const MediaSource edited = formSource(stored, created);
    EXPECT_EQ(edited.id, stored.id);
    EXPECT_EQ(edited.type, SourceType::webdav);
    EXPECT_EQ(edited.icon, stored.icon);
    EXPECT_TRUE(edited.isOnline);
    EXPECT_EQ(edited.credentialStatus, CredentialStatus::needsReentry);
    EXPECT_EQ(edited.createdAt, stored.createdAt);
    EXPECT_NE(edited.updatedAt, stored.updatedAt);
    EXPECT_EQ(edited.name, u"New"_s);
    EXPECT_EQ(edited.config, created.config);
}

TEST_F(SourceFormRules, WebDavUrlValidator) {
    const std::pair<QString, Error> cases[] = {
        {QString(), QStringLiteral("Server URL is required")},
        {QStringLiteral("   "), QStringLiteral("Server URL is required")},
        {QStringLiteral("nas.local"), QStringLiteral("Please enter a valid http(s) URL")},
        {QStringLiteral("ftp://nas.local/"), QStringLiteral("Please enter a valid http(s) URL")},
        {QStringLiteral("  HTTPS://nas.local/dav  "), std::nullopt},
        {QStringLiteral("http://127.0.0.1:8080"), std::nullopt},
    };
    for (const auto& [text, error] : cases)
        EXPECT_EQ(webDavUrlError(text), error) << text.toStdString();
}

TEST_F(SourceFormRules, WebDavPrefillAndAdvancedSection) {
    // With no third argument the scheme is https even for port 80, and that port is left out of
    // the URL, while 8080 is written. An explicit false gives http.
    EXPECT_EQ(webDavPrefilledUrl(u"nas"_s, 80, std::nullopt), u"https://nas"_s);
    EXPECT_EQ(webDavPrefilledUrl(u"nas"_s, 8080, std::nullopt), u"https://nas:8080"_s);
    EXPECT_EQ(webDavPrefilledUrl(u"nas"_s, std::nullopt, false), u"http://nas"_s);

    WebdavConfig config;
    EXPECT_FALSE(webDavAdvancedOpen(config));
    config.basePath = u"/dav"_s;
    EXPECT_TRUE(webDavAdvancedOpen(config));
    // The root path counts as the default, so going back to it leaves verifyCert as the only
    // reason for the section to be open.
    config.basePath = u"/"_s;
    config.verifyCert = false;
    EXPECT_TRUE(webDavAdvancedOpen(config));
}

TEST_F(SourceFormRules, WebDavConfigTrimsNamesButKeepsSecretsAsTyped) {
    WebDavFormFields fields;
    fields.serverUrl = u" https://dav.example.com/remote.php/dav/ "_s;
    fields.basePath = u"  "_s;
    fields.username = u"  alice "_s;
    fields.password = u"pass "_s;
    fields.bearerToken = u" tok"_s;
    // Anonymous hides the fields without clearing them: their text is still written.
    fields.authType = WebDavAuthType::none;
    // Headers reach the builder as a separate argument and not through the fields. A caller that
    // leaves them out gets a configuration with none, as the last build below shows.
    const TextMap stored{{u"X-Token"_s, u"secret"_s}};

    const WebdavConfig config = buildWebDavConfig(fields, stored);
    EXPECT_EQ(config.serverUrl, u"https://dav.example.com/remote.php/dav/"_s);
    // A base path of spaces only is stored as the root path, not as an empty string.
    EXPECT_EQ(config.basePath, u"/"_s);
    EXPECT_EQ(config.username, u"alice"_s);
    EXPECT_EQ(config.password, u"pass "_s);
    EXPECT_EQ(config.bearerToken, u" tok"_s);
    EXPECT_EQ(config.authType, WebDavAuthType::none);
    EXPECT_EQ(config.customHeaders, stored);
    // No name is typed yet, so the host of the server URL stands in, without scheme or path.
    EXPECT_EQ(webDavDisplayName(fields), u"dav.example.com"_s);

    // Loading a stored configuration gives back the same configuration.
    EXPECT_EQ(buildWebDavConfig(webDavFieldsOf(u"n"_s, config), stored), config);

    fields.username.clear();
    fields.password.clear();
    // A cleared field becomes an absent value rather than an empty string.
    EXPECT_EQ(buildWebDavConfig(fields).username, std::nullopt);
    EXPECT_EQ(buildWebDavConfig(fields).password, std::nullopt);
    EXPECT_TRUE(buildWebDavConfig(fields).customHeaders.isEmpty());
    fields.name = u"  Home  "_s;
    EXPECT_EQ(webDavDisplayName(fields), u"Home"_s);
}

TEST_F(SourceFormRules, M3u8UrlValidator) {
    const std::pair<QString, Error> cases[] = {
        {QString(), QStringLiteral("Please enter playlist URL")},
        {QStringLiteral("HTTP://h/list.m3u"), QStringLiteral("URL must start with http:// or https://")},
        {QStringLiteral(" http://h/list.m3u"), QStringLiteral("URL must start with http:// or https://")},
        {QStringLiteral("ftp://h/list.m3u"), QStringLiteral("URL must start with http:// or https://")},
        {QStringLiteral("http://h/list.m3u  "), std::nullopt},
        {QStringLiteral("https://h"), std::nullopt},
    };
    // Stricter than the WebDAV check: the scheme must be in lower case and stand at the very
    // start, so a leading space is refused. Trailing spaces pass, as the builder trims them.
    for (const auto& [text, error] : cases)
        EXPECT_EQ(m3u8UrlError(text), error) << text.toStdString();
}

TEST_F(SourceFormRules, PlaylistNamesFromUrls) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://h/iptv/list.M3U8", "list"},
        {"http://h/a/b.m3u", "b"},
        {"http://h/channels.TXT?x=1", "channels"},
        {"http://h/live/", "live"},
        {"http://h/a%20b.m3u8", "a b"},
        {"http://tv.example.com", "tv.example.com"},
        {"http://tv.example.com/.m3u8", "tv.example.com"},
        {"http://h/get.php", "get.php"},
        {"http://[::1", "IPTV Playlist"},
    };
    // The name is the last path segment, percent-decoded, without a query and without a playlist
    // extension in either case: "/channels.TXT?x=1" gives "channels", while "get.php" keeps its
    // ending. When nothing is left, as with "/.m3u8", the host is used, and a URL that cannot be
    // parsed gives the fixed fallback.
    for (const auto& [url, name] : cases)
        EXPECT_EQ(extractPlaylistName(QString::fromUtf8(url)), QString::fromUtf8(name)) << url;
}

TEST_F(SourceFormRules, RefreshIntervalLabels) {
    const std::pair<std::optional<qint64>, const char*> cases[] = {
        {std::nullopt, "Automatic (every 30 min)"},
        {360, "Every 6 hours"},
        {1440, "Every 24 hours"},
        {0, "Manual only"},
        {-5, "Manual only"},
        {45, "Every 45 minutes"},
        {90, "Every 90 minutes"},
    };
    // Whole hours are shown as hours: 360 / 60 is 6 and 1440 / 60 is 24. 90 does not divide evenly
    // and stays in minutes. No value means automatic, while zero and negative values mean manual,
    // so the two must not be merged.
    for (const auto& [minutes, label] : cases)
        EXPECT_EQ(refreshIntervalLabel(minutes), QString::fromUtf8(label));
    // The locale sits in a shared instance, so English is put back at the end for whatever runs
    // next.
    LocaleSettings::instance().setLocale(AppLocale::zh);
    EXPECT_EQ(refreshIntervalLabel(360), QString::fromUtf8("每 6 小时"));
    LocaleSettings::instance().setLocale(AppLocale::en);
}

TEST_F(SourceFormRules, M3u8ConfigPerVisit) {
    M3u8FormFields fields;
    // The trailing space has to be trimmed before the URL is compared with the tested one, or no
    // test result would match.
    fields.playlistUrl = u"http://h/live/master.m3u8 "_s;
    fields.userAgent = u"  VLC/3.0 "_s;
    fields.refreshIntervalMinutes = 360;
    const QString url = u"http://h/live/master.m3u8"_s;
    M3u8Config storedStream;
    storedStream.playlistUrl = url;
    storedStream.isDirectStream = true;
    storedStream.streamName = u"News"_s;

    const struct {
        const char* what;
        std::optional<M3u8TestedUrl> tested;
        std::optional<M3u8Config> stored;
        bool direct;
        std::optional<QString> streamName;
    } cases[] = {
        {"new, untested", std::nullopt, std::nullopt, false, std::nullopt},
        {"new, tested stream", M3u8TestedUrl{url, true}, std::nullopt, true, u"master"_s},
        {"new, tested playlist", M3u8TestedUrl{url, false}, std::nullopt, false, std::nullopt},
        {"edit, untested", std::nullopt, storedStream, true, u"News"_s},
        {"edit, tested as playlist", M3u8TestedUrl{url, false}, storedStream, false, std::nullopt},
        // A test of another URL than the one saved does not count.
        {"edit, stale test", M3u8TestedUrl{u"http://h/old"_s, false}, storedStream, true,
         u"News"_s},
    };
    // A test result counts only if its URL equals the saved one; then it decides whether this is a
    // direct stream. Otherwise the stored configuration decides, and without one the answer is no.
    // A new stream is named after its URL, "master.m3u8" giving "master", an untested edit keeps
    // "News", and a playlist carries no stream name.
    for (const auto& c : cases) {
        const M3u8Config config = buildM3u8Config(fields, c.tested, c.stored);
        EXPECT_EQ(config.playlistUrl, url) << c.what;
        EXPECT_EQ(config.userAgent, u"VLC/3.0"_s) << c.what;
        EXPECT_EQ(config.refreshIntervalMinutes, 360) << c.what;
        EXPECT_FALSE(config.isLocal) << c.what;
        EXPECT_EQ(config.isDirectStream, c.direct) << c.what;
        EXPECT_EQ(config.streamName, c.streamName) << c.what;
    }

    // Spaces only give an empty user agent; an empty field gives none.
    fields.userAgent = u"   "_s;
    // The field is checked for emptiness before it is trimmed, so three spaces still yield a
    // value. An optional holding an empty string differs from nullopt, which is why the two cases
    // are checked apart.
    EXPECT_EQ(buildM3u8Config(fields, {}, {}).userAgent, QString());
    fields.userAgent.clear();
    EXPECT_EQ(buildM3u8Config(fields, {}, {}).userAgent, std::nullopt);
}

TEST_F(SourceFormRules, TestRequestsTakeTheUserAgentAsTypedBeforeTheCustomHeaders) {
    M3u8FormFields fields;
    fields.playlistUrl = u"http://h/list.m3u "_s;
    fields.userAgent = u" Kodi "_s;
    fields.headers = TextMap{{u"Referer"_s, u"http://r/"_s}};
    const M3u8Config test = m3u8TestConfig(fields);
    EXPECT_EQ(test.playlistUrl, u"http://h/list.m3u"_s);
    // The same text would be trimmed by buildM3u8Config, so a test request can send a user agent
    // that differs in its spaces from the saved one. The URL is trimmed in both.
    EXPECT_EQ(test.userAgent, u" Kodi "_s);
    EXPECT_EQ(test.headers, fields.headers);
}

TEST_F(SourceFormRules, HeaderRowsAndTheirButton) {
    using Rows = std::vector<std::pair<QString, QString>>;
    const struct {
        Rows rows;
        std::vector<TextMap::Entry> map;
    } cases[] = {
        {{}, {}},
        {{{u" X-A "_s, u" 1 "_s}, {u"X-B"_s, u""_s}, {u""_s, u"2"_s}}, {{u"X-A"_s, u"1"_s}}},
        // A repeated name takes the later value in the first one's place.
        {{{u"X-A"_s, u"1"_s}, {u"X-B"_s, u"2"_s}, {u"X-A"_s, u"3"_s}},
         {{u"X-A"_s, u"3"_s}, {u"X-B"_s, u"2"_s}}},
    };
    // Names and values are trimmed, and a row lacking either one is dropped, so three rows shrink
    // to the single X-A entry. Comparing the entries as a vector also checks their order.
    for (const auto& c : cases)
        EXPECT_EQ(headersFromRows(c.rows).entries(), c.map);

    EXPECT_EQ(headersButtonLabel(std::nullopt), u"Add Headers"_s);
    // An empty map gets the same label as no map at all, so the button never announces zero
    // headers.
    EXPECT_EQ(headersButtonLabel(TextMap()), u"Add Headers"_s);
    EXPECT_EQ(headersButtonLabel(TextMap{{u"a"_s, u"b"_s}}), u"1 headers configured"_s);
}

TEST_F(SourceFormRules, LocalNamesAndPaths) {
    const struct {
        QString name;
        QString path;
        QString stored;
    } cases[] = {
        {{}, u"/Volumes/Media/Films"_s, u"Films"_s},
        {u"  "_s, u" /Volumes/Media/Films/ "_s, u"Films"_s},
        {{}, u"/"_s, u"/"_s},
        {u" Mine "_s, u"/Volumes/Media"_s, u"Mine"_s},
    };
    // A typed name wins once trimmed, and a blank one falls back to the last folder of the path. A
    // trailing slash does not yield an empty name, and the root, which has no last folder, is
    // shown as "/".
    for (const auto& c : cases)
        EXPECT_EQ(localDisplayName(c.name, c.path), c.stored) << c.path.toStdString();

    EXPECT_EQ(localPathError(QString()), u"Select a directory"_s);
    // The check looks at the text as typed, before trimming, so spaces count as input here.
    EXPECT_EQ(localPathError(u"   "_s), std::nullopt);
    const LocalConfig config = buildLocalConfig(u" /srv/media "_s, u"Ym0="_s);
    EXPECT_EQ(config.rootPath, u"/srv/media"_s);
    EXPECT_EQ(config.bookmarkData, u"Ym0="_s);
}

TEST_F(SourceFormRules, IpAddressShape) {
    const std::pair<const char*, bool> cases[] = {
        {"192.168.1.20", true}, {"999.1.1.1", true},  {"0.0.0.0", true},
        {"1.2.3", false},       {"1.2.3.4.5", false}, {"1234.1.1.1", false},
        {" 1.2.3.4", false},    {"1.2.3.4 ", false},  {"nas.local", false},
        {"1.2.3.x", false},     {"", false},
    };
    for (const auto& [text, address] : cases)
        EXPECT_EQ(isIpAddress(QString::fromUtf8(text)), address) << text;
    // Digits of other scripts are no address.
    EXPECT_FALSE(isIpAddress(QString::fromUtf8("١.٢.٣.٤")));
}

TEST_F(SourceFormRules, SmbValidatorsInFormOrder) {
    // The port is not set here, yet the form is valid, so the default port of the fields must
    // itself pass the check.
    const SmbFormFields filled{.host = u"nas"_s, .username = u"u"_s, .password = u"p"_s};
    // Works on a copy, so each row differs from the valid form only by its own change.
    auto with = [&](auto change) {
        SmbFormFields fields = filled;
        change(fields);
        return fields;
    };
    const std::pair<SmbFormFields, Error> cases[] = {
        {filled, std::nullopt},
        {with([](SmbFormFields& f) { f.host.clear(); }), u"e.g., 192.168.1.100"_s},
        {with([](SmbFormFields& f) { f.host = u"  "_s; }), std::nullopt},
        {with([](SmbFormFields& f) { f.username.clear(); }), u"Please enter username"_s},
        {with([](SmbFormFields& f) { f.password.clear(); }), u"Enter password"_s},
        {with([](SmbFormFields& f) {
             f.username.clear();
             f.password.clear();
             f.anonymous = true;
         }),
         std::nullopt},
        {with([](SmbFormFields& f) { f.port = u"0"_s; }), u"Port"_s},
        {with([](SmbFormFields& f) { f.port = u"65536"_s; }), u"Port"_s},
        {with([](SmbFormFields& f) { f.port = u"abc"_s; }), u"Port"_s},
        {with([](SmbFormFields& f) { f.port = QString(); }), u"Port"_s},
        {with([](SmbFormFields& f) { f.port = u" 139 "_s; }), std::nullopt},
        {with([](SmbFormFields& f) {
             f.host.clear();
             f.port = u"abc"_s;
         }),
         u"e.g., 192.168.1.100"_s},
    };
    // The first error found is the one returned: with both host and port wrong, the host's text
    // appears. Anonymous skips the two sign-in checks. The port is trimmed and must lie between 1
    // and 65535, so both 0 and 65536 fail.
    for (const auto& [fields, error] : cases)
        EXPECT_EQ(smbFormError(fields), error) << fields.host.toStdString() << " " << fields.port.toStdString();
}

TEST_F(SourceFormRules, SmbLoadBuildAndLookUp) {
    SmbConfig stored;
    stored.host = u"192.168.1.20"_s;
    // A name equal to the host counts as not chosen by the user, so it does not open the section;
    // "Living room" does.
    EXPECT_FALSE(smbAdvancedOpen(u"192.168.1.20"_s, stored));
    EXPECT_TRUE(smbAdvancedOpen(u"Living room"_s, stored));
    stored.port = 139;
    EXPECT_TRUE(smbAdvancedOpen(u"192.168.1.20"_s, stored));
    // Back to the default port, so that the share alone has to open the section.
    stored.port = 445;
    stored.share = u"media"_s;
    EXPECT_TRUE(smbAdvancedOpen(u"192.168.1.20"_s, stored));

    // Anonymous is not stored as such: it is read from the missing username, and setting one below
    // turns it off.
    const SmbFormFields anonymous = smbFieldsOf(u"n"_s, stored);
    EXPECT_TRUE(anonymous.anonymous);
    EXPECT_EQ(anonymous.port, u"445"_s);
    stored.username = u"u"_s;
    EXPECT_FALSE(smbFieldsOf(u"n"_s, stored).anonymous);

    SmbFormFields fields{.host = u" 10.0.0.2 "_s, .port = u" 139 "_s, .share = u" "_s,
                         .username = u" bob "_s, .password = u" pw "_s};
    const SmbConfig config = buildSmbConfig(fields);
    EXPECT_EQ(config.host, u"10.0.0.2"_s);
    EXPECT_EQ(config.port, 139);
    // A share of spaces only is stored as absent, like the start path and domain that were never
    // filled in. The password is the one text here that keeps its spaces.
    EXPECT_EQ(config.share, std::nullopt);
    EXPECT_EQ(config.username, u"bob"_s);
    EXPECT_EQ(config.password, u" pw "_s);
    EXPECT_EQ(config.startPath, std::nullopt);
    EXPECT_EQ(config.domain, std::nullopt);
    EXPECT_EQ(smbDisplayName(fields), u"10.0.0.2"_s);

    const struct {
        QString host;
        QString name;
        bool lookUp;
    } lookups[] = {
        {u"192.168.1.20"_s, {}, true},
        {u" 192.168.1.20 "_s, {}, true},
        {u"192.168.1.20"_s, u"10.0.0.1"_s, true},
        {u"192.168.1.20"_s, u"Den"_s, false},
        {u"nas.local"_s, {}, false},
        {u"  "_s, {}, false},
    };
    for (const auto& l : lookups)
        EXPECT_EQ(smbShouldLookUpName({.name = l.name, .host = l.host}), l.lookUp)
            << l.host.toStdString() << "/" << l.name.toStdString();
}

} // namespace
} // namespace kestro
