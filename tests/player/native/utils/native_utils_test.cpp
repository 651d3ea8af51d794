// Asset keys and the paths they resolve to.
#include <gtest/gtest.h>

#include "player/native/asset_loader.h"

namespace kestro::velune {
namespace {

TEST(AssetLoaderTest, KeysArePercentEncodedPathsAfterTheLastScheme) {
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("asset:///videos/my clip.mp4"), QStringLiteral("videos/my%20clip.mp4")},
        {QStringLiteral("asset://videos/a+b.mp4"), QStringLiteral("videos/a%2Bb.mp4")},
        {QStringLiteral("x asset://y/asset://fonts/字.ttf"), QStringLiteral("fonts/%E5%AD%97.ttf")},
        {QStringLiteral("/plain/path"), QStringLiteral("plain/path")},
    };
    for (const auto& [uri, key] : cases)
        EXPECT_EQ(AssetLoader::encodeAssetKey(uri), key) << qPrintable(uri);
}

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
