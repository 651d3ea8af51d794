#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

#include "domain/remote_flags/engine_overrides.h"
#include "domain/remote_flags/flag_catalogue.h"
#include "domain/remote_flags/remote_flags_document.h"

namespace kestro::remote_flags {

enum class RemotePlatform { android, androidTv, ios, macos, linux };

// "android", "android_tv", "ios", "macos", "linux".
QString toWire(RemotePlatform platform);

// What remote rules match a device on.
struct DeviceFacts {
    RemotePlatform platform = RemotePlatform::linux;
    std::optional<int> build;
    // The running engine's tag, "v0.35.1"; empty until the player session has read it.
    QString engine;
    std::optional<QString> abi;
    std::optional<int> sdk;
    std::optional<QString> socBoard;
    std::optional<QString> socHardware;
    std::optional<int> ramMb;
    std::optional<QString> os;

    bool operator==(const DeviceFacts&) const = default;
    // "DeviceFacts(linux, build=12, engine=v0.35.1, abi=null, …, os=12)"
    QString toString() const;
};

// The facts of this device: linux, the app's build number, the OS version of
// `osText` (by default the system's pretty product name) and the engine tag given.
DeviceFacts deviceFactsFrom(int buildNumber, const QString& engine, const QString& osText);
// This device's facts. The engine tag is not known yet (no engine core may start before the
// player session's), so it is left empty here and filled in once the session read it.
QCoro::Task<std::optional<DeviceFacts>> collectDeviceFacts();

// The first one to four dot-separated digit runs of the text, "12" of
// "Debian GNU/Linux 12 (bookworm)".
std::optional<QString> osVersionFact(const QString& text);

// Whether every condition of the match holds for the facts (and the video output, if given).
bool matchesDevice(const RemoteMatch& match, const DeviceFacts& facts,
                   std::optional<EngineVoKind> vo = std::nullopt);

// The strongest matching rule of a toggle flag, the first in document order among equals.
// An "enable" counts as none on linux, ios and macos: no toggle is switched on remotely there.
RemoteVerdict remoteVerdictFor(const RemoteFlagsDocument* document, const RemoteFlag& flag,
                               const DeviceFacts& facts);

// What the matching "set" rules of engine_overrides give for the facts and video output.
EngineOverrides engineOverridesFor(const RemoteFlagsDocument* document, const DeviceFacts& facts,
                                   std::optional<EngineVoKind> vo);

} // namespace kestro::remote_flags
