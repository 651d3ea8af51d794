#pragma once

#include <QCoroTask>
#include <QString>
#include <optional>

namespace kestro {

// App-side client of the host's updater on "com.kestro.sparkle_update". Every operation asks
// the native side afresh and never fails outward: a missing plug-in, an error answer or an
// answer of the wrong type gives the fallback (false, or no date) after one debug line.
class SparkleUpdateChannel {
public:
    static constexpr const char* kChannelName = "com.kestro.sparkle_update";

    // The native ISO-8601 text of the last check, unparsed; none before the first check.
    static QCoro::Task<std::optional<QString>> getLastUpdateCheckDate();
    static QCoro::Task<bool> getAutomaticChecksEnabled();
    static QCoro::Task<bool> canCheckForUpdates();
    // The native confirmation of the switch.
    static QCoro::Task<bool> setAutomaticChecksEnabled(bool enabled);
    // True when the native side started a check; its outcome never comes back here.
    static QCoro::Task<bool> checkForUpdates();
};

} // namespace kestro
