// Asset keys and the paths they resolve to.
#include <gtest/gtest.h>

#include "player/native/asset_loader.h"

namespace kestro::velune {
namespace {

TEST(AssetLoaderTest, KeysArePercentEncodedPathsAfterTheLastScheme) {
    // In the third case only what follows the last scheme, fonts/字.ttf, becomes the key, and its
    // one character turns into three UTF-8 bytes, %E5%AD%97. Slashes stay as separators, while a
    // leading one is dropped.
    const std::vector<std::pair<QString, QString>> cases = {
        {QStringLiteral("asset:///videos/my clip.mp4"), QStringLiteral("videos/my%20clip.mp4")},
        {QStringLiteral("asset://videos/a+b.mp4"), QStringLiteral("videos/a%2Bb.mp4")},
        {QStringLiteral("x asset://y/asset://fonts/字.ttf"), QStringLiteral("fonts/%E5%AD%97.ttf")},
        {QStringLiteral("/plain/path"), QStringLiteral("plain/path")},
    };
    for (const auto& [uri, key] : cases)
        EXPECT_EQ(AssetLoader::encodeAssetKey(uri), key) << qPrintable(uri);
}

} // namespace
} // namespace kestro::velune
