// The automatic audio track pick: language, decodability and the default, in that order.
#include <gtest/gtest.h>

#include "domain/player/audio_track_selector.h"

namespace kestro {
namespace {

velune::AudioTrack audio(const char* id, std::optional<QString> codec,
                         std::optional<QString> language, bool isDefault = false) {
    velune::AudioTrack track;
    track.id = QString::fromLatin1(id);
    track.codec = std::move(codec);
    track.language = std::move(language);
    if (isDefault)
        track.isDefault = true;
    return track;
}

TEST(AudioTrackSelectorTest, PicksByLanguageThenDecodabilityThenTheDefault) {
    MpvDecoderCapability decoders;
    decoders.codecs = {"aac", "ac3", "opus"};
    decoders.count = 3;
    const auto withPseudo = [](std::vector<velune::AudioTrack> real) {
        std::vector<velune::AudioTrack> list = {velune::AudioTrack::autoTrack(),
                                                velune::AudioTrack::noTrack()};
        list.insert(list.end(), real.begin(), real.end());
        return list;
    };
    struct Case {
        const char* name;
        std::vector<velune::AudioTrack> tracks;
        MpvDecoderCapability capability;
        QString preferred;
        const char* id;
        bool differs;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"a decodable track in the language beats the default",
         {audio("1", "aac", "jpn", true), audio("2", "ac3", "eng")}, decoders, "en", "2", true,
         "compatible+lang"},
        {"the default itself may match", {audio("1", "aac", "en-US"), audio("2", "ac3", "eng")},
         decoders, "EN", "1", false, "compatible+lang"},
        {"a preferred zh-hans matches zh", {audio("1", "aac", "jpn"), audio("2", "opus", "zh")},
         decoders, "zh-Hans", "2", true, "compatible+lang"},
        {"an undecodable track in the language does not count",
         {audio("1", "aac", "jpn"), audio("2", "truehd", "eng")}, decoders, "en", "1", false,
         "default+compatible"},
        {"the first flagged default", {audio("1", "aac", "jpn"), audio("2", "ac3", "fre", true)},
         decoders, "de", "2", false, "default+compatible"},
        {"an empty preferred language never matches",
         {audio("1", "aac", "jpn"), audio("2", "ac3", std::nullopt)}, decoders, "", "1", false,
         "default+compatible"},
        {"a track without a language never matches",
         {audio("1", "truehd", "jpn"), audio("2", "ac3", std::nullopt)}, decoders, "en", "2",
         true, "compatible"},
        {"an undecodable default gives way to a decodable track",
         {audio("1", "truehd", "eng", true), audio("2", "dts", "jpn"), audio("3", "ac3", "ger")},
         decoders, "fr", "3", true, "compatible"},
        {"nothing decodes: the default stays",
         {audio("1", "truehd", "eng"), audio("2", "dts", "jpn", true)}, decoders, "fr", "2",
         false, "default-fallback"},
        {"an unknown decoder list decodes everything: the language decides",
         {audio("1", "truehd", "eng"), audio("2", "mystery", "jpn")},
         MpvDecoderCapability::unknown(), "jpn", "2", true, "compatible+lang"},
        {"a track without a codec decodes", {audio("1", "truehd", "eng"), audio("2", {}, "jpn")},
         decoders, "jpn", "2", true, "compatible+lang"},
    };
    for (const Case& c : cases) {
        const std::optional<AudioTrackPick> pick =
            selectBestAudioTrack(withPseudo(c.tracks), c.capability, c.preferred);
        ASSERT_TRUE(pick) << c.name;
        EXPECT_EQ(pick->track.id, QString::fromLatin1(c.id)) << c.name;
        EXPECT_EQ(pick->differsFromDefault, c.differs) << c.name;
        EXPECT_EQ(pick->reason, QString::fromLatin1(c.reason)) << c.name;
    }
    EXPECT_EQ(selectBestAudioTrack(withPseudo({}), decoders, "en"), std::nullopt);
}

} // namespace
} // namespace kestro
