/*
 * Checks how update information is read and turned into an offer: a channels document, the older
 * single manifest, and the rule that combines the two. Small builders make valid JSON, each test
 * breaks or replaces a field or two, and the parsers' results, warnings or exceptions are compared
 * word for word. Parsed channel documents then go through the selection functions with an
 * installed build number and a beta choice. Address checks read a process-wide DownloadHost, so a
 * test that parses releases must have one in place first. The last test covers the stored text and
 * JSON forms of an update's source and of a saved veto.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domain/remote_flags/download_host.h"
#include "domain/update/android_update_info.h"
#include "domain/update/update_channels_document.h"
#include "domain/update/update_source.h"
#include "support/qstring_printing.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro {
namespace {

using Json = nlohmann::ordered_json;
// 64 lowercase hex digits, the form the channels parser demands. The parentheses matter: with
// braces this would be a two-character string.
const std::string kSha(64, 'a');

// The default host must match the one the fixture installs, or the release is refused for its
// address. release(120) has version "1.120" and an address ending in kestro-120.apk.
Json release(int build, const std::string& host = "dl.example") {
    return Json{{"version", "1." + std::to_string(build)},
                {"buildNumber", build},
                {"apkUrl", "https://" + host + "/Kestro/android/kestro-" + std::to_string(build) + ".apk"},
                {"apkSize", 1000},
                {"sha256", kSha}};
}

// The state is free text rather than an enum, so that a test can also write a state the parser
// doesn't know.
Json entry(int build, const std::string& state) { return Json{{"release", release(build)}, {"state", state}}; }

// Starts from the smallest document that parses. A field named in the argument replaces the
// default of the same name in place, and a new one is appended, so the order of the list is the
// order of keys in the document.
Json documentWith(std::initializer_list<std::pair<const char*, Json>> fields) {
    Json document{{"schema", 2}, {"target", "production"}, {"rev", 5}};
    for (const auto& [key, value] : fields)
        document[key] = value;
    return document;
}

// Goes through text, so it suits only JSON that the library can write out. Invalid UTF-8 makes
// dump() throw, and an overlong number has no value to dump, so such cases pass raw bytes to
// parseUpdateChannels.
UpdateChannelsParseResult parse(const Json& document) {
    return parseUpdateChannels(QByteArray::fromStdString(document.dump()), UpdateChannelsTarget::production);
}

// Tests that parse releases share this fixture for its download host; plain TEST cases that need a
// host install their own.
class UpdateChannelsDocumentTest : public ::testing::Test {
protected:
    ScopedInstance<DownloadHost> host_{DownloadHost{QStringLiteral("dl.example")}};
};

TEST_F(UpdateChannelsDocumentTest, RefusesWholeDocumentsOnlyForTheFatalRules) {
    // Builds a valid document of exactly the wanted size, so that the limit can be tested one byte
    // either side.
    const auto padded = [](qsizetype size) {
        std::string text = documentWith({}).dump();
        // Inserts before the closing brace. The key, its quotes and the comma take 9 bytes, so the
        // filler is the wanted size less the current text less 9.
        text.insert(text.size() - 1, ",\"pad\":\"" + std::string(size - text.size() - 9, 'x') + "\"");
        return QByteArray::fromStdString(text);
    };
    // Guards the arithmetic above: a helper off by one would make both size cases meaningless.
    ASSERT_EQ(padded(65536).size(), 65536);
    // A schema number above 2 is reported as newerSchema, while a lower one, or the string "2",
    // counts as malformed. An empty detail means that the wording is not compared.
    const struct {
        const char* name;
        QByteArray bytes;
        std::optional<UpdateChannelsFatal> fatal;
        const char* detail;
    } cases[] = {
        {"65,536 bytes", padded(65536), std::nullopt, ""},
        {"65,537 bytes", padded(65537), UpdateChannelsFatal::malformed, "document too large: 65537 bytes > 65536"},
        {"schema 3", QByteArray::fromStdString(documentWith({{"schema", 3}}).dump()),
         UpdateChannelsFatal::newerSchema, "unsupported schema 3 (this build reads 2)"},
        {"schema \"2\"", QByteArray::fromStdString(documentWith({{"schema", "2"}}).dump()),
         UpdateChannelsFatal::malformed, "unsupported schema \"2\" (this build reads 2)"},
        {"schema 1", QByteArray::fromStdString(documentWith({{"schema", 1}}).dump()),
         UpdateChannelsFatal::malformed, "unsupported schema 1 (this build reads 2)"},
        {"staging", QByteArray::fromStdString(documentWith({{"target", "staging"}}).dump()),
         UpdateChannelsFatal::wrongTarget, "target staging is not this file (production)"},
        {"rev \"5\"", QByteArray::fromStdString(documentWith({{"rev", "5"}}).dump()),
         UpdateChannelsFatal::malformed, "rev must be a positive integer, got \"5\""},
        {"bad UTF-8", QByteArray("{\"schema\":2,\"x\":\"\xff\"}"), UpdateChannelsFatal::malformed, ""},
        {"an array", QByteArray("[1]"), UpdateChannelsFatal::malformed, "document is not a JSON object"},
        {"a number beyond a double", QByteArray("{\"schema\":2,\"rev\":1e9999}"), UpdateChannelsFatal::malformed, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const UpdateChannelsParseResult result =
            parseUpdateChannels(c.bytes, UpdateChannelsTarget::production);
        EXPECT_EQ(result.fatal, c.fatal);
        // A fatal rule and a document exclude each other: callers get exactly one of the two.
        EXPECT_EQ(result.document.has_value(), !c.fatal);
        if (*c.detail) {
            EXPECT_EQ(result.detail, QString::fromUtf8(c.detail));
        }
    }
}

TEST_F(UpdateChannelsDocumentTest, ReadsWhatItCanAndWarnsInDocumentOrder) {
    // The digest differs from a valid one only in letter case, which is enough to lose the whole
    // beta channel.
    Json upper = release(121);
    upper["sha256"] = std::string(64, 'A');
    const UpdateChannelsParseResult result = parse(documentWith({
        {"zeta", 1},
        {"stable", entry(120, "Active")},
        {"beta", Json{{"release", upper}, {"state", "active"}}},
        {"stableFallback", release(120)},
        {"revokedBuilds", Json::array({120, "x", 0})},
        {"forceUpdate", "yes"},
    }));
    ASSERT_TRUE(result.document);
    // An unknown state doesn't drop the channel. It is read as paused, so a misspelt state can't
    // cause an offer.
    EXPECT_EQ(result.document->stable->state, ChannelState::paused);
    EXPECT_FALSE(result.document->beta);
    EXPECT_FALSE(result.document->stableFallback);
    EXPECT_EQ(result.document->revokedBuilds, std::set<int>{120});
    EXPECT_FALSE(result.document->forceUpdate);
    // The fallback's warning comes last although its key precedes revokedBuilds. It results from
    // comparing two entries, 120 against 120, and not from reading one field.
    EXPECT_EQ(result.warnings,
              QStringList({"unknown top-level key \"zeta\" (ignored)",
                           "stable: state \"Active\" is not active|paused|halted — read as paused",
                           "beta.release: sha256 must be 64 lowercase hex digits — not offered",
                           "revokedBuilds: \"x\" is not a build number (ignored)",
                           "revokedBuilds: 0 is not a build number (ignored)",
                           "forceUpdate must be a boolean (read as false)",
                           "stableFallback (build 120) must be older than stable (build 120) — not offered"}));
}

TEST_F(UpdateChannelsDocumentTest, ReleaseAddressesStayOnTheDownloadHostAndFolder) {
    // The host is compared without regard to case, but a user name or an unexpected port is
    // refused. The folder must match up to its slash, so neither "/Kestro-staging/" nor a bare
    // "/Kestro" passes.
    const struct {
        std::string url;
        bool accepted;
    } cases[] = {
        {"https://dl.example/Kestro/android/a.apk", true},
        {"https://DL.example/Kestro/a.apk", true},
        {"http://dl.example/Kestro/a.apk", false},
        {"https://dl.example:8443/Kestro/a.apk", false},
        {"https://user@dl.example/Kestro/a.apk", false},
        {"https://other.example/Kestro/a.apk", false},
        {"https://dl.example/Kestro-staging/a.apk", false},
        {"https://dl.example/Kestro", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        Json r = release(120);
        r["apkUrl"] = c.url;
        QStringList warnings;
        const auto parsed = ReleaseDescriptor::parse(r, warnings, UpdateChannelsTarget::production,
                                                     QStringLiteral("stable.release"));
        EXPECT_EQ(parsed.has_value(), c.accepted);
        if (!c.accepted) {
            // value(0) yields an empty string when there is no warning, so a missing one fails the
            // comparison instead of reading past the list.
            EXPECT_EQ(warnings.value(0), QStringLiteral("stable.release: apkUrl must be https://dl.example/Kestro/…, got \"") +
                                             QString::fromStdString(c.url) + QStringLiteral("\" — not offered"));
        }
    }
    // A host setting with a port admits exactly that port.
    ScopedInstance<DownloadHost> withPort{DownloadHost{QStringLiteral("127.0.0.1:8443")}};
    EXPECT_TRUE(isApkUrlAllowed(QUrl("https://127.0.0.1:8443/Kestro/a.apk")));
    // An https address without a port means 443, which is not the 8443 of the setting.
    EXPECT_FALSE(isApkUrlAllowed(QUrl("https://127.0.0.1/Kestro/a.apk")));
    ScopedInstance<DownloadHost> none{DownloadHost{}};
    // With no host configured nothing is allowed, not even an address that the fixture's host
    // accepts.
    EXPECT_FALSE(isApkUrlAllowed(QUrl("https://dl.example/Kestro/a.apk")));
}

TEST_F(UpdateChannelsDocumentTest, SelectsByChannelStateBetaAndTakebacks) {
    // The document is copied out by value, because the parse result is a temporary that ends with
    // this statement.
    const UpdateChannelsDocument both =
        *parse(documentWith({{"stable", entry(120, "active")}, {"beta", entry(125, "active")}})).document;
    // Only a build above the installed one is offered. On 110, beta users get 125 and others 120;
    // on 120 without beta the answer is nothing, even though 125 exists.
    const struct {
        int installed;
        bool beta;
        std::optional<int> build;
    } cases[] = {{110, false, 120}, {110, true, 125}, {125, true, std::nullopt}, {120, false, std::nullopt}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.installed);
        const auto offer = selectUpdate(both, c.installed, c.beta);
        EXPECT_EQ(offer ? std::optional<int>(offer->release.buildNumber) : std::nullopt, c.build);
    }
    // A paused stable is passed over, and its fallback is offered if newer than the installed
    // build: 118 against 110.
    const UpdateChannelsDocument paused =
        *parse(documentWith({{"stable", entry(120, "paused")}, {"stableFallback", release(118)}})).document;
    const auto fallback = selectUpdate(paused, 110, false);
    ASSERT_TRUE(fallback);
    EXPECT_EQ(fallback->channel, OfferedChannel::stableFallback);
    EXPECT_EQ(fallback->release.buildNumber, 118);

    const UpdateChannelsParseResult revoked =
        parse(documentWith({{"stable", entry(120, "active")}, {"revokedBuilds", Json::array({120})}}));
    // Revoking an offered build is a warning, not a fatal error. The document survives, and the
    // revocation wins in selection.
    EXPECT_EQ(revoked.warnings, QStringList{"stable: build 120 is both offered and revoked"});
    EXPECT_FALSE(selectUpdate(*revoked.document, 110, false));
    EXPECT_TRUE(shouldDiscardPending(*revoked.document, 120));
}

TEST_F(UpdateChannelsDocumentTest, WeighsTheOldManifestAgainstTheChannels) {
    const UpdateChannelsDocument both =
        *parse(documentWith({{"stable", entry(120, "active")}, {"beta", entry(125, "active")}})).document;
    // Only beta carries 125: the old manifest may not offer it.
    EXPECT_TRUE(vetoesLegacyBuild(both, 125));
    // Neither side has an offer left: stable's 120 is already installed, and the manifest's 125 is
    // vetoed.
    EXPECT_FALSE(selectWithLegacy(both, 120, false, LegacyManifestFacts{125, 0, false}));

    const UpdateChannelsDocument stable131 = *parse(documentWith({{"stable", entry(131, "active")}})).document;
    // The two sources mix: the build comes from the channels, since 131 beats 130, while the
    // manifest's force flag still makes it mandatory.
    const auto forced = selectWithLegacy(stable131, 100, false, LegacyManifestFacts{130, 0, true});
    ASSERT_TRUE(forced);
    EXPECT_EQ(forced->buildNumber, 131);
    EXPECT_TRUE(forced->offer);
    EXPECT_TRUE(forced->mandatory);

    const auto newer = selectWithLegacy(stable131, 100, false, LegacyManifestFacts{132, 0, false});
    // A manifest build above the channels' wins, and then no channel offer is attached.
    EXPECT_EQ(newer, (CombinedOffer{132, std::nullopt, false}));
    const auto equal = selectWithLegacy(stable131, 100, false, LegacyManifestFacts{131, 0, false});
    ASSERT_TRUE(equal);
    // On a tie the channels' offer is kept, so the result still carries its release.
    EXPECT_TRUE(equal->offer);
}

TEST(AndroidUpdateInfoTest, ReadsTheOldManifestsFields) {
    ScopedInstance<DownloadHost> host{DownloadHost{QStringLiteral("dl.example")}};
    const Json base{{"version", "1.3"}, {"buildNumber", 130}, {"apkUrl", "https://dl.example/Kestro/a.apk"}};
    // Copies the base each time, so one case's change can't leak into the next.
    const auto with = [&](const char* key, Json value) {
        Json json = base;
        json[key] = std::move(value);
        return json;
    };
    // The build number may be a numeric string or a whole-valued double; 130.5 is refused further
    // down.
    EXPECT_EQ(AndroidUpdateInfo::fromJson(with("buildNumber", "130")).buildNumber, 130);
    EXPECT_EQ(AndroidUpdateInfo::fromJson(with("buildNumber", 130.0)).buildNumber, 130);
    EXPECT_TRUE(AndroidUpdateInfo::fromJson(with("forceUpdate", " TRUE ")).forceUpdate);
    EXPECT_FALSE(AndroidUpdateInfo::fromJson(with("forceUpdate", "yes")).forceUpdate);
    // The manifest reader lowers the case of a digest that the channels parser would refuse.
    EXPECT_EQ(AndroidUpdateInfo::fromJson(with("sha256", std::string(64, 'A'))).sha256, QString(64, u'a'));
    // A negative minimum is raised to 0, unlike a negative apkSize, which is refused.
    EXPECT_EQ(AndroidUpdateInfo::fromJson(with("minBuildNumber", -4)).minBuildNumber, 0);
    const AndroidUpdateInfo notes =
        AndroidUpdateInfo::fromJson(with("releaseNotes", Json{{"en", std::string(9000, 'n')}, {"zh", 3}}));
    // Long notes are cut from 9000 to 8000 characters, and a language whose value isn't a string
    // is dropped without an error.
    EXPECT_EQ(notes.releaseNotes.value("en").size(), 8000);
    EXPECT_FALSE(notes.releaseNotes.contains("zh"));
    EXPECT_EQ(AndroidUpdateInfo::fromJson(notes.toJson()), notes);

    // 1073741825 still fits a 32-bit int, so that refusal is a range rule and not an overflow.
    const struct {
        Json json;
        const char* message;
    } refused[] = {
        {with("buildNumber", 130.5), "missing/invalid int field \"buildNumber\""},
        {with("buildNumber", 1073741825), "buildNumber out of range"},
        {with("version", "  "), "missing/invalid string field \"version\""},
        {with("apkUrl", "http://dl.example/Kestro/a.apk"), "apkUrl must be an https URL on an allowed host"},
        {with("apkUrl", "https://evil.example/Kestro/a.apk"), "apkUrl must be an https URL on an allowed host"},
        {with("apkSize", -1), "apkSize out of range"},
        {with("sha256", "abc"), "sha256 must be 64 hex chars"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.message);
        try {
            AndroidUpdateInfo::fromJson(c.json);
            // Reached only if fromJson returns. It records a failure without throwing, so the
            // remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const ManifestFormatException& error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      QStringLiteral("ManifestFormatException: ") + QString::fromUtf8(c.message));
        }
    }
}

TEST_F(UpdateChannelsDocumentTest, TheOldManifestsBodyIsRefusedAsAManifestFault) {
    // The oversized body is all spaces, which is no JSON either; its message shows that the size
    // is checked before decoding.
    const struct {
        const char* name;
        QByteArray body;
        const char* messageStart;
    } cases[] = {
        {"an array", "[1]", "ManifestFormatException: manifest is not a JSON object"},
        {"262,145 characters", QByteArray(262'145, ' '), "ManifestFormatException: manifest too large"},
        // The decoder's number overflow would otherwise leave as an unknown check error.
        {"a number beyond a double", "{\"buildNumber\":1e9999}", "ManifestFormatException: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            AndroidUpdateInfo::fromManifest(c.body);
            ADD_FAILURE() << "accepted";
        } catch (const ManifestFormatException& error) {
            EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QString::fromUtf8(c.messageStart)));
        }
    }
    // A truncated body keeps the JSON library's own exception type, so code that catches only
    // ManifestFormatException doesn't see it.
    EXPECT_THROW(AndroidUpdateInfo::fromManifest("{\"version\":"), Json::parse_error);
}

TEST(UpdateSourceTest, DecodesOnlyItsOwnForms) {
    EXPECT_EQ(UpdateSource::decode(QStringLiteral("legacy:staleRev")),
              UpdateSource::legacy(UpdateSourceFallback::staleRev));
    EXPECT_EQ(UpdateSource::decode(QStringLiteral("channels:41")), UpdateSource::channels(41));
    // A known prefix isn't enough: the revision must be a positive number and the reason a known
    // one.
    for (const char* bad : {"channels:0", "legacy:offline", "stable", "channels:x"})
        EXPECT_FALSE(UpdateSource::decode(QString::fromLatin1(bad))) << bad;
    EXPECT_EQ(UpdateSource::channels(41).encode(), "channels:41");

    const QDateTime saved = QDateTime::fromString("2024-01-01T00:00:00Z", Qt::ISODate);
    const SavedVeto veto{42, saved, {7}};
    EXPECT_EQ(SavedVeto::fromJson(veto.toJson()), veto);
    // A veto expires somewhere between 10 and 31 days; these checks don't pin the exact limit.
    EXPECT_TRUE(veto.freshAt(saved.addDays(10)));
    EXPECT_FALSE(veto.freshAt(saved.addDays(31)));
    // A time before the save, as after the clock is set back, also counts as not fresh.
    EXPECT_FALSE(veto.freshAt(saved.addSecs(-1)));
}

} // namespace
} // namespace kestro
