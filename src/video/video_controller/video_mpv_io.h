#pragma once

#include <QCoroTask>
#include <QString>
#include <QStringList>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace kestro::velune {

class Player;

// Property writes in order: (name, value as text).
using VideoMpvEntries = std::vector<std::pair<QString, QString>>;

// What a batch of property writes came to: how many writes were issued or queued, and whether
// they are known to have succeeded.
struct VideoMpvWrites {
    int count = 0;
    bool ok = false;
    bool operator==(const VideoMpvWrites&) const = default;
};

// How the video controller writes libmpv properties.
class VideoMpvIo {
public:
    virtual ~VideoMpvIo() = default;
    virtual QCoro::Task<VideoMpvWrites> setAll(VideoMpvEntries entries) = 0;

    // The binding's own writer for this player (NativePlayerMpvIo::of).
    static std::shared_ptr<VideoMpvIo> nativePlayer(Player& player);
};

// Writes through the native player's commands ("set" name value), every write of a batch at
// once, waiting at most three seconds for all of them. Never fails: a failure or time-out is
// printed to the debug console. Never reports ok, since the command path does not return
// libmpv's per-write results.
class NativePlayerMpvIo : public VideoMpvIo {
public:
    using CommandProvider = std::function<QCoro::Task<>(QStringList arguments)>;
    static constexpr std::chrono::milliseconds kTimeLimit{3000};

    // Over the player's command for a native player; without a provider for any other.
    static std::shared_ptr<NativePlayerMpvIo> of(Player& player);

    explicit NativePlayerMpvIo(std::optional<CommandProvider> commands,
                               std::chrono::milliseconds timeLimit = kTimeLimit);

    QCoro::Task<VideoMpvWrites> setAll(VideoMpvEntries entries) override;

private:
    std::optional<CommandProvider> commands_;
    std::chrono::milliseconds timeLimit_;
};

} // namespace kestro::velune
