#pragma once

#include <QDateTime>
#include <QString>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

#include "domain/update/update_channels_client.h"

namespace kestro {

class PreferencesStore;

// Why the last check answered from the old manifest.
enum class UpdateSourceFallback { noKeys, unreachable, badSignature, unverifiable, staleRev, unusable };
QString toName(UpdateSourceFallback fallback);
UpdateSourceFallback updateSourceFallbackOf(UpdateChannelsOutcome outcome);

// The source that answered the last check: "dev", "channels:<rev>" or "legacy:<fallback>".
struct UpdateSource {
    bool dev = false;
    std::optional<int> rev;
    std::optional<UpdateSourceFallback> fallback;

    static UpdateSource channels(int rev) { return {false, rev, std::nullopt}; }
    static UpdateSource legacy(UpdateSourceFallback fallback) { return {false, std::nullopt, fallback}; }
    QString encode() const;
    static std::optional<UpdateSource> decode(const std::optional<QString>& text);
    bool operator==(const UpdateSource&) const = default;
};

// "apk_update_source", decoded; none when absent or unreadable.
std::optional<UpdateSource> readLastUpdateSource(const PreferencesStore& store);

// The takebacks of the newest accepted channels document, kept for 30 days to guard the old
// manifest while the channels file cannot be read.
struct SavedVeto {
    static constexpr qint64 kLifetimeSeconds = 2'592'000;

    int rev = 0;
    QDateTime savedAt; // UTC
    std::set<int> builds;

    // Revoked builds and the builds of halted stable and beta entries.
    static SavedVeto of(const UpdateChannelsDocument& document, const QDateTime& savedAt);
    static std::optional<SavedVeto> fromJson(const nlohmann::ordered_json& json);
    nlohmann::ordered_json toJson() const;
    bool vetoes(int build) const { return builds.contains(build); }
    bool freshAt(const QDateTime& time) const;
    bool operator==(const SavedVeto&) const = default;
};

} // namespace kestro
