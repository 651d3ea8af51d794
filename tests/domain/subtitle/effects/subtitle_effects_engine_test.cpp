// The effects writes as a real libmpv core takes them.
#include <gtest/gtest.h>

#include <memory>

#include "domain/subtitle/subtitle_effects.h"
#include "mpv/mpv.h"
#include "mpv/mpv_node.h"
#include "mpv/native_library.h"

using namespace kestro;
using kestro::velune::MPV;
using kestro::velune::MpvNodeResult;
using kestro::velune::MpvValue;
using kestro::velune::NativeLibrary;

namespace {

TEST(SubtitleEffectsEngine, EveryWriteIsAcceptedAndTheDropListSplitsIntoItsTwoPatterns) {
    // Comes before path(), which is then used to open the library.
    NativeLibrary::ensureInitialized();
    const std::unique_ptr<MPV> mpv = MPV::open(NativeLibrary::path());
    mpv_handle* handle = mpv->mpv_create();
    ASSERT_NE(handle, nullptr);
    // These go in before mpv_initialize(): no video or audio device is needed, and a user's config
    // file cannot change the values read back below.
    mpv->mpv_set_option_string(handle, "vo", "null");
    mpv->mpv_set_option_string(handle, "ao", "null");
    mpv->mpv_set_option_string(handle, "config", "no");
    ASSERT_GE(mpv->mpv_initialize(handle), 0);

    // The strings from toUtf8() are temporaries that last until the call returns, which is long
    // enough for the pointers passed. A result of 0 means that mpv took both the name and the
    // value.
    for (const EngineOptionWrite& write : subtitleEffectsWrites(std::nullopt, true, false)) {
        EXPECT_EQ(mpv->mpv_set_property_string(handle, write.key.toUtf8().constData(),
                                               write.value.toUtf8().constData()),
                  0)
            << write.key.toStdString();
    }
    {
        // Read as a node, the option shows its separate entries, which a joined string would hide.
        MpvNodeResult read(*mpv);
        ASSERT_EQ(mpv->mpv_get_property(handle, "sub-filter-regex", MPV_FORMAT_NODE, read.node()),
                  0);
        // The second pattern contains a comma in {0,6}. Finding exactly two entries shows that
        // this comma did not cut the pattern in two.
        EXPECT_EQ(
            read.value(),
            MpvValue::array(
                {R"(\{[^}]*\\(move|org|i?clip|p[1-9]))",
                 R"(^(\{[^}]*\})*\{[^}]*\\pos[^}]*\}(\{[^}]*\})*([^{}](\{[^}]*\})*){0,6}$)"}));
    }
    // The returned string belongs to the caller and is released with mpv_free(), not with free()
    // or delete.
    char* strip = mpv->mpv_get_property_string(handle, "sub-ass-override");
    ASSERT_NE(strip, nullptr);
    EXPECT_STREQ(strip, "strip");
    mpv->mpv_free(strip);

    // Restoring writes the engine's own default back.
    char* fallback =
        mpv->mpv_get_property_string(handle, "option-info/sub-ass-override/default-value");
    ASSERT_NE(fallback, nullptr);
    // fromUtf8() copies the text, so the mpv string can be freed before the default is used.
    const std::optional<QString> engineDefault = QString::fromUtf8(fallback);
    mpv->mpv_free(fallback);
    for (const EngineOptionWrite& write : subtitleEffectsWrites(engineDefault, false, true)) {
        EXPECT_EQ(mpv->mpv_set_property_string(handle, write.key.toUtf8().constData(),
                                               write.value.toUtf8().constData()),
                  0);
    }
    char* restored = mpv->mpv_get_property_string(handle, "sub-ass-override");
    ASSERT_NE(restored, nullptr);
    // Compared with the default the engine itself reports, so the test does not fix which value
    // that is.
    EXPECT_EQ(QString::fromUtf8(restored), *engineDefault);
    mpv->mpv_free(restored);
    // Comes last, because it ends the core that the handle refers to.
    mpv->mpv_terminate_destroy(handle);
}

} // namespace
