// The engine versions read from the libmpv this process loaded, beside the shipped build's
// record, which they leave as it is.
#include <gtest/gtest.h>

#include <string_view>

#include "core/engine_build/darwin_engine_build.h"
#include "core/engine_build/engine_versions.h"
#include "mpv/mpv.h"
#include "mpv/native_library.h"
#include "player/velune.h"
#include "support/run_task.h"

namespace kestro {
namespace {

TEST(EngineVersionsTest, TheLoadedLibraryNamesItsMpvAndFfmpeg) {
    velune::Velune::ensureInitialized();
    const std::unique_ptr<velune::MPV> mpv = velune::MPV::open(velune::NativeLibrary::path());
    const std::optional<EngineVersions> read = readEngineVersions(*mpv);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(read->mpvVersion.startsWith(u"mpv 0.")) << read->mpvVersion.toStdString();
    EXPECT_FALSE(read->ffmpegVersion.isEmpty());
    // Trimming changes nothing, so the version was stored without surrounding blanks or a line
    // break.
    EXPECT_EQ(read->ffmpegVersion, read->ffmpegVersion.trimmed());

    const SharedFuture<std::optional<EngineVersions>> loaded = loadedEngineVersions();
    // The shared reading has to agree with the direct one above, and a second request must give
    // the same value again.
    EXPECT_EQ(test::runTask(loaded.wait()), read);
    EXPECT_EQ(test::runTask(loadedEngineVersions().wait()), read) << "read once, kept";
    EXPECT_EQ(kestroDarwinBuild().mpv.version, "c04b0880f00164b5f5985ecd915d4a94b330061a");
    EXPECT_EQ(kestroDarwinBuild().ffmpeg.version, "8.1.3");
}

// The library's functions are plain C pointers with no room for captured state, so the counter and
// the real function are kept at namespace scope.
int terminated = 0;
void (*realTerminate)(mpv_handle*) = nullptr;
void countingTerminate(mpv_handle* handle) {
    ++terminated;
    realTerminate(handle);
}

TEST(EngineVersionsTest, AHandleThatCannotBeInitialisedIsStillDestroyed) {
    velune::Velune::ensureInitialized();
    const velune::MpvSymbolLookup real = velune::openMpvLibrary(velune::NativeLibrary::path());
    // Must be set before readEngineVersions runs, because countingTerminate calls through this
    // pointer and it starts out null.
    realTerminate = reinterpret_cast<void (*)(mpv_handle*)>(real("mpv_terminate_destroy"));
    // Hides mpv_initialize, swaps in the counting mpv_terminate_destroy and passes other names to
    // the real library, so a real handle is created before the failure.
    const velune::MPV mpv([real](const char* name) -> void* {
        const std::string_view wanted(name);
        if (wanted == "mpv_initialize")
            return nullptr;
        if (wanted == "mpv_terminate_destroy")
            return reinterpret_cast<void*>(&countingTerminate);
        return real(name);
    });
    EXPECT_THROW(readEngineVersions(mpv), velune::MpvSymbolMissingError);
    // The exception must not skip the clean-up, nor may the handle be destroyed twice.
    EXPECT_EQ(terminated, 1);
}

} // namespace
} // namespace kestro
