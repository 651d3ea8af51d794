#include "domain/update/update_channels_document.h"

#include <QRegularExpression>
#include <QStringDecoder>
#include <limits>

#include "domain/remote_flags/json_values.h"
#include "domain/remote_flags/whole_match.h"
#include "domain/remote_flags/download_host.h"
#include "domain/update/android_update_info.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

constexpr int kSchema = 2;
const QString kEnginePattern =
    QStringLiteral("^v\\d+(\\.\\d+){1,3}(-[a-z0-9]+(\\.[a-z0-9]+)*)?$");

QString fromStd(const std::string& text) { return QString::fromStdString(text); }

const Json* presentMember(const Json& object, const char* key) {
    const auto found = object.find(key);
    return found == object.end() || found->is_null() ? nullptr : &*found;
}

std::optional<qint64> integerOf(const Json* value) {
    return value ? jsonInteger(*value) : std::nullopt;
}

std::optional<ChannelState> channelStateNamed(const Json& value) {
    if (!value.is_string())
        return std::nullopt;
    const QString name = fromStd(value.get<std::string>());
    for (ChannelState state : {ChannelState::active, ChannelState::paused, ChannelState::halted})
        if (toName(state) == name)
            return state;
    return std::nullopt;
}

UpdateChannelsParseResult fatal(UpdateChannelsFatal kind, QString detail) {
    return {std::nullopt, kind, std::move(detail), {}};
}

// The address rule of a release: https on the download host (its port only when the host
// setting names one), no user, under the target's folder.
bool isReleaseUrl(const QString& text, UpdateChannelsTarget target) {
    const QUrl url(text, QUrl::StrictMode);
    return url.isValid() && url.userInfo().isEmpty() && isApkUrlAllowed(url) &&
           url.path().startsWith(QLatin1Char('/') + folderOf(target) + QLatin1Char('/'));
}

std::optional<ChannelEntry> parseEntry(const Json& root, const char* key, QStringList& warnings,
                                       UpdateChannelsTarget target) {
    const Json* value = presentMember(root, key);
    const QString name = QLatin1String(key);
    if (!value)
        return std::nullopt;
    if (!value->is_object()) {
        warnings << name + QStringLiteral(": must be an object — not offered");
        return std::nullopt;
    }
    for (const auto& [k, v] : value->items())
        if (k != "release" && k != "state")
            warnings << name + QStringLiteral(": unknown key \"") + fromStd(k) + QStringLiteral("\" (ignored)");
    const auto release = value->find("release");
    std::optional<ReleaseDescriptor> descriptor = ReleaseDescriptor::parse(
        release == value->end() ? Json(nullptr) : *release, warnings, target,
        name + QStringLiteral(".release"));
    if (!descriptor)
        return std::nullopt;
    const auto stateJson = value->find("state");
    const Json stateValue = stateJson == value->end() ? Json(nullptr) : *stateJson;
    std::optional<ChannelState> state = channelStateNamed(stateValue);
    if (!state) {
        warnings << name + QStringLiteral(": state ") + jsonText(&stateValue) +
                        QStringLiteral(" is not active|paused|halted — read as paused");
        state = ChannelState::paused;
    }
    return ChannelEntry{std::move(*descriptor), *state};
}

} // namespace

const QString ReleaseDescriptor::commitPattern = QStringLiteral("^[0-9a-f]{40}(-dirty)?$");

QString toWire(UpdateChannelsTarget target) {
    return target == UpdateChannelsTarget::production ? QStringLiteral("production")
                                                      : QStringLiteral("staging");
}

std::optional<UpdateChannelsTarget> updateChannelsTargetFromWire(const QString& text) {
    for (auto target : {UpdateChannelsTarget::production, UpdateChannelsTarget::staging})
        if (toWire(target) == text)
            return target;
    return std::nullopt;
}

QString folderOf(UpdateChannelsTarget target) {
    return target == UpdateChannelsTarget::production ? QStringLiteral("Kestro")
                                                      : QStringLiteral("Kestro-staging");
}

QUrl channelsUrl(UpdateChannelsTarget target) {
    return DownloadHost::instance().url(QLatin1Char('/') + folderOf(target) +
                                        QStringLiteral("/android/channels.json"));
}

QUrl signatureUrl(UpdateChannelsTarget target) {
    return DownloadHost::instance().url(QLatin1Char('/') + folderOf(target) +
                                        QStringLiteral("/android/channels.json.sig"));
}

QUrl legacyManifestUrl(UpdateChannelsTarget target) {
    return DownloadHost::instance().url(QLatin1Char('/') + folderOf(target) +
                                        QStringLiteral("/android-update.json"));
}

