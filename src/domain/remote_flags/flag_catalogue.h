#pragma once

#include <QString>
#include <array>
#include <compare>
#include <optional>

namespace kestro {

enum class RemoteFlagKind { toggle, overrides };

// One switch a signed remote document can steer per device. Only the catalogue's constant
// instances exist; a flag orders and compares by its place in the catalogue.
class RemoteFlag {
public:
    static const RemoteFlag videoPlane;
    static const RemoteFlag videoPlaneAttach;
    static const RemoteFlag osdPlane;
    static const RemoteFlag textureOsd;
    static const RemoteFlag textureLibass;
    static const RemoteFlag textureVoGpu;
    static const RemoteFlag aoAudiotrack;
    static const RemoteFlag audioFocusGate;
    static const RemoteFlag headlessThumbs;
    static const RemoteFlag engineOverrides;

    // "video_plane".
    QString name() const { return QString::fromLatin1(name_); }
    RemoteFlagKind kind() const { return kind_; }
    // Its place in the catalogue, from 0.
    constexpr int index() const { return index_; }
    // "RemoteFlag(video_plane)".
    QString toString() const;

    bool operator==(const RemoteFlag& other) const { return index_ == other.index_; }
    std::strong_ordering operator<=>(const RemoteFlag& other) const {
        return index_ <=> other.index_;
    }

private:
    constexpr RemoteFlag(int index, const char* name, RemoteFlagKind kind)
        : index_(index), name_(name), kind_(kind) {}

    int index_;
    const char* name_;
    RemoteFlagKind kind_;
};

inline constexpr RemoteFlag RemoteFlag::videoPlane{0, "video_plane", RemoteFlagKind::toggle};
inline constexpr RemoteFlag RemoteFlag::videoPlaneAttach{1, "video_plane_attach",
                                                         RemoteFlagKind::toggle};
inline constexpr RemoteFlag RemoteFlag::osdPlane{2, "osd_plane", RemoteFlagKind::toggle};
inline constexpr RemoteFlag RemoteFlag::textureOsd{3, "texture_osd", RemoteFlagKind::toggle};
inline constexpr RemoteFlag RemoteFlag::textureLibass{4, "texture_libass", RemoteFlagKind::toggle};
inline constexpr RemoteFlag RemoteFlag::textureVoGpu{5, "texture_vo_gpu", RemoteFlagKind::toggle};
inline constexpr RemoteFlag RemoteFlag::aoAudiotrack{6, "ao_audiotrack", RemoteFlagKind::toggle};
inline constexpr RemoteFlag RemoteFlag::audioFocusGate{7, "audio_focus_gate",
                                                       RemoteFlagKind::toggle};
inline constexpr RemoteFlag RemoteFlag::headlessThumbs{8, "headless_thumbs",
                                                       RemoteFlagKind::toggle};
inline constexpr RemoteFlag RemoteFlag::engineOverrides{9, "engine_overrides",
                                                        RemoteFlagKind::overrides};

// Every flag, in catalogue order.
inline constexpr std::array<RemoteFlag, 10> kRemoteFlagCatalogue{
    RemoteFlag::videoPlane,     RemoteFlag::videoPlaneAttach, RemoteFlag::osdPlane,
    RemoteFlag::textureOsd,     RemoteFlag::textureLibass,    RemoteFlag::textureVoGpu,
    RemoteFlag::aoAudiotrack,   RemoteFlag::audioFocusGate,   RemoteFlag::headlessThumbs,
    RemoteFlag::engineOverrides};

enum class UserChoice { unset, on, off };

// A gate that reverted its feature after a failure says so, and whether the user had it on.
enum class SelfHealState { none, reverted, revertedAfterUserOn };

enum class FlagReason {
    unsupported,
    userOff,
    remoteHard,
    selfHeal,
    userOn,
    remoteBlock,
    remoteOn,
    compiledDefault,
};

// "unsupported", "user_off", "remote_hard", "self_heal", "user_on", "remote_block",
// "remote_on", "default".
QString toWire(FlagReason reason);
// The reason with exactly that wire name, none when no reason has it.
std::optional<FlagReason> flagReasonFromWire(const QString& wire);
// remoteHard, remoteBlock and remoteOn: the reasons a remote rule gives.
bool isRemoteReason(FlagReason reason);

// How one switch was decided.
struct FlagDecision {
    bool on = false;
    FlagReason reason = FlagReason::compiledDefault;
    // The remote rule behind a remote reason.
    std::optional<QString> ruleId;

    bool operator==(const FlagDecision&) const = default;
    // "FlagDecision(off, remote_hard, r1)".
    QString toString() const;
};

// Declared in order of strength, which decides when rules compete.
enum class RemoteVerdictKind { none, enable, softBlock, hardBlock };

// "none", "enable", "softBlock", "hardBlock".
QString toName(RemoteVerdictKind kind);

// What the remote document says about a switch for this device.
struct RemoteVerdict {
    RemoteVerdictKind kind = RemoteVerdictKind::none;
    std::optional<QString> ruleId;
    // The rule's reason text.
    std::optional<QString> reason;

    bool operator==(const RemoteVerdict&) const = default;
    // "RemoteVerdict(softBlock, r1)".
    QString toString() const;
};

// The user's choice and the self-heal state a gate hands to decideFlag.
struct FlagChoices {
    UserChoice user = UserChoice::unset;
    SelfHealState selfHeal = SelfHealState::none;
};

// Turns a gate's compiled default, the remote verdict, its support test, the user's choice and
// its self-heal state into a decision; the first rule that applies decides. A hard block beats
// the user's "on", which beats a soft block; a revert beats an enable.
FlagDecision decideFlag(bool compiledDefault, const RemoteVerdict& verdict, bool supported,
                        FlagChoices choices = {});

} // namespace kestro
