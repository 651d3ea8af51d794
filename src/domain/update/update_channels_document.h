#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>

namespace kestro {

// One copy of the update channels files on the download host.
enum class UpdateChannelsTarget { production, staging };

QString toWire(UpdateChannelsTarget target); // "production", "staging"
// Exact wire names only.
std::optional<UpdateChannelsTarget> updateChannelsTargetFromWire(const QString& text);
// The first path segment on the host: "Kestro", "Kestro-staging".
QString folderOf(UpdateChannelsTarget target);
// https://<download host>/<folder>/android/channels.json, its ".sig", and
// /<folder>/android-update.json; empty while no host is set.
QUrl channelsUrl(UpdateChannelsTarget target);
QUrl signatureUrl(UpdateChannelsTarget target);
QUrl legacyManifestUrl(UpdateChannelsTarget target);
// The build setting UPDATE_CHANNELS_TARGET; production when it is empty or unknown.
UpdateChannelsTarget updateChannelsTargetFor(const QString& setting);
UpdateChannelsTarget updateChannelsTargetOfThisBuild();
// The old manifest's address of this build's target, as text.
QString effectiveUpdateManifestUrl();

enum class ChannelState { active, paused, halted };
QString toName(ChannelState state);

struct ReleaseDescriptor {
    static constexpr std::int64_t kMaxApkSize = 524'288'000;
    static const QString commitPattern;

    QString version;
    int buildNumber = 0;
    QString releaseDate;
    QString apkUrl;
    std::int64_t apkSize = 0;
    QString sha256;
    QMap<QString, QString> releaseNotes;
    std::optional<QString> engine;
    std::optional<QString> commit;

    // None (with the reason among the warnings) when a required field breaks its rule.
    static std::optional<ReleaseDescriptor> parse(const nlohmann::ordered_json& value,
                                                  QStringList& warnings,
                                                  UpdateChannelsTarget target,
                                                  const QString& context);
    nlohmann::ordered_json toJson() const;
    // The old manifest's form of this release with the document's two flags.
    nlohmann::ordered_json toLegacyManifest(bool forceUpdate, int minBuildNumber) const;

    bool operator==(const ReleaseDescriptor&) const = default;
};

struct ChannelEntry {
    ReleaseDescriptor release;
    ChannelState state = ChannelState::paused;
    bool operator==(const ChannelEntry&) const = default;
};

struct UpdateChannelsDocument {
    UpdateChannelsTarget target = UpdateChannelsTarget::production;
    int rev = 0;
    std::optional<QString> issued;
    std::optional<ChannelEntry> stable;
    std::optional<ReleaseDescriptor> stableFallback;
    std::optional<ChannelEntry> beta;
    std::set<int> revokedBuilds;
    int minBuildNumber = 0;
    bool forceUpdate = false;

    // stable's, stableFallback's, beta's, each when present.
    QList<int> builds() const;
    nlohmann::ordered_json toJson() const;
    bool operator==(const UpdateChannelsDocument&) const = default;
};

enum class UpdateChannelsFatal { malformed, newerSchema, wrongTarget };

struct UpdateChannelsParseResult {
    std::optional<UpdateChannelsDocument> document;
    std::optional<UpdateChannelsFatal> fatal;
    QString detail;
    QStringList warnings; // empty for a fatal result
};

inline constexpr qsizetype kUpdateChannelsMaxBytes = 65536;

// The exact bytes whose signature verified, for the client's own target. Never throws for bad
// content.
UpdateChannelsParseResult parseUpdateChannels(const QByteArray& bytes, UpdateChannelsTarget target);

enum class OfferedChannel { stable, beta, stableFallback };
QString toName(OfferedChannel channel);

struct UpdateOffer {
    OfferedChannel channel = OfferedChannel::stable;
    ReleaseDescriptor release;
    bool operator==(const UpdateOffer&) const = default;
};

struct LegacyManifestFacts {
    int buildNumber = 0;
    int minBuildNumber = 0;
    bool forceUpdate = false;
};

struct CombinedOffer {
    int buildNumber = 0;
    std::optional<UpdateOffer> offer; // none when the old manifest's build wins
    bool mandatory = false;
    bool operator==(const CombinedOffer&) const = default;
};

// What one document knows of the builds the old manifest may offer.
struct LegacyVeto {
    std::set<int> revoked;
    std::optional<int> stableBuild;
    std::optional<ChannelState> stableState;
    std::optional<int> betaBuild;
    std::optional<ChannelState> betaState;

    static LegacyVeto of(const UpdateChannelsDocument& document);
    bool vetoes(int build) const;
};

// The document takes the build back: revoked, or halted in stable or beta.
bool shouldDiscardPending(const UpdateChannelsDocument& document, int build);
std::optional<UpdateOffer> selectUpdate(const UpdateChannelsDocument& document, int installed,
                                        bool betaEnabled);
bool vetoesLegacyBuild(const UpdateChannelsDocument& document, int build);
std::optional<CombinedOffer> selectWithLegacy(const UpdateChannelsDocument& document, int installed,
                                              bool betaEnabled,
                                              std::optional<LegacyManifestFacts> legacy,
                                              bool fileOffer = true);

} // namespace kestro