UpdateChannelsTarget updateChannelsTargetFor(const QString& setting) {
    return updateChannelsTargetFromWire(setting).value_or(UpdateChannelsTarget::production);
}

UpdateChannelsTarget updateChannelsTargetOfThisBuild() {
    return updateChannelsTargetFor(QStringLiteral(KESTRO_UPDATE_CHANNELS_TARGET));
}

QString effectiveUpdateManifestUrl() {
    return legacyManifestUrl(updateChannelsTargetOfThisBuild()).toString();
}

QString toName(ChannelState state) {
    switch (state) {
    case ChannelState::active:
        return QStringLiteral("active");
    case ChannelState::paused:
        return QStringLiteral("paused");
    case ChannelState::halted:
        return QStringLiteral("halted");
    }
    return {};
}

QString toName(OfferedChannel channel) {
    switch (channel) {
    case OfferedChannel::stable:
        return QStringLiteral("stable");
    case OfferedChannel::beta:
        return QStringLiteral("beta");
    case OfferedChannel::stableFallback:
        return QStringLiteral("stableFallback");
    }
    return {};
}

std::optional<ReleaseDescriptor> ReleaseDescriptor::parse(const Json& value, QStringList& warnings,
                                                          UpdateChannelsTarget target,
                                                          const QString& context) {
    static const std::set<std::string> keys{"version", "buildNumber", "releaseDate",
                                            "apkUrl",  "apkSize",     "sha256",
                                            "releaseNotes", "engine", "commit"};
    const auto refuse = [&](const QString& reason) -> std::optional<ReleaseDescriptor> {
        warnings << context + QStringLiteral(": ") + reason + QStringLiteral(" — not offered");
        return std::nullopt;
    };
    if (!value.is_object())
        return refuse(QStringLiteral("not an object"));
    for (const auto& [k, v] : value.items())
        if (!keys.contains(k))
            warnings << context + QStringLiteral(": unknown key \"") + fromStd(k) + QStringLiteral("\" (ignored)");
    ReleaseDescriptor release;
    const Json* version = presentMember(value, "version");
    if (!version || !version->is_string() || fromStd(version->get<std::string>()).trimmed().isEmpty() ||
        fromStd(version->get<std::string>()).size() > 64)
        return refuse(QStringLiteral("version must be a non-empty string"));
    release.version = fromStd(version->get<std::string>());
    const std::optional<qint64> build = integerOf(presentMember(value, "buildNumber"));
    if (!build || *build < 1 || *build > AndroidUpdateInfo::kMaxBuildNumber)
        return refuse(QStringLiteral("buildNumber must be an integer in 1..2^30"));
    release.buildNumber = int(*build);
    const Json* url = presentMember(value, "apkUrl");
    if (!url || !url->is_string() || !isReleaseUrl(fromStd(url->get<std::string>()), target))
        return refuse(QStringLiteral("apkUrl must be https://") + DownloadHost::instance().value +
                      QLatin1Char('/') + folderOf(target) + QStringLiteral("/…, got ") +
                      jsonText(presentMember(value, "apkUrl")));
    release.apkUrl = fromStd(url->get<std::string>());
    const std::optional<qint64> size = integerOf(presentMember(value, "apkSize"));
    if (!size || *size < 1 || *size > kMaxApkSize)
        return refuse(QStringLiteral("apkSize must be 1..524288000 bytes"));
    release.apkSize = *size;
    const Json* sha = presentMember(value, "sha256");
    if (!sha || !sha->is_string() || !matchesWhole(QStringLiteral("^[0-9a-f]{64}$"), fromStd(sha->get<std::string>())))
        return refuse(QStringLiteral("sha256 must be 64 lowercase hex digits"));
    release.sha256 = fromStd(sha->get<std::string>());
    const Json* notes = presentMember(value, "releaseNotes");
    if (notes && !notes->is_object())
        return refuse(QStringLiteral("releaseNotes must be an object of language → text"));

    if (const Json* date = presentMember(value, "releaseDate")) {
        if (date->is_string())
            release.releaseDate = fromStd(date->get<std::string>());
        else
            warnings << context + QStringLiteral(": releaseDate must be a string (ignored)");
    }
    if (notes) {
        for (const auto& [language, text] : notes->items()) {
            const QString at = context + QStringLiteral(": releaseNotes.") + fromStd(language);
            if (!text.is_string()) {
                warnings << at + QStringLiteral(" is not a string (dropped)");
                continue;
            }
            const QString whole = fromStd(text.get<std::string>());
            if (whole.size() > AndroidUpdateInfo::kMaxNotesLength)
                warnings << at + QStringLiteral(" is over 8000 characters (the app truncates it)");
            release.releaseNotes.insert(fromStd(language), whole);
        }
    }
    if (const Json* engine = presentMember(value, "engine")) {
        if (engine->is_string() && matchesWhole(kEnginePattern, fromStd(engine->get<std::string>())))
            release.engine = fromStd(engine->get<std::string>());
        else
            warnings << context + QStringLiteral(": engine ") + jsonText(engine) +
                            QStringLiteral(" is not a lock tag (ignored)");
    }
    if (const Json* commit = presentMember(value, "commit")) {
        if (commit->is_string() && matchesWhole(commitPattern, fromStd(commit->get<std::string>())))
            release.commit = fromStd(commit->get<std::string>());
        else
            warnings << context + QStringLiteral(": commit ") + jsonText(commit) +
                            QStringLiteral(" is not a git commit (ignored)");
    }
    return release;
}

