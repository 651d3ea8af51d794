/*
 * Covers the parser for remote flag documents and the functions that apply the parsed rules to a
 * device. A fault in the document's frame, such as its encoding, size, schema, target or rev,
 * refuses all of it with one fatal text; a fault further in costs a rule, an option or a condition
 * and leaves a warning. Rules that survive are matched against device facts made from fixed
 * values, giving a verdict for a flag or a set of engine overrides. Fatal texts and warnings are
 * mostly compared word for word, so rewording one in the parser means changing it here.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "domain/remote_flags/device_facts.h"
#include "domain/remote_flags/remote_flags_document.h"

namespace kestro::test {
namespace {

using Json = nlohmann::ordered_json;
using remote_flags::DeviceFacts;
const RemoteFlagsTarget kLinux{RemoteFlagsChannel::v1, RemoteFlagsPlatformFile::linux};

// Valid apart from what the caller puts in flags, so a test can break one thing at a time.
Json documentWith(Json flags) {
    return Json{{"schema", 1}, {"target", "v1/linux"}, {"rev", 3}, {"flags", std::move(flags)}};
}

// Goes through text, as dump() throws on invalid UTF-8; input that is broken at byte level has to
// be passed to parseRemoteFlags directly.
RemoteFlagsParseResult parse(const Json& document) {
    return parseRemoteFlags(QByteArray::fromStdString(document.dump()), kLinux);
}

RemoteFlagsParseResult parseRules(const char* flag, Json rules) {
    return parse(documentWith(Json{{flag, Json{{"rules", std::move(rules)}}}}));
}

TEST(RemoteFlagsDocumentTest, RefusesTheWholeDocumentWithOneReason) {
    // Adds or replaces one top-level key in an otherwise valid document, so the refusal can be put
    // down to that key.
    const auto withKey = [](const char* key, Json value) {
        Json doc = documentWith(Json::object());
        doc[key] = std::move(value);
        return doc;
    };
    Json noSchema = documentWith(Json::object());
    // A missing schema is reported like a null one, not passed over as if it were 1.
    noSchema.erase("schema");
    const struct {
        QByteArray bytes;
        QString fatal;
    } cases[] = {
        {"\xff{}", "document is not valid UTF-8"},
        {"[1]", "document is not a JSON object"},
        {QByteArray::fromStdString(withKey("schema", 2).dump()),
         "unsupported schema 2 (this build reads 1)"},
        {QByteArray::fromStdString(noSchema.dump()), "unsupported schema null (this build reads 1)"},
        {QByteArray::fromStdString(withKey("schema", 3).dump()),
         "unsupported schema 3 (this build reads 1)"},
        {QByteArray::fromStdString(withKey("target", "v2/linux").dump()),
         "unknown target \"v2/linux\" (one of v1/android, v1/ios, v1/macos, v1/linux, dev/android, "
         "dev/ios, dev/macos, dev/linux)"},
        {QByteArray::fromStdString(withKey("target", "v1/ios").dump()),
         "target v1/ios is not this file (v1/linux)"},
        {QByteArray::fromStdString(withKey("rev", 0).dump()), "rev must be a positive integer, got 0"},
        {QByteArray::fromStdString(withKey("rev", "5").dump()),
         "rev must be a positive integer, got \"5\""},
        {QByteArray::fromStdString(withKey("flags", Json::array()).dump()),
         "flags must be a JSON object"},
    };
    for (const auto& c : cases) {
        const RemoteFlagsParseResult result = parseRemoteFlags(c.bytes, kLinux);
        EXPECT_FALSE(result.document) << c.fatal.toStdString();
        EXPECT_EQ(result.fatal, c.fatal);
        // A refused document reports its fatal reason and no warnings besides.
        EXPECT_TRUE(result.warnings.isEmpty());
    }
    // A number beyond a double is the decoder's refusal too, never an exception out of the reader.
    for (const QByteArray& text : {QByteArray("{\"schema\":"), QByteArray("{\"schema\":1,\"rev\":1e9999}")}) {
        const RemoteFlagsParseResult broken = parseRemoteFlags(text, kLinux);
        // Stops here if there is no fatal text, because the next line dereferences it.
        ASSERT_TRUE(broken.fatal) << text.toStdString();
        // The rest of the message is the decoder's own wording, so just the prefix is fixed.
        EXPECT_TRUE(broken.fatal->startsWith("document is not valid JSON: "));
    }
}

TEST(RemoteFlagsDocumentTest, ReadsUpToExactly65536Bytes) {
    Json doc = documentWith(Json::object());
    // Added empty first so that its key, quotes and comma are already part of the bare size. After
    // that each 'n' adds exactly one byte: bare + (65536 - bare) = 65536.
    doc["note"] = "";
    const std::size_t bare = doc.dump().size();
    doc["note"] = std::string(65536 - bare, 'n');
    const QByteArray exact = QByteArray::fromStdString(doc.dump());
    ASSERT_EQ(exact.size(), 65536);
    EXPECT_TRUE(parseRemoteFlags(exact, kLinux).document);
    // One byte more than the limit, which is therefore inclusive.
    doc["note"] = std::string(65537 - bare, 'n');
    EXPECT_EQ(parseRemoteFlags(QByteArray::fromStdString(doc.dump()), kLinux).fatal,
              "document too large: 65537 bytes > 65536");
}

TEST(RemoteFlagsDocumentTest, SkipsWhatItDoesNotUnderstandInDocumentOrder) {
    // Each rule here has one oddity, and the index in a warning is the rule's position in this
    // list, counting the dropped ones. ordered_json keeps the flags in the order written, which
    // the expected warnings follow.
    Json doc = documentWith(Json{
        {"tls_verify", Json{{"rules", Json::array({Json{{"id", "t"}, {"action", "block"}, {"severity", "hard"}}})}}},
        {"future_flag", Json{{"rules", Json::array({Json{{"id", "f"}, {"action", "enable"}}})}}},
        {"audio_focus_gate",
         Json{{"rules",
               Json::array({Json{{"id", "r1"}, {"action", "block"}, {"severity", "hard"}, {"category", "crash_loop"}},
                            Json{{"id", "r1"}, {"action", "block"}, {"severity", "soft"}},
                            Json{{"id", std::string(64, 'a')}, {"action", "block"}, {"severity", "soft"}, {"category", "security"}},
                            Json{{"id", std::string(65, 'a')}, {"action", "block"}, {"severity", "soft"}},
                            Json{{"id", "_x"}, {"action", "block"}, {"severity", "soft"}},
                            Json{{"id", "nosev"}, {"action", "block"}},
                            Json{{"id", "hardnocat"}, {"action", "block"}, {"severity", "hard"}},
                            Json{{"id", "vo"}, {"action", "block"}, {"severity", "soft"}, {"match", Json{{"vo", {"gpu"}}}}},
                            Json{{"id", "set"}, {"action", "set"}, {"set", Json{{"hwdec", "no"}}}}})}}},
        {"engine_overrides",
         Json{{"rules",
               Json::array({Json{{"id", "o1"}, {"action", "set"}, {"set", Json{{"hwdec", "auto"}, {"vf", "x"}}}},
                            Json{{"id", "o2"}, {"action", "set"}, {"set", Json{{"vf", "x"}}}},
                            Json{{"id", "o3"}, {"action", "set"}, {"set", Json{{"vd-lavc-threads", 8}, {"audio-channels", "stereo"}}}},
                            Json{{"id", "o4"}, {"action", "set"}, {"set", Json{{"vd-lavc-threads", "65"}}}},
                            Json{{"id", "r1"}, {"action", "set"}, {"set", Json{{"demuxer-max-bytes", "64MiB"}}}}})}}}});
    doc["Active"] = true;
    doc["issued"] = 5;
    const RemoteFlagsParseResult result = parse(doc);
    ASSERT_TRUE(result.document) << result.fatal.value_or("").toStdString();
    // The longest id allowed: one leading character plus 63 more. The same id with 65 characters
    // is dropped.
    const QString id64 = QString(64, 'a');
    // Not each warning costs a rule. A category on a soft block is ignored, a hard block without a
    // category is kept, and a vo condition outside engine_overrides leaves a rule that matches
    // nothing. The number 8 is refused although the pattern would take "8", so option values have
    // to be text.
    const QStringList expected{
        "unknown top-level key \"Active\" (ignored)",
        "issued must be a string (ignored)",
        "flags.tls_verify: never remotely controllable (playback TLS verification is never "
        "switched off remotely — ship a forced update instead) — discarded",
        "flags.future_flag: not a flag this build knows — its rules apply to nothing here",
        "flags.audio_focus_gate.rules[1] (r1): duplicate id — rule dropped",
        "flags.audio_focus_gate.rules[2] (" + id64 + "): category only applies to hard blocks (ignored)",
        "flags.audio_focus_gate.rules[3]: id \"" + QString(65, 'a') +
            "\" must match ^[A-Za-z0-9][A-Za-z0-9_.\\-]{0,63}$ — rule dropped",
        "flags.audio_focus_gate.rules[4]: id \"_x\" must match ^[A-Za-z0-9][A-Za-z0-9_.\\-]{0,63}$ — rule dropped",
        "flags.audio_focus_gate.rules[5] (nosev): severity null must be \"hard\" or \"soft\" — rule dropped",
        "flags.audio_focus_gate.rules[6] (hardnocat): a hard block must name its category "
        "(crash_loop|security|data_loss), got null",
        "flags.audio_focus_gate.rules[7] (vo).match: vo only applies to engine_overrides (a device "
        "has no VO, a player does) — the rule matches no device",
        "flags.audio_focus_gate.rules[8] (set): \"set\" only applies to engine_overrides — rule dropped",
        "flags.engine_overrides.rules[0] (o1): option \"vf\" is not whitelisted (dropped)",
        "flags.engine_overrides.rules[1] (o2): option \"vf\" is not whitelisted (dropped)",
        "flags.engine_overrides.rules[1] (o2): no usable option left — rule dropped",
        "flags.engine_overrides.rules[2] (o3): vd-lavc-threads=8 does not match "
        "^([0-9]|[1-5][0-9]|6[0-4])$ (dropped)",
        "flags.engine_overrides.rules[3] (o4): vd-lavc-threads=\"65\" does not match "
        "^([0-9]|[1-5][0-9]|6[0-4])$ (dropped)",
        "flags.engine_overrides.rules[3] (o4): no usable option left — rule dropped",
    };
    EXPECT_EQ(result.warnings, expected);
    const RemoteFlagsDocument& d = *result.document;
    EXPECT_EQ(d.rev, 3);
    // A flag that may never be controlled remotely is removed, while the unknown future_flag keeps
    // its rule and just has nothing to act on.
    EXPECT_FALSE(d.flags.contains("tls_verify"));
    EXPECT_EQ(d.rulesFor("future_flag").size(), 1);
    QStringList gateIds;
    for (const RemoteRule& rule : d.rulesFor("audio_focus_gate"))
        gateIds << rule.id;
    // The first r1 stays and the later duplicate goes. The rule vo, at index 7 in the document,
    // moves up to index 3 here.
    EXPECT_EQ(gateIds, (QStringList{"r1", id64, "hardnocat", "vo"}));
    // Kept but marked invalid: dropping the condition instead would make the rule apply to devices
    // it wasn't written for.
    EXPECT_TRUE(d.rulesFor("audio_focus_gate")[3].match.invalid);
    const QList<RemoteRule> overrides = d.rulesFor("engine_overrides");
    // o1, o3 and r1 remain. o2 and o4 lost their last usable option and went with it.
    ASSERT_EQ(overrides.size(), 3);
    EXPECT_EQ(overrides[0].options, (TextMap{{"hwdec", "auto"}}));
    EXPECT_EQ(overrides[1].options, (TextMap{{"audio-channels", "stereo"}}));
    EXPECT_EQ(overrides[2].id, "r1"); // the same id under another flag is its own
    // A flag the document doesn't mention gives an empty list.
    EXPECT_TRUE(d.rulesFor("video_plane").isEmpty());
}

TEST(RemoteFlagsDocumentTest, ReadsMatchConditions) {
    // Parses one soft block with the given match and returns a copy of what was read, so the
    // result outlives the parsed document. The rule must still be there when its match is invalid,
    // or at(0) has nothing to return.
    const auto matchOf = [](Json match, QStringList* warnings = nullptr) {
        const RemoteFlagsParseResult result = parseRules(
            "video_plane",
            Json::array({Json{{"id", "m"}, {"action", "block"}, {"severity", "soft"}, {"match", std::move(match)}}}));
        if (warnings)
            *warnings = result.warnings;
        return result.document->rulesFor("video_plane").at(0).match;
    };
    // An empty range is an error, but a bound that is written out as null, as in the next case,
    // counts as an open end.
    EXPECT_TRUE(matchOf(Json{{"build", Json::object()}}).invalid);
    const RemoteMatch nullMin = matchOf(Json{{"build", Json{{"min", nullptr}}}});
    EXPECT_FALSE(nullMin.invalid);
    EXPECT_EQ(nullMin.build, (IntRange{}));
    EXPECT_TRUE(matchOf(Json{{"os", Json{{"min", "14a"}}}}).invalid);
    // No build is both at least 5 and at most 4.
    EXPECT_TRUE(matchOf(Json{{"build", Json{{"min", 5}, {"max", 4}}}}).invalid);
    // An unknown condition spoils the match and isn't skipped; skipping it would widen the rule to
    // devices the condition meant to leave out.
    EXPECT_TRUE(matchOf(Json{{"colour", "red"}}).invalid);
    QStringList warnings;
    // Platform names that can't apply just cause warnings, because the list still contains linux
    // and the others merely never match.
    const RemoteMatch platforms = matchOf(Json{{"platform", {"linux", "ios", "beos"}}}, &warnings);
    EXPECT_FALSE(platforms.invalid);
    EXPECT_EQ(warnings, (QStringList{
                            "flags.video_plane.rules[0] (m).match: platform \"ios\" never reads the linux file",
                            "flags.video_plane.rules[0] (m).match: unknown platform \"beos\" (never matches)"}));
    // With a minimum of 14 and no maximum, 14.0.1 is inside.
    EXPECT_EQ(matchOf(Json{{"os", Json{{"min", "14"}}}}).os->contains({14, 0, 1}), true);
}

TEST(RemoteFlagsDocumentTest, ComparesDottedVersions) {
    // Missing parts count as zero, so 14 equals 14.0.0, while 14.0.1 is above 14 and 12 is below
    // 12.1.
    EXPECT_EQ(compareDottedVersions({14}, {14, 0, 0}), 0);
    EXPECT_EQ(compareDottedVersions({14, 0, 1}, {14}), 1);
    EXPECT_EQ(compareDottedVersions({12}, {12, 1}), -1);
    EXPECT_EQ(parseDottedVersion("1.2.3.4"), (DottedVersion{1, 2, 3, 4}));
    // Four parts is the most allowed.
    EXPECT_EQ(parseDottedVersion("1.2.3.4.5"), std::nullopt);
    // A single part of seven digits is refused too.
    EXPECT_EQ(parseDottedVersion("1234567"), std::nullopt);
}

// Matching and verdicts on injected facts.
TEST(DeviceFactsTest, MatchesRulesOnTheFactsGiven) {
    // The version number is taken out of the longer system text, leaving "12".
    const DeviceFacts facts = remote_flags::deviceFactsFrom(120, "v0.35.1", "Debian GNU/Linux 12 (bookworm)");
    EXPECT_EQ(facts.os, "12");
    EXPECT_EQ(facts.toString(),
              "DeviceFacts(linux, build=120, engine=v0.35.1, abi=null, sdk=null, board=null, "
              "hardware=null, ram=null, os=12)");
    // A build of -1 becomes an unknown fact, not a number that a range could match.
    EXPECT_EQ(remote_flags::deviceFactsFrom(-1, "", "").build, std::nullopt);
    // The build tag in brackets is left behind.
    EXPECT_EQ(remote_flags::osVersionFact("macOS 14.6.1 (23G93)"), "14.6.1");

    RemoteMatch m;
    // With no conditions set, a match applies to the device.
    EXPECT_TRUE(remote_flags::matchesDevice(m, facts));
    m.engine = QSet<QString>{"v0.35.1"};
    EXPECT_TRUE(remote_flags::matchesDevice(m, facts));
    m.engine = QSet<QString>{"v0.41.0"};
    EXPECT_FALSE(remote_flags::matchesDevice(m, facts));
    RemoteMatch abi;
    abi.abi = QSet<QString>{"x86_64"};
    // A condition on an unknown fact fails, so a rule doesn't reach a device it can't be checked
    // against.
    EXPECT_FALSE(remote_flags::matchesDevice(abi, facts)); // no abi fact here
    RemoteMatch build;
    // 110 <= 120 <= 125 holds; the next range starts at 121 and has no upper end, so 120 falls
    // below it.
    build.build = IntRange{110, 125};
    EXPECT_TRUE(remote_flags::matchesDevice(build, facts));
    build.build = IntRange{121, std::nullopt};
    EXPECT_FALSE(remote_flags::matchesDevice(build, facts));
    RemoteMatch vo;
    vo.vo = QSet<QString>{"gpu"};
    // The device has no video output of its own, so the condition fails until the caller passes
    // the player's kind.
    EXPECT_FALSE(remote_flags::matchesDevice(vo, facts));
    EXPECT_TRUE(remote_flags::matchesDevice(vo, facts, EngineVoKind::gpu));
    RemoteMatch os;
    // The device's 12 equals the upper bound 12.0, which shows that the bound is inclusive.
    os.os = VersionRange{DottedVersion{11}, DottedVersion{12, 0}};
    EXPECT_TRUE(remote_flags::matchesDevice(os, facts));
}

TEST(DeviceFactsTest, TheStrongestMatchingRuleDecidesAndEnablesDoNothingHere) {
    const DeviceFacts facts = remote_flags::deviceFactsFrom(120, "v0.35.1", "12");
    // The enable and the soft block come first, yet the hard block B wins on strength. C is just
    // as strong but later, so B's id and reason are the ones reported.
    const RemoteFlagsParseResult parsed = parseRules(
        "audio_focus_gate",
        Json::array({Json{{"id", "e"}, {"action", "enable"}},
                     Json{{"id", "A"}, {"action", "block"}, {"severity", "soft"}},
                     Json{{"id", "B"}, {"action", "block"}, {"severity", "hard"}, {"category", "crash_loop"}, {"reason", "crashes"}},
                     Json{{"id", "C"}, {"action", "block"}, {"severity", "hard"}, {"category", "crash_loop"}}}));
    const RemoteVerdict verdict =
        remote_flags::remoteVerdictFor(&*parsed.document, RemoteFlag::audioFocusGate, facts);
    EXPECT_EQ(verdict, (RemoteVerdict{RemoteVerdictKind::hardBlock, "B", "crashes"}));
    const RemoteFlagsParseResult enables =
        parseRules("audio_focus_gate", Json::array({Json{{"id", "e"}, {"action", "enable"}}}));
    // An enable for this flag gives the same empty verdict as having no document at all.
    EXPECT_EQ(remote_flags::remoteVerdictFor(&*enables.document, RemoteFlag::audioFocusGate, facts),
              RemoteVerdict{});
    EXPECT_EQ(remote_flags::remoteVerdictFor(nullptr, RemoteFlag::audioFocusGate, facts),
              RemoteVerdict{});
}

TEST(DeviceFactsTest, GathersTheOverridesOfTheMatchingSetRules) {
    const DeviceFacts facts = remote_flags::deviceFactsFrom(120, "v0.35.1", "12");
    // Two rules ask for the same strip setting, one soft and one hard, and the last rule sets
    // hwdec again but for the gpu output alone.
    const RemoteFlagsParseResult parsed = parseRules(
        "engine_overrides",
        Json::array({Json{{"id", "s1"}, {"action", "set"}, {"severity", "soft"}, {"set", Json{{"sub-ass-override", "strip"}}}},
                     Json{{"id", "h1"}, {"action", "set"}, {"severity", "hard"}, {"category", "crash_loop"}, {"set", Json{{"sub-ass-override", "strip"}}}},
                     Json{{"id", "o"}, {"action", "set"}, {"set", Json{{"hwdec", "no"}, {"demuxer-max-bytes", "64MiB"}}}},
                     Json{{"id", "gpu"}, {"action", "set"}, {"match", Json{{"vo", {"gpu"}}}}, {"set", Json{{"hwdec", "auto"}}}}}));
    const EngineOverrides gpu =
        remote_flags::engineOverridesFor(&*parsed.document, facts, EngineVoKind::gpu);
    // The strip value of sub-ass-override turns into this switch and doesn't appear among the
    // options below.
    EXPECT_TRUE(gpu.simplifySubtitleEffects);
    EXPECT_TRUE(gpu.hard);
    // Names the hard rule h1, although the soft s1 comes first and also asked for it.
    EXPECT_EQ(gpu.ruleId, "h1");
    EXPECT_EQ(gpu.rules, (QStringList{"s1", "h1", "o", "gpu"}));
    EXPECT_EQ(gpu.stripRules, (QStringList{"s1", "h1"}));
    // Rules apply in document order and a later value replaces an earlier one: o sets hwdec to no,
    // then gpu sets it to auto. demuxer-max-bytes is set once and stays.
    EXPECT_EQ(gpu.options, (TextMap{{"hwdec", "auto"}, {"demuxer-max-bytes", "64MiB"}}));
    // Without an output kind the gpu rule doesn't match, so the value from o stands.
    const EngineOverrides none = remote_flags::engineOverridesFor(&*parsed.document, facts, std::nullopt);
    EXPECT_EQ(none.options, (TextMap{{"hwdec", "no"}, {"demuxer-max-bytes", "64MiB"}}));
    EXPECT_TRUE(remote_flags::engineOverridesFor(nullptr, facts, EngineVoKind::gpu).isEmpty());
}

} // namespace
} // namespace kestro::test
