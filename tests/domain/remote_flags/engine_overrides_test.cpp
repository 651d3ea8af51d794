/*
 * Checks the engine override values: wire names, emptiness and text, the whitelist of option keys
 * and value patterns, and how subtitle stripping is taken out again or turned into a verdict. The
 * whitelist test is parameterised and runs once per key and value pair; the others build their
 * values by hand. The last test passes the verdict on to decideFlag to show what the user's own
 * choice can still change.
 */
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "domain/remote_flags/engine_overrides.h"

using namespace kestro;

namespace {

TEST(EngineVoKind, WireNamesRoundTrip) {
    for (EngineVoKind kind : {EngineVoKind::mediacodec, EngineVoKind::gpu})
        EXPECT_EQ(engineVoKindFromWire(toWire(kind)), kind);
    EXPECT_EQ(toWire(EngineVoKind::gpu), "gpu");
    // Matching is case-sensitive, and an unknown name gives no kind instead of a default one.
    EXPECT_EQ(engineVoKindFromWire("GPU"), std::nullopt);
    EXPECT_EQ(engineVoKindFromWire(""), std::nullopt);
}

TEST(EngineOverrides, EmptinessAndText) {
    EngineOverrides none;
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.toString(), "EngineOverrides({})");

    // The flag alone makes the overrides non-empty, even with no option set.
    EngineOverrides stripOnly;
    stripOnly.simplifySubtitleEffects = true;
    EXPECT_FALSE(stripOnly.isEmpty());

    EngineOverrides both;
    both.options = {{"hwdec", "no"}, {"vd-lavc-threads", "4"}};
    both.simplifySubtitleEffects = true;
    EXPECT_FALSE(both.isEmpty());
    EXPECT_EQ(both.toString(),
              "EngineOverrides({hwdec: no, vd-lavc-threads: 4}, simplify subtitle effects)");
}

// One value tried against the pattern of one key, and whether that pattern should accept it.
struct WhitelistCase {
    const char* key;
    const char* value;
    bool accepted;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// WhitelistCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const WhitelistCase& c, std::ostream* os) {
    *os << c.key << " = " << c.value;
}

class EngineOverrideWhitelist : public ::testing::TestWithParam<WhitelistCase> {};

TEST_P(EngineOverrideWhitelist, PatternsMatchWholeValues) {
    const WhitelistCase& c = GetParam();
    const std::optional<QString> pattern = kEngineOverrideWhitelist().value(c.key);
    // ASSERT, because the optional is dereferenced on the next line.
    ASSERT_TRUE(pattern) << c.key;
    const QRegularExpression re(*pattern);
    ASSERT_TRUE(re.isValid()) << c.key;
    // hasMatch() is also true for a match inside the text, so the pattern itself has to be
    // anchored. Otherwise one that allows "57MiB" could find it within "257MiB".
    EXPECT_EQ(re.match(QString::fromUtf8(c.value)).hasMatch(), c.accepted)
        << c.key << " = " << c.value;
}

// The pairs sit on the limits: eight hwdec entries pass and nine fail, 64 threads pass and 65
// fail, 256MiB passes while 257MiB and 0MiB fail. "autoXsafe" and "5x1" show that the separator is
// matched literally, as an unescaped dot would let "5x1" through.
INSTANTIATE_TEST_SUITE_P(
    Values, EngineOverrideWhitelist,
    ::testing::Values(WhitelistCase{"hwdec", "auto-safe", true},
                      WhitelistCase{"hwdec", "no,auto-copy,videotoolbox-copy", true},
                      WhitelistCase{"hwdec", "no,no,no,no,no,no,no,no", true},
                      WhitelistCase{"hwdec", "no,no,no,no,no,no,no,no,no", false},
                      WhitelistCase{"hwdec", "vaapi", false},
                      WhitelistCase{"hwdec", "autoXsafe", false},
                      WhitelistCase{"hwdec-codecs", "all", true},
                      WhitelistCase{"hwdec-codecs", "h264,hevc,vp9", true},
                      WhitelistCase{"hwdec-codecs", "H264", false},
                      WhitelistCase{"vd-lavc-threads", "64", true},
                      WhitelistCase{"vd-lavc-threads", "65", false},
                      WhitelistCase{"vd-lavc-threads", "07", false},
                      WhitelistCase{"demuxer-max-bytes", "256MiB", true},
                      WhitelistCase{"demuxer-max-bytes", "257MiB", false},
                      WhitelistCase{"demuxer-max-bytes", "0MiB", false},
                      WhitelistCase{"audio-channels", "5.1,stereo", true},
                      WhitelistCase{"audio-channels", "5x1", false},
                      WhitelistCase{"sub-ass-override", "strip", true},
                      WhitelistCase{"sub-ass-override", "force", false}));