Json ReleaseDescriptor::toJson() const {
    Json notes = Json::object();
    for (auto it = releaseNotes.cbegin(); it != releaseNotes.cend(); ++it)
        notes[it.key().toStdString()] = it.value().toStdString();
    Json json{{"version", version.toStdString()}, {"buildNumber", buildNumber},
              {"releaseDate", releaseDate.toStdString()}, {"apkUrl", apkUrl.toStdString()},
              {"apkSize", apkSize}, {"sha256", sha256.toStdString()}, {"releaseNotes", notes}};
    if (engine)
        json["engine"] = engine->toStdString();
    if (commit)
        json["commit"] = commit->toStdString();
    return json;
}

Json ReleaseDescriptor::toLegacyManifest(bool forceUpdate, int minBuildNumber) const {
    Json notes = Json::object();
    for (auto it = releaseNotes.cbegin(); it != releaseNotes.cend(); ++it)
        notes[it.key().toStdString()] = it.value().toStdString();
    return Json{{"version", version.toStdString()}, {"buildNumber", buildNumber},
                {"releaseDate", releaseDate.toStdString()}, {"apkUrl", apkUrl.toStdString()},
                {"apkSize", apkSize}, {"sha256", sha256.toStdString()},
                {"minBuildNumber", minBuildNumber}, {"forceUpdate", forceUpdate},
                {"releaseNotes", notes}};
}

QList<int> UpdateChannelsDocument::builds() const {
    QList<int> list;
    if (stable)
        list << stable->release.buildNumber;
    if (stableFallback)
        list << stableFallback->buildNumber;
    if (beta)
        list << beta->release.buildNumber;
    return list;
}

Json UpdateChannelsDocument::toJson() const {
    const auto entry = [](const ChannelEntry& e) {
        return Json{{"release", e.release.toJson()}, {"state", toName(e.state).toStdString()}};
    };
    Json json{{"schema", kSchema}, {"target", toWire(target).toStdString()}, {"rev", rev}};
    if (issued)
        json["issued"] = issued->toStdString();
    if (stable)
        json["stable"] = entry(*stable);
    if (stableFallback)
        json["stableFallback"] = stableFallback->toJson();
    if (beta)
        json["beta"] = entry(*beta);
    json["revokedBuilds"] = Json(std::vector<int>(revokedBuilds.begin(), revokedBuilds.end()));
    json["minBuildNumber"] = minBuildNumber;
    json["forceUpdate"] = forceUpdate;
    return json;
}

