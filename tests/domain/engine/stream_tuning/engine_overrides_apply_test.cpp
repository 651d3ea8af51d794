/*
 * Checks how wanted engine options become an ordered list of writes, and how the outcome of those
 * writes becomes the state for the next open. planEngineOverrides weighs the options in force
 * against the wanted ones; engineOverridesAfterWrites then takes its plan together with the names
 * that failed or went unanswered, and gives what is in force, any follow-up writes and the state
 * of the subtitle simplification. Both run through tables of cases, and one test feeds the
 * settlement of a first open into the plan of a second. The remaining tests cover small helpers
 * for output paths, error codes, volume and the decoder's image format.
 */
#include <gtest/gtest.h>

#include "domain/engine/engine_overrides_apply.h"

using namespace kestro;

namespace {

using Writes = std::vector<EngineOptionWrite>;

EngineOverrides overridesOf(TextMap options, bool simplify = false) {
    EngineOverrides overrides;
    overrides.options = std::move(options);
    overrides.simplifySubtitleEffects = simplify;
    return overrides;
}

// The filter writes come from the library itself, so the plan test checks their place and not
// their content. The strip has to be the last write.
Writes filterOnThenStrip() {
    Writes writes = simplifiedAssFilterOn();
    writes.push_back({"sub-ass-override", "strip"});
    return writes;
}

TEST(EngineVoKindFor, MapsEveryOutputPath) {
    // Only textureGpu and textureDefault lead to gpu. The name does not decide it: videoPlaneGpu
    // belongs to mediacodec.
    const std::vector<std::pair<MpvVideoOutputPath, EngineVoKind>> cases{
        {MpvVideoOutputPath::videoPlaneEmbed, EngineVoKind::mediacodec},
        {MpvVideoOutputPath::videoPlaneOsd, EngineVoKind::mediacodec},
        {MpvVideoOutputPath::videoPlaneGpu, EngineVoKind::mediacodec},
        {MpvVideoOutputPath::textureEmbed, EngineVoKind::mediacodec},
        {MpvVideoOutputPath::textureOsd, EngineVoKind::mediacodec},
        {MpvVideoOutputPath::textureGpu, EngineVoKind::gpu},
        {MpvVideoOutputPath::textureDefault, EngineVoKind::gpu}};
    for (const auto& [path, kind] : cases)
        EXPECT_EQ(engineVoKindFor(path), kind) << toString(path).toStdString();
}

TEST(EngineOverrideKeysNeedingOriginal, OnlyWhitelistedFirstTimeKeysThatAreRestored) {
    // Four of the six keys drop out: hwdec is already in force, so its original was needed
    // earlier; demuxer-max-bytes may be written but is not restored; sub-ass-override is handled
    // with the subtitle effects; volume-max is not on the whitelist. The other two come back in
    // the order of the options.
    const EngineOverrides overrides = overridesOf({{"vd-lavc-threads", "4"},
                                                   {"hwdec", "no"},
                                                   {"demuxer-max-bytes", "64MiB"},
                                                   {"sub-ass-override", "strip"},
                                                   {"volume-max", "200"},
                                                   {"audio-channels", "stereo"}});
    const TextMap inForce{{"hwdec", "no"}};
    EXPECT_EQ(engineOverrideKeysNeedingOriginal(overrides, inForce),
              (QStringList{"vd-lavc-threads", "audio-channels"}));
}

// The cases are filled by position, so the order of the fields matters. Those from inForce to
// overrides are the arguments of planEngineOverrides in call order; the rest is what the plan must
// contain.
struct PlanCase {
    const char* name;
    // What earlier opens left written. A key found here but no longer among the wanted options is
    // a candidate for restoring.
    TextMap inForce;
    // The values from before the first override. A key without an entry cannot be restored and
    // gets no write.
    TextMap preOverride;
    bool simplifyNow;
    bool simplifiedBefore;
    // The value written to sub-ass-override when a simplification ends, such as "force". If it is
    // "strip", writing it back would leave the subtitles simplified, so "scale" is written
    // instead.
    std::optional<QString> assDefault;
    EngineOverrides overrides;
    Writes writes;
    // Only wanted options that may be written appear here. Restored keys do not, nor does
    // sub-ass-override, whose state is kept in the flags.
    TextMap applied;
    bool simplifiedAfter;
    bool filterOn;
};

// Gives gtest the case name to show for a parameter instead of a dump of the struct.
void PrintTo(const PlanCase& c, std::ostream* os) {
    *os << c.name;
}

class PlanEngineOverrides : public ::testing::TestWithParam<PlanCase> {};

TEST_P(PlanEngineOverrides, GivesWritesAndFlags) {
    const PlanCase& c = GetParam();
    const EngineOverridePlan plan = planEngineOverrides(
        c.inForce, c.preOverride, c.simplifyNow, c.simplifiedBefore, c.assDefault, c.overrides);
    EXPECT_EQ(plan.writes, c.writes) << c.name;
    EXPECT_EQ(plan.applied, c.applied) << c.name;
    EXPECT_EQ(plan.simplifiedAfter, c.simplifiedAfter) << c.name;
    EXPECT_EQ(plan.filterOn, c.filterOn) << c.name;
}

// In the first case vd-lavc-threads is 2 in force and no longer wanted, so its original 0 is
// written back. In the second, hwdec stays wanted with a new value: it gets one write, as an
// override, and stays in applied although the value equals the original. audio-channels has no
// known original, so it drops out of applied without a write. When neither the old nor the new
// state is simplified, the default "yes" is not written either.
INSTANTIATE_TEST_SUITE_P(
    Plans, PlanEngineOverrides,
    ::testing::Values(PlanCase{"dropped overrides are put back, except demuxer-max-bytes",
                               {{"vd-lavc-threads", "2"}, {"demuxer-max-bytes", "32MiB"}},
                               {{"vd-lavc-threads", "0"}},
                               false,
                               false,
                               std::nullopt,
                               EngineOverrides{},
                               {{"vd-lavc-threads", "0"}},
                               {},
                               false,
                               false},
                      PlanCase{
                          "a kept key is written anew, not restored; no original means no restore",
                          {{"hwdec", "no"}, {"audio-channels", "stereo"}},
                          {{"hwdec", "auto-safe"}},
                          false,
                          false,
                          std::nullopt,
                          overridesOf({{"hwdec", "auto-safe"}}),
                          {{"hwdec", "auto-safe"}},
                          {{"hwdec", "auto-safe"}},
                          false,
                          false},
                      PlanCase{"keys outside the whitelist and sub-ass-override are never written",
                               {},
                               {},
                               false,
                               false,
                               std::nullopt,
                               overridesOf({{"volume-max", "300"},
                                            {"sub-ass-override", "strip"},
                                            {"demuxer-max-bytes", "64MiB"}}),
                               {{"demuxer-max-bytes", "64MiB"}},
                               {{"demuxer-max-bytes", "64MiB"}},
                               false,
                               false},
                      PlanCase{"simplifying appends the filter writes then the strip",
                               {},
                               {},
                               true,
                               false,
                               QStringLiteral("scale"),
                               overridesOf({{"vd-lavc-threads", "4"}}, true),
                               [] {
                                   // Plain options come first and the subtitle effects after them;
                                   // the writes are compared as a sequence, so another order would
                                   // fail.
                                   Writes w{{"vd-lavc-threads", "4"}};
                                   const Writes effects = filterOnThenStrip();
                                   w.insert(w.end(), effects.begin(), effects.end());
                                   return w;
                               }(),
                               {{"vd-lavc-threads", "4"}},
                               true,
                               true},
                      PlanCase{"restoring after a simplification writes the engine default",
                               {},
                               {},
                               false,
                               true,
                               QStringLiteral("force"),
                               EngineOverrides{},
                               {{"sub-ass-override", "force"}},
                               {},
                               false,
                               false},
                      PlanCase{"an unusable default restores scale",
                               {},
                               {},
                               false,
                               true,
                               QStringLiteral("strip"),
                               EngineOverrides{},
                               {{"sub-ass-override", "scale"}},
                               {},
                               false,
                               false},
                      PlanCase{"no effects change writes nothing for the effects",
                               {},
                               {},
                               false,
                               false,
                               QStringLiteral("yes"),
                               EngineOverrides{},
                               {},
                               {},
                               false,
                               false}));

// Filled by position as well. The fields from plan to unknown are the arguments in call order.
struct SettleCase {
    const char* name;
    EngineOverridePlan plan;
    // Names whose write did not succeed, for whatever reason.
    QSet<QString> failed;
    TextMap inForce;
    bool simplifiedBefore;
    bool previousUnconfirmed;
    // The names among the failed ones that got no answer. For these the engine may have taken the
    // value or not, while a failed name missing here was refused.
    QSet<QString> unknown;
    // The braces in the cases give, in this order, the options in force, the follow-up writes, the
    // failed filter writes, the other failed names, the unconfirmed flag and the simplified flag.
    EngineOverridesSettlement expected;
};

void PrintTo(const SettleCase& c, std::ostream* os) {
    *os << c.name;
}

class EngineOverridesAfterWrites : public ::testing::TestWithParam<SettleCase> {};

TEST_P(EngineOverridesAfterWrites, SettlesThePlan) {
    const SettleCase& c = GetParam();
    EXPECT_EQ(engineOverridesAfterWrites(c.plan, c.failed, c.inForce, c.simplifiedBefore,
                                         c.previousUnconfirmed, c.unknown),
              c.expected)
        << c.name;
}

// Going from plain to simplified subtitles with no other option, so the writes are the filter and
// the strip alone.
EngineOverridePlan simplifyPlan() {
    return planEngineOverrides({}, {}, true, false, QStringLiteral("scale"), EngineOverrides{});
}
// The way back: simplified before and no longer wanted, which gives the single write of "scale".
EngineOverridePlan restorePlan() {
    return planEngineOverrides({}, {}, false, true, QStringLiteral("scale"), EngineOverrides{});
}

// In the first case both options should be restored but only vd-lavc-threads fails, so it stays in
// force at 2 while hwdec leaves the map. A refused strip is certain not to apply, so the filter is
// switched off again and the old state stands. A strip or restore without an answer might have
// applied or not: the state then counts as simplified, the filter is left alone and the
// unconfirmed flag is raised. A write of sub-ass-override that succeeds clears that flag, and a
// plan without one passes it on.
INSTANTIATE_TEST_SUITE_P(
    Settlements, EngineOverridesAfterWrites,
    ::testing::Values(
        SettleCase{"a failed restore keeps the old override in force",
                   planEngineOverrides({{"vd-lavc-threads", "2"}, {"hwdec", "no"}},
                                       {{"vd-lavc-threads", "0"}, {"hwdec", "auto-safe"}}, false,
                                       false, std::nullopt, EngineOverrides{}),
                   {"vd-lavc-threads"},
                   {{"vd-lavc-threads", "2"}, {"hwdec", "no"}},
                   false,
                   false,
                   {},
                   {{{"vd-lavc-threads", "2"}}, {}, {}, {"vd-lavc-threads"}, false, false}},
        SettleCase{"a strip that succeeded: confirmed, simplified, filter stays on",
                   simplifyPlan(),
                   {},
                   {},
                   false,
                   true,
                   {},
                   {{}, {}, {}, {}, false, true}},
        SettleCase{"a restore that succeeded switches the filter off",
                   restorePlan(),
                   {},
                   {},
                   true,
                   true,
                   {},
                   {{}, {{"sub-filter-regex-enable", "no"}}, {}, {}, false, false}},
        SettleCase{"a refused strip undoes the filter and keeps the old state",
                   simplifyPlan(),
                   {"sub-ass-override", "sub-filter-regex"},
                   {},
                   false,
                   false,
                   {},
                   {{},
                    {{"sub-filter-regex-enable", "no"}},
                    {"sub-filter-regex"},
                    {"sub-ass-override"},
                    false,
                    false}},
        SettleCase{"a strip without answer leaves the state unconfirmed and simplified",
                   simplifyPlan(),
                   {"sub-ass-override"},
                   {},
                   false,
                   false,
                   {"sub-ass-override"},
                   {{}, {}, {}, {"sub-ass-override"}, true, true}},
        SettleCase{"a restore without answer counts as still simplified",
                   restorePlan(),
                   {"sub-ass-override"},
                   {},
                   true,
                   false,
                   {"sub-ass-override"},
                   {{}, {}, {}, {"sub-ass-override"}, true, true}},
        SettleCase{
            "without a sub-ass-override write the unconfirmed flag is kept",
            planEngineOverrides({}, {}, false, false, std::nullopt, overridesOf({{"hwdec", "no"}})),
            {},
            {},
            false,
            true,
            {},
            {{{"hwdec", "no"}}, {}, {}, {}, true, false}}));

TEST(EngineOverridesCycle, AnUnansweredStripIsWrittenAgainNextOpen) {
    // First open: the strip write gets the channel's -1000.
    const EngineOverridePlan first = simplifyPlan();
    // Outside libmpv's own range of codes, so it does not count as the engine's refusal. That is
    // why the name goes into both the failed and the unknown set below.
    const int code = -1000;
    ASSERT_FALSE(isLibmpvErrorCode(code));
    const EngineOverridesSettlement afterFirst = engineOverridesAfterWrites(
        first, {"sub-ass-override"}, {}, false, false, {"sub-ass-override"});
    EXPECT_TRUE(afterFirst.effectsOverrideUnconfirmed);
    EXPECT_TRUE(afterFirst.simplified);

    // Next open, still simplifying: the strip is planned again.
    const EngineOverridePlan second =
        planEngineOverrides(afterFirst.inForce, {}, true, afterFirst.simplified,
                            QStringLiteral("scale"), EngineOverrides{});
    EXPECT_EQ(second.writes.back(), (EngineOptionWrite{"sub-ass-override", "strip"}));
    // The first settlement is passed in whole: its options in force, its simplified state and its
    // unconfirmed flag. With no failed names this time, the flag has to clear.
    const EngineOverridesSettlement afterSecond =
        engineOverridesAfterWrites(second, {}, afterFirst.inForce, afterFirst.simplified,
                                   afterFirst.effectsOverrideUnconfirmed, {});
    EXPECT_FALSE(afterSecond.effectsOverrideUnconfirmed);
}

TEST(LibmpvErrorCode, OnlyMinusOneToMinusTwenty) {
    // Zero and positive codes are no errors. The rows at -20 and -21 hold the lower end of the
    // range in place.
    for (const auto& [code, isError] : std::vector<std::pair<int, bool>>{
             {0, false}, {1, false}, {-1, true}, {-20, true}, {-21, false}, {-1001, false}})
        EXPECT_EQ(isLibmpvErrorCode(code), isError) << code;
}

TEST(EngineVolume, ClampsScalesAndWritesOneDecimal) {
    // The level runs from 0 to 1 and becomes 0 to 100: 1.4 is capped to 100.0 and -0.3 is raised
    // to 0.0, without a minus sign. One decimal is written even for whole numbers, while 0.555
    // keeps its half as 55.5.
    const std::vector<std::pair<double, const char*>> cases{
        {1.4, "100.0"}, {0.555, "55.5"}, {0.0, "0.0"}, {-0.3, "0.0"}, {0.5, "50.0"}};
    for (const auto& [level, text] : cases)
        EXPECT_EQ(mpvVolumeArg(engineVolumeFor(level)), QString::fromUtf8(text)) << level;
    EXPECT_DOUBLE_EQ(engineVolumeFor(0.25), 25.0);
}

TEST(HwdecAbRequestedFormat, FirstMatchingWriteOrNothing) {
    EXPECT_EQ(hwdecAbRequestedFormat({}), std::nullopt);
    // The key must match in full, so the plain hwdec write is passed over. Of the two format
    // writes the first one, nv12, is the answer.
    EXPECT_EQ(hwdecAbRequestedFormat({{"hwdec", "auto-safe"},
                                      {"hwdec-image-format", "nv12"},
                                      {"hwdec-image-format", "p010"}}),
              QStringLiteral("nv12"));
}

} // namespace
