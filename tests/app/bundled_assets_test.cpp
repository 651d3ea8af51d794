// The assets the app bundles as its resources, found through the player's asset loader: here,
// since only the app links them.
#include <gtest/gtest.h>

#include "player/native/asset_loader.h"

namespace kestro::velune {
namespace {

TEST(AssetLoaderTest, AssetsComeFromTheResourceFolder) {
    EXPECT_EQ(AssetLoader::load(QStringLiteral("asset:///licenses/noto_sans_cjk.txt")),
              QStringLiteral(":/assets/licenses/noto_sans_cjk.txt"));
    try {
        AssetLoader::load(QStringLiteral("asset:///videos/none.mp4"));
        ADD_FAILURE() << "a missing asset loaded";
    } catch (const AssetNotFoundError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("Unable to load asset: :/assets/videos/none.mp4"));
    }
    EXPECT_THROW(AssetLoader::load(QStringLiteral("asset:///../i18n/kestro_en.qm")),
                 AssetNotFoundError)
        << "nothing outside the asset folder";
}

} // namespace
} // namespace kestro::velune
