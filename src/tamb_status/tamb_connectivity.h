#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace kestro {

// A connection the platform reports; only `none` (no connection at all) stops a replay.
enum class ConnectionKind { none, local, online, unknown };

// The platform's connectivity and its changes.
class Connectivity {
public:
    using OnChange = std::function<void(const std::vector<ConnectionKind>& kinds)>;

    virtual ~Connectivity() = default;
    virtual std::vector<ConnectionKind> current() const = 0;
    // Replaces the listener; it runs on the UI thread.
    virtual void watch(OnChange onChange) = 0;

    // QNetworkInformation's reachability. Without a backend the answer is `unknown`, never
    // `none`, so replays still run.
    static std::shared_ptr<Connectivity> platform();
};

} // namespace kestro
