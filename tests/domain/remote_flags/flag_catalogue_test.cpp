/*
 * Checks how a flag's on/off state is decided and how the flag types are written as text. A
 * parameterised test feeds decideFlag one table row at a time and compares the whole decision:
 * state, reason and rule id. Plain tests then hold the wire names, the text forms and the
 * catalogue order in place, so a renamed wire name or a moved entry fails here.
 */
#include <gtest/gtest.h>
#include <ostream>

#include "domain/remote_flags/flag_catalogue.h"

using namespace kestro;

namespace {

struct DecideCase {
    // Doubles as the suffix of the gtest name, so it must be unique in the table and hold just
    // letters, digits and underscores.
    const char* name;
    bool compiledDefault;
    RemoteVerdictKind verdict;
    bool supported;
    UserChoice user;
    SelfHealState selfHeal;
    FlagDecision expected;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of DecideCase.
// Without it a failing row would print as raw bytes.
void PrintTo(const DecideCase& c, std::ostream* os) {
    *os << c.name;
}

const QString kRule = QStringLiteral("r7");

class DecideFlag : public ::testing::TestWithParam<DecideCase> {};

TEST_P(DecideFlag, FirstMatchingRuleDecides) {
    const DecideCase& c = GetParam();
    // The rule id goes in even with a verdict of none, so the expected values also show that a
    // decision names the rule just where the remote verdict decided it.
    const RemoteVerdict verdict{c.verdict, kRule, QStringLiteral("crashes on this board")};
    EXPECT_EQ(decideFlag(c.compiledDefault, verdict, c.supported, {c.user, c.selfHeal}),
              c.expected);
}

using K = RemoteVerdictKind;
using U = UserChoice;
using S = SelfHealState;
using R = FlagReason;

// User on loses to a hard block and to a revert that followed it, but beats a soft block and a
// plain revert. With no user choice a soft block wins over a plain revert, which wins over an
// enable; the compiled default applies when nothing else does.
INSTANTIATE_TEST_SUITE_P(
    Rules, DecideFlag,
    ::testing::Values(
        DecideCase{"unsupported_beats_everything", true, K::enable, false, U::on, S::none,
                   {false, R::unsupported, std::nullopt}},
        DecideCase{"user_off_beats_an_enable", true, K::enable, true, U::off, S::none,
                   {false, R::userOff, std::nullopt}},
        DecideCase{"hard_block_beats_user_on", true, K::hardBlock, true, U::on, S::none,
                   {false, R::remoteHard, kRule}},
        DecideCase{"user_on_beats_a_soft_block", false, K::softBlock, true, U::on, S::none,
                   {true, R::userOn, std::nullopt}},
        DecideCase{"user_on_reverted", true, K::none, true, U::on, S::revertedAfterUserOn,
                   {false, R::selfHeal, std::nullopt}},
        DecideCase{"user_on_survives_a_plain_revert", false, K::none, true, U::on, S::reverted,
                   {true, R::userOn, std::nullopt}},
        DecideCase{"soft_block", true, K::softBlock, true, U::unset, S::reverted,
                   {false, R::remoteBlock, kRule}},
        DecideCase{"revert_beats_an_enable", true, K::enable, true, U::unset, S::reverted,
                   {false, R::selfHeal, std::nullopt}},
        DecideCase{"enable", false, K::enable, true, U::unset, S::none,
                   {true, R::remoteOn, kRule}},
        DecideCase{"compiled_default_on", true, K::none, true, U::unset, S::none,
                   {true, R::compiledDefault, std::nullopt}},
        DecideCase{"compiled_default_off", false, K::none, true, U::unset, S::none,
                   {false, R::compiledDefault, std::nullopt}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(FlagReason, WireNamesRoundTripAndOnlyThoseMatch) {
    for (const R reason : {R::unsupported, R::userOff, R::remoteHard, R::selfHeal, R::userOn,
                           R::remoteBlock, R::remoteOn, R::compiledDefault})
        EXPECT_EQ(flagReasonFromWire(toWire(reason)), reason);
    EXPECT_EQ(flagReasonFromWire("default"), R::compiledDefault);
    // The enumerator's own spelling is not a wire name; its wire form is "default".
    EXPECT_EQ(flagReasonFromWire("compiledDefault"), std::nullopt);
    // Matching is case-sensitive.
    EXPECT_EQ(flagReasonFromWire("User_off"), std::nullopt);
    EXPECT_EQ(flagReasonFromWire(""), std::nullopt);
}

TEST(FlagValues, TextForms) {
    EXPECT_EQ((FlagDecision{false, R::remoteHard, kRule}).toString(),
              "FlagDecision(off, remote_hard, r7)");
    EXPECT_EQ((FlagDecision{true, R::compiledDefault, std::nullopt}).toString(),
              "FlagDecision(on, default)");
    // The reason text "why" stays out of the short form.
    EXPECT_EQ((RemoteVerdict{K::softBlock, kRule, QStringLiteral("why")}).toString(),
              "RemoteVerdict(softBlock, r7)");
    EXPECT_EQ(RemoteVerdict{}.toString(), "RemoteVerdict(none)");
    EXPECT_EQ(RemoteFlag::audioFocusGate.toString(), "RemoteFlag(audio_focus_gate)");
}

TEST(RemoteFlagCatalogue, NamesKindsAndOrder) {
    const char* const names[] = {"video_plane",    "video_plane_attach", "osd_plane",
                                 "texture_osd",    "texture_libass",     "texture_vo_gpu",
                                 "ao_audiotrack",  "audio_focus_gate",   "headless_thumbs",
                                 "engine_overrides"};
    for (std::size_t i = 0; i < kRemoteFlagCatalogue.size(); ++i) {
        const RemoteFlag& flag = kRemoteFlagCatalogue[i];
        EXPECT_EQ(flag.name(), names[i]);
        EXPECT_EQ(flag.index(), int(i));
        // Position 9 is engine_overrides, the one entry that carries options instead of an on/off
        // state.
        EXPECT_EQ(flag.kind(), i == 9 ? RemoteFlagKind::overrides : RemoteFlagKind::toggle)
            << names[i];
    }
    // Flags compare by identity and order, here position 0 against position 8.
    EXPECT_LT(RemoteFlag::videoPlane, RemoteFlag::headlessThumbs);
    EXPECT_NE(RemoteFlag::osdPlane, RemoteFlag::textureOsd);
}

} // namespace
