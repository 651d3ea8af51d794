// The engine's minor version as version-dependent choices read it from "mpv-version".
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "core/engine_build/engine_versions.h"
#include "mpv/mpv.h"
#include "mpv/native_library.h"
#include "player/velune.h"

namespace kestro {
namespace {

TEST(ParseMpvMinorTest, ReadsReleasesAndKnownCommitsOnly) {
    struct Case {
        const char* version;
        std::optional<int> minor;
    };
    for (const Case& c : std::vector<Case>{
             {"mpv 0.35.1", 35},
             {"mpv v0.38.0-dirty", 38},
             {"mpv v0.41.0-kestro.rc8", 41},
             {"mpv 0.100.2", 100},
             {"  mpv ed162a9101  ", 36},
             {"mpv ed162a9101-dirty", 36},
             // No word boundary after the id, or an id the table does not know.
             {"mpv ed162a9101xyz", std::nullopt},
             {"mpv 0123456789", std::nullopt},
             // The commit form counts only at the start of the text.
             {"libmpv ed162a9101", std::nullopt},
             // "0.x.y" must start a word and have a digit after its second dot.
             {"mpv 10.35.1", std::nullopt},
             {"mpv 0.35", std::nullopt},
             {"mpv 0.1234.0", std::nullopt},
             {"mpv", std::nullopt},
             {"", std::nullopt},
         }) {
        EXPECT_EQ(parseMpvMinor(QString::fromUtf8(c.version)), c.minor) << c.version;
    }
}

TEST(ParseMpvMinorTest, TheLoadedLibrarysVersionHasAMinor) {
    velune::Velune::ensureInitialized();
    const std::unique_ptr<velune::MPV> mpv = velune::MPV::open(velune::NativeLibrary::path());
    const std::optional<EngineVersions> read = readEngineVersions(*mpv);
    ASSERT_TRUE(read.has_value());
    EXPECT_TRUE(parseMpvMinor(read->mpvVersion).has_value()) << read->mpvVersion.toStdString();
}

} // namespace
} // namespace kestro
