#pragma once

#include <QString>

#include "toolkit/kestro_error.h"

namespace kestro::velune {

// An "asset://" URI names no file among the app's assets.
class AssetNotFoundError : public KestroError {
public:
    using KestroError::KestroError;
};

// The app's bundled assets: the Qt resource folder ":/assets".
class AssetLoader {
public:
    // The part after the last "asset://", without one leading "/", each segment
    // percent-encoded: "asset:///videos/my clip.mp4" gives "videos/my%20clip.mp4".
    static QString encodeAssetKey(const QString& uri);
    // The resource path of the asset; AssetNotFoundError "Unable to load asset: " + path when
    // there is none.
    static QString load(const QString& uri);
};

} // namespace kestro::velune
