/*
 * Turns the result of an update check into values that can be stored and read back: the answering
 * source as short text, the builds taken back as JSON. A failed channels outcome is reduced to a
 * fallback reason, which encode writes and decode recognises by the same names. Both readers
 * return none for input they can't fully understand instead of a partial value. Nothing here
 * writes to the preferences store or checks a veto's age on loading, so callers do the saving and
 * ask freshAt themselves.
 */
#include "domain/update/update_source.h"

#include "core/preferences/preferences_store.h"

namespace kestro {

namespace {

using Json = nlohmann::ordered_json;

// decode searches this list, so a new enumerator must be added here as well as in toName, or its
// stored text reads back as none.
constexpr UpdateSourceFallback kUpdateSourceFallbacks[] = {
    UpdateSourceFallback::noKeys,   UpdateSourceFallback::unreachable, UpdateSourceFallback::badSignature,
    UpdateSourceFallback::unverifiable, UpdateSourceFallback::staleRev, UpdateSourceFallback::unusable};

} // namespace

QString toName(UpdateSourceFallback fallback) {
    switch (fallback) {
    case UpdateSourceFallback::noKeys:
        return QStringLiteral("noKeys");
    case UpdateSourceFallback::unreachable:
        return QStringLiteral("unreachable");
    case UpdateSourceFallback::badSignature:
        return QStringLiteral("badSignature");
    case UpdateSourceFallback::unverifiable:
        return QStringLiteral("unverifiable");
    case UpdateSourceFallback::staleRev:
        return QStringLiteral("staleRev");
    case UpdateSourceFallback::unusable:
        return QStringLiteral("unusable");
    }
    return {};
}

UpdateSourceFallback updateSourceFallbackOf(UpdateChannelsOutcome outcome) {
    switch (outcome) {
    case UpdateChannelsOutcome::noKeys:
        return UpdateSourceFallback::noKeys;
    case UpdateChannelsOutcome::httpError:
    case UpdateChannelsOutcome::tooLarge:
    case UpdateChannelsOutcome::networkError:
        return UpdateSourceFallback::unreachable;
    case UpdateChannelsOutcome::badSignature:
        return UpdateSourceFallback::badSignature;
    case UpdateChannelsOutcome::verifyUnavailable:
        return UpdateSourceFallback::unverifiable;
    case UpdateChannelsOutcome::staleRev:
        return UpdateSourceFallback::staleRev;
    case UpdateChannelsOutcome::badDocument:
    case UpdateChannelsOutcome::newerSchema:
    case UpdateChannelsOutcome::wrongTarget:
    // An accepted outcome has no reason of its own and shares unusable, so the mapping gives a
    // value for every outcome.
    case UpdateChannelsOutcome::accepted:
        return UpdateSourceFallback::unusable;
    }
    return UpdateSourceFallback::unusable;
}

// The first field set wins, in the order dev, rev, fallback; a value with none of them set becomes
// "legacy:unusable".
QString UpdateSource::encode() const {
    if (dev)
        return QStringLiteral("dev");
    if (rev)
        return QStringLiteral("channels:") + QString::number(*rev);
    return QStringLiteral("legacy:") + toName(fallback.value_or(UpdateSourceFallback::unusable));
}

std::optional<UpdateSource> UpdateSource::decode(const std::optional<QString>& text) {
    if (!text)
        return std::nullopt;
    if (*text == u"dev")
        return UpdateSource{true, std::nullopt, std::nullopt};
    if (text->startsWith(u"channels:")) {
        bool ok = false;
        // The prefix is 9 characters long: "channels:12" gives 12, while "channels:0" and
        // "channels:x" give none.
        const int rev = text->mid(9).toInt(&ok, 10);
        if (!ok || rev < 1)
            return std::nullopt;
        return channels(rev);
    }
    if (text->startsWith(u"legacy:")) {
        const QString name = text->mid(7);
        for (UpdateSourceFallback fallback : kUpdateSourceFallbacks)
            if (toName(fallback) == name)
                return legacy(fallback);
    }
    return std::nullopt;
}

std::optional<UpdateSource> readLastUpdateSource(const PreferencesStore& store) {
    return UpdateSource::decode(store.getString(QStringLiteral("apk_update_source")));
}

SavedVeto SavedVeto::of(const UpdateChannelsDocument& document, const QDateTime& savedAt) {
    SavedVeto veto{document.rev, savedAt.toUTC(), document.revokedBuilds};
    // Paused entries add nothing, and the stable fallback's build counts only if it is revoked.
    // With 40 revoked, stable 42 halted and beta 45 paused, the set is 40 and 42.
    for (const auto& entry : {document.stable, document.beta})
        if (entry && entry->state == ChannelState::halted)
            veto.builds.insert(entry->release.buildNumber);
    return veto;
}

std::optional<SavedVeto> SavedVeto::fromJson(const Json& json) {
    if (!json.is_object())
        return std::nullopt;
    const auto rev = json.find("rev");
    const auto savedAt = json.find("savedAt");
    const auto builds = json.find("builds");
    if (rev == json.end() || !rev->is_number_integer() || savedAt == json.end() ||
        !savedAt->is_string() || builds == json.end() || !builds->is_array())
        return std::nullopt;
    const QDateTime time =
        QDateTime::fromString(QString::fromStdString(savedAt->get<std::string>()), Qt::ISODateWithMs);
    if (!time.isValid())
        return std::nullopt;
    SavedVeto veto{rev->get<int>(), time.toUTC(), {}};
    // One element that isn't an integer rejects the whole record, so a shortened list never passes
    // for the full one.
    for (const Json& build : *builds) {
        if (!build.is_number_integer())
            return std::nullopt;
        veto.builds.insert(build.get<int>());
    }
    return veto;
}

Json SavedVeto::toJson() const {
    return Json{{"rev", rev},
                {"savedAt", savedAt.toUTC().toString(Qt::ISODateWithMs).toStdString()},
                {"builds", std::vector<int>(builds.begin(), builds.end())}};
}

bool SavedVeto::freshAt(const QDateTime& time) const {
    const qint64 age = savedAt.secsTo(time);
    // secsTo drops the fraction, so a time half a second before savedAt has age 0; the millisecond
    // test rejects it. The upper bound is exclusive: 2591999 seconds is fresh, 2592000 is not.
    return age >= 0 && age < kLifetimeSeconds && savedAt.msecsTo(time) >= 0;
}

} // namespace kestro