UpdateChannelsParseResult parseUpdateChannels(const QByteArray& bytes, UpdateChannelsTarget target) {
    if (bytes.size() > kUpdateChannelsMaxBytes)
        return fatal(UpdateChannelsFatal::malformed,
                     QStringLiteral("document too large: %1 bytes > %2")
                         .arg(bytes.size())
                         .arg(kUpdateChannelsMaxBytes));
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder is lazy: it reads the bytes only when its result is taken.
    [[maybe_unused]] const QString decoded = utf8.decode(bytes);
    if (utf8.hasError())
        return fatal(UpdateChannelsFatal::malformed,
                     QStringLiteral("document is not valid UTF-8 JSON: malformed UTF-8"));
    Json root;
    try {
        root = Json::parse(bytes.constBegin(), bytes.constEnd());
    } catch (const Json::exception& error) {
        // Only the decoder's own refusals are caught (a syntax error, a number beyond a double):
        // their messages name what it could not read.
        return fatal(UpdateChannelsFatal::malformed,
                     QStringLiteral("document is not valid UTF-8 JSON: ") + QString::fromUtf8(error.what()));
    }
    if (!root.is_object())
        return fatal(UpdateChannelsFatal::malformed, QStringLiteral("document is not a JSON object"));
    const auto schemaAt = root.find("schema");
    const Json* schema = schemaAt == root.end() ? nullptr : &*schemaAt;
    const std::optional<qint64> schemaNumber = integerOf(schema);
    if (schemaNumber != kSchema)
        return fatal(schemaNumber && *schemaNumber > kSchema ? UpdateChannelsFatal::newerSchema
                                                             : UpdateChannelsFatal::malformed,
                     QStringLiteral("unsupported schema %1 (this build reads 2)").arg(jsonText(schema)));
    const auto targetAt = root.find("target");
    const Json* targetJson = targetAt == root.end() ? nullptr : &*targetAt;
    std::optional<UpdateChannelsTarget> named;
    if (targetJson && targetJson->is_string())
        named = updateChannelsTargetFromWire(fromStd(targetJson->get<std::string>()));
    if (!named)
        return fatal(UpdateChannelsFatal::malformed,
                     QStringLiteral("unknown target %1 (one of production, staging)").arg(jsonText(targetJson)));
    if (*named != target)
        return fatal(UpdateChannelsFatal::wrongTarget,
                     QStringLiteral("target %1 is not this file (%2)").arg(toWire(*named), toWire(target)));
    const auto revAt = root.find("rev");
    const Json* revJson = revAt == root.end() ? nullptr : &*revAt;
    const std::optional<qint64> rev = integerOf(revJson);
    if (!rev || *rev < 1 || *rev > std::numeric_limits<int>::max())
        return fatal(UpdateChannelsFatal::malformed,
                     QStringLiteral("rev must be a positive integer, got %1").arg(jsonText(revJson)));

    QStringList warnings;
    UpdateChannelsDocument document;
    document.target = target;
    document.rev = int(*rev);
    static const std::set<std::string> topLevel{"schema", "target", "rev", "issued", "stable", "beta",
                                                "stableFallback", "revokedBuilds", "minBuildNumber",
                                                "forceUpdate"};
    for (const auto& [key, value] : root.items())
        if (!topLevel.contains(key))
            warnings << QStringLiteral("unknown top-level key \"") + fromStd(key) + QStringLiteral("\" (ignored)");
    if (const Json* issued = presentMember(root, "issued")) {
        if (issued->is_string())
            document.issued = fromStd(issued->get<std::string>());
        else
            warnings << QStringLiteral("issued must be a string (ignored)");
    }
    document.stable = parseEntry(root, "stable", warnings, target);
    document.beta = parseEntry(root, "beta", warnings, target);
    if (const Json* fallback = presentMember(root, "stableFallback"))
        document.stableFallback =
            ReleaseDescriptor::parse(*fallback, warnings, target, QStringLiteral("stableFallback"));
    if (const Json* revoked = presentMember(root, "revokedBuilds")) {
        if (!revoked->is_array()) {
            warnings << QStringLiteral("revokedBuilds must be a list of build numbers (ignored)");
        } else {
            for (const Json& item : *revoked) {
                const std::optional<qint64> build = integerOf(&item);
                if (build && *build >= 1 && *build <= std::numeric_limits<int>::max())
                    document.revokedBuilds.insert(int(*build));
                else
                    warnings << QStringLiteral("revokedBuilds: ") + jsonText(&item) +
                                    QStringLiteral(" is not a build number (ignored)");
            }
        }
    }
    if (const Json* minBuild = presentMember(root, "minBuildNumber")) {
        const std::optional<qint64> value = integerOf(minBuild);
        if (value && *value >= 0 && *value <= std::numeric_limits<int>::max())
            document.minBuildNumber = int(*value);
        else
            warnings << QStringLiteral("minBuildNumber must be a non-negative integer (read as 0)");
    }
    if (const Json* force = presentMember(root, "forceUpdate")) {
        if (force->is_boolean())
            document.forceUpdate = force->get<bool>();
        else
            warnings << QStringLiteral("forceUpdate must be a boolean (read as false)");
    }
    if (document.stable && document.stableFallback &&
        document.stableFallback->buildNumber >= document.stable->release.buildNumber) {
        warnings << QStringLiteral("stableFallback (build %1) must be older than stable (build %2) — not offered")
                        .arg(document.stableFallback->buildNumber)
                        .arg(document.stable->release.buildNumber);
        document.stableFallback.reset();
    }
    if (document.stable && document.beta &&
        document.beta->release.buildNumber < document.stable->release.buildNumber)
        warnings << QStringLiteral("beta (build %1) is older than stable (build %2): beta devices would never get it")
                        .arg(document.beta->release.buildNumber)
                        .arg(document.stable->release.buildNumber);
    const auto offeredAndRevoked = [&](const QString& name, int build, ChannelState state) {
        if (state == ChannelState::active && document.revokedBuilds.contains(build))
            warnings << QStringLiteral("%1: build %2 is both offered and revoked").arg(name).arg(build);
    };
    if (document.stable)
        offeredAndRevoked(QStringLiteral("stable"), document.stable->release.buildNumber, document.stable->state);
    if (document.beta)
        offeredAndRevoked(QStringLiteral("beta"), document.beta->release.buildNumber, document.beta->state);
    if (document.stableFallback)
        offeredAndRevoked(QStringLiteral("stableFallback"), document.stableFallback->buildNumber,
                          ChannelState::active);
    if (document.stable && document.beta &&
        document.stable->release.buildNumber == document.beta->release.buildNumber &&
        (document.stable->state == ChannelState::halted) != (document.beta->state == ChannelState::halted))
        warnings << QStringLiteral("build %1 is halted in one channel and not in the other (stable %2, beta %3) — not offered")
                        .arg(document.stable->release.buildNumber)
                        .arg(toName(document.stable->state), toName(document.beta->state));
    return {std::move(document), std::nullopt, QString(), std::move(warnings)};
}