TEST(EngineOverrideWhitelistKeys, AreExactlyTheSix) {
    EXPECT_EQ(kEngineOverrideWhitelist().entries().size(), 6u);
    QStringList keys;
    // The comparison below includes the order, so moving an entry in the whitelist fails this test
    // too.
    for (const auto& [key, pattern] : kEngineOverrideWhitelist().entries())
        keys << key;
    EXPECT_EQ(keys, (QStringList{"hwdec", "hwdec-codecs", "vd-lavc-threads", "demuxer-max-bytes",
                                 "audio-channels", "sub-ass-override"}));
}

} // namespace

namespace {

// h1 is an ordinary rule; s1 and s2 are listed both as rules and as strip rules, and s2 is also
// the rule id.
EngineOverrides stripFixture(bool hard) {
    EngineOverrides overrides;
    overrides.options = {{"hwdec", "no"}};
    overrides.simplifySubtitleEffects = true;
    overrides.hard = hard;
    overrides.ruleId = QStringLiteral("s2");
    overrides.rules = {"h1", "s1", "s2"};
    overrides.stripRules = {"s1", "s2"};
    return overrides;
}

TEST(EngineOverrides, WithoutStripKeepsOptionsAndDropsOnlyStripRules) {
    // The flag, hard, ruleId and stripRules are left at their defaults. rules is h1, s1, s2
    // without the strip rules s1 and s2, which leaves h1.
    EngineOverrides expected;
    expected.options = {{"hwdec", "no"}};
    expected.rules = {"h1"};
    EXPECT_EQ(stripFixture(true).withoutStrip(), expected);

    EngineOverrides noStrip;
    noStrip.options = {{"vd-lavc-threads", "2"}};
    noStrip.rules = {"t1"};
    noStrip.stripRules = {"t1"}; // left alone: nothing is stripped without simplification
    EXPECT_EQ(noStrip.withoutStrip(), noStrip);
}

TEST(EngineOverrides, FullAssEffectsVerdictFollowsTheStrip) {
    // Nothing is stripped, so the verdict is the default one. With a strip, hard selects a hard or
    // a soft block and ruleId is carried along.
    EXPECT_EQ(EngineOverrides{}.fullAssEffectsVerdict(), RemoteVerdict{});
    EXPECT_EQ(stripFixture(true).fullAssEffectsVerdict(),
              (RemoteVerdict{RemoteVerdictKind::hardBlock, QStringLiteral("s2"), std::nullopt}));
    EXPECT_EQ(stripFixture(false).fullAssEffectsVerdict(),
              (RemoteVerdict{RemoteVerdictKind::softBlock, QStringLiteral("s2"), std::nullopt}));
    // A soft strip yields to the user's explicit "on"; a hard one does not.
    EXPECT_TRUE(decideFlag(true, stripFixture(false).fullAssEffectsVerdict(), true,
                           {UserChoice::on, SelfHealState::none})
                    .on);
    EXPECT_FALSE(decideFlag(true, stripFixture(true).fullAssEffectsVerdict(), true,
                            {UserChoice::on, SelfHealState::none})
                     .on);
}

} // namespace
