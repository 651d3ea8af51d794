#pragma once

#include <QString>

namespace kestro {

// How the session's video reaches the screen: a native video plane or a texture, each with
// its subtitle and OSD variants.
enum class MpvVideoOutputPath {
    videoPlaneEmbed,
    videoPlaneOsd,
    videoPlaneGpu,
    textureEmbed,
    textureOsd,
    textureGpu,
    textureDefault
};

QString toString(MpvVideoOutputPath path); // "MpvVideoOutputPath.textureGpu"

} // namespace kestro
