/*
 * Gives each video output path its text form, the enumerator's name behind the enum's own.
 */
#include "domain/subtitle/mpv_video_output_path.h"

namespace kestro {

QString toString(MpvVideoOutputPath path) {
    const char* name = "";
    // Without a default case the compiler can warn about an enumerator that has no name here. A
    // value outside the enum leaves the name empty, so just the prefix is returned.
    switch (path) {
    case MpvVideoOutputPath::videoPlaneEmbed:
        name = "videoPlaneEmbed";
        break;
    case MpvVideoOutputPath::videoPlaneOsd:
        name = "videoPlaneOsd";
        break;
    case MpvVideoOutputPath::videoPlaneGpu:
        name = "videoPlaneGpu";
        break;
    case MpvVideoOutputPath::textureEmbed:
        name = "textureEmbed";
        break;
    case MpvVideoOutputPath::textureOsd:
        name = "textureOsd";
        break;
    case MpvVideoOutputPath::textureGpu:
        name = "textureGpu";
        break;
    case MpvVideoOutputPath::textureDefault:
        name = "textureDefault";
        break;
    }
    return QStringLiteral("MpvVideoOutputPath.") + QLatin1String(name);
}

} // namespace kestro