bool shouldDiscardPending(const UpdateChannelsDocument& document, int build) {
    if (document.revokedBuilds.contains(build))
        return true;
    const auto halts = [build](const std::optional<ChannelEntry>& entry) {
        return entry && entry->release.buildNumber == build && entry->state == ChannelState::halted;
    };
    return halts(document.stable) || halts(document.beta);
}

std::optional<UpdateOffer> selectUpdate(const UpdateChannelsDocument& document, int installed,
                                        bool betaEnabled) {
    const auto offers = [&](const std::optional<ChannelEntry>& entry) {
        return entry && entry->state == ChannelState::active && installed < entry->release.buildNumber &&
               !shouldDiscardPending(document, entry->release.buildNumber);
    };
    if (betaEnabled && offers(document.beta))
        return UpdateOffer{OfferedChannel::beta, document.beta->release};
    if (offers(document.stable))
        return UpdateOffer{OfferedChannel::stable, document.stable->release};
    if (document.stableFallback && installed < document.stableFallback->buildNumber &&
        !shouldDiscardPending(document, document.stableFallback->buildNumber))
        return UpdateOffer{OfferedChannel::stableFallback, *document.stableFallback};
    return std::nullopt;
}

LegacyVeto LegacyVeto::of(const UpdateChannelsDocument& document) {
    LegacyVeto veto;
    veto.revoked = document.revokedBuilds;
    if (document.stable) {
        veto.stableBuild = document.stable->release.buildNumber;
        veto.stableState = document.stable->state;
    }
    if (document.beta) {
        veto.betaBuild = document.beta->release.buildNumber;
        veto.betaState = document.beta->state;
    }
    return veto;
}

bool LegacyVeto::vetoes(int build) const {
    if (revoked.contains(build))
        return true;
    if (stableBuild == build && stableState != ChannelState::active)
        return true;
    if (betaBuild == build && (stableBuild != build || betaState == ChannelState::halted))
        return true;
    return stableBuild && stableState != ChannelState::active && build > *stableBuild;
}

bool vetoesLegacyBuild(const UpdateChannelsDocument& document, int build) {
    return LegacyVeto::of(document).vetoes(build);
}

std::optional<CombinedOffer> selectWithLegacy(const UpdateChannelsDocument& document, int installed,
                                              bool betaEnabled,
                                              std::optional<LegacyManifestFacts> legacy,
                                              bool fileOffer) {
    const std::optional<UpdateOffer> channel =
        fileOffer ? selectUpdate(document, installed, betaEnabled) : std::nullopt;
    std::optional<int> legacyBuild;
    if (legacy && installed < legacy->buildNumber && !vetoesLegacyBuild(document, legacy->buildNumber))
        legacyBuild = legacy->buildNumber;
    const bool legacyWins = legacyBuild && (!channel || channel->release.buildNumber < *legacyBuild);
    if (!legacyWins && !channel)
        return std::nullopt;
    bool mandatory = document.forceUpdate || installed < document.minBuildNumber;
    if (legacyBuild && !document.builds().contains(*legacyBuild) &&
        (legacy->forceUpdate || installed < legacy->minBuildNumber))
        mandatory = true;
    if (legacyWins)
        return CombinedOffer{*legacyBuild, std::nullopt, mandatory};
    return CombinedOffer{channel->release.buildNumber, channel, mandatory};
}

} // namespace kestro
