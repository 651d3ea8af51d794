/*
 * Remembers which subtitle codecs an engine build cannot decode, and decides from that and the
 * video output path who can show a subtitle. The set lives in a state object shared with the
 * running coroutines, so a load or a save can outlast the object that started it. Marking a codec
 * waits for the one-time load, changes the set and then writes it to the preferences. The free
 * functions at the end keep no state: one judges a track selection, the others apply the rules of
 * the output path.
 */
#include "domain/engine/subtitle_decoder_knowledge.h"

#include <algorithm>

#include "core/preferences/preferences_store.h"
#include "toolkit/async/failure_report.h"

namespace kestro {

namespace {

// Applied to stored, marked and queried names alike, so " DVB_Subtitle " and "dvb_subtitle" are
// the same entry.
QString normalised(const QString& codec) {
    return codec.trimmed().toLower();
}

} // namespace

struct SubtitleDecoderKnowledge::State {
    QString libKey;
    SharedFuture<PreferencesStore*> preferences;
    // Empty until the load has finished, so until then every codec counts as decodable.
    QSet<QString> undecodable;
    // Set by the first load and not reset: a load that found no preferences is not tried again.
    std::optional<SharedFuture<void>> loaded;

    bool persistent() const { return libKey != QLatin1String(kUnknownKey); }
    QString key() const { return QString::fromLatin1(kPreferencePrefix) + libKey; }

    // A QSet has no fixed order; sorting makes the stored and the returned list the same for the
    // same set.
    QStringList sorted() const {
        QStringList list(undecodable.begin(), undecodable.end());
        std::sort(list.begin(), list.end());
        return list;
    }

    static QCoro::Task<> runLoad(std::shared_ptr<State> state) {
        PreferencesStore* store = nullptr;
        try {
            store = co_await state->preferences;
        } catch (...) {
            // Ends normally, so those waiting for the load go on with an empty set instead of
            // getting the exception.
            co_return;
        }
        if (!store)
            co_return;
        // Runs before the persistence test, so the old records are removed even when the build is
        // unknown.
        for (const QString& key : store->keys()) {
            if (!key.startsWith(QLatin1String(kLegacyPreferencePrefix)))
                continue;
            // Caught per key, so one failed removal stops neither the other removals nor the
            // reading below.
            try {
                QCoro::Task<> removed = store->remove(key);
                co_await std::move(removed);
            } catch (...) {
                bestEffort(FailureLevel::debug, QStringLiteral("SubtitleDecoderKnowledge"),
                           QStringLiteral("Removing a stale decoder record"));
            }
        }
        if (!state->persistent())
            co_return;
        const QStringList stored = store->getStringList(state->key()).value_or(QStringList{});
        for (const QString& entry : stored) {
            const QString codec = normalised(entry);
            if (!codec.isEmpty())
                state->undecodable.insert(codec);
        }
    }

    // Failures end here: the set in memory stays as changed, and the caller's mark completes
    // normally.
    static QCoro::Task<> persist(std::shared_ptr<State> state) {
        if (!state->persistent())
            co_return;
        try {
            PreferencesStore* store = co_await state->preferences;
            if (!store)
                co_return;
            // An empty set is stored as no key at all, which the load reads back as an empty list.
            if (state->undecodable.isEmpty()) {
                QCoro::Task<> removed = store->remove(state->key());
                co_await std::move(removed);
            } else {
                // The list is built after the wait for the store, so it includes marks made by
                // others in the meantime.
                QCoro::Task<> written = store->setStringList(state->key(), state->sorted());
                co_await std::move(written);
            }
        } catch (...) {
            bestEffort(FailureLevel::debug, QStringLiteral("SubtitleDecoderKnowledge"),
                       QStringLiteral("Saving the decoder record"));
        }
    }

    // The stored future makes concurrent callers share one run; a second run could bring back a
    // codec that was marked decodable since.
    static SharedFuture<void> load(const std::shared_ptr<State>& state) {
        if (!state->loaded)
            state->loaded = SharedFuture<void>::fromTask(runLoad(state));
        return *state->loaded;
    }

    // Takes its arguments by value because the coroutine still needs them after it has been
    // suspended.
    static QCoro::Task<> mark(std::shared_ptr<State> state, QString codec, bool undecodable) {
        const QString value = normalised(codec);
        if (value.isEmpty())
            co_return;
        const SharedFuture<void> loaded = load(state);
        // Without this wait a mark could save a list that lacks the codecs still to be read, or
        // the load could put back a codec just removed.
        co_await loaded;
        // True only if the mark changes something. With dvb_subtitle in the set, marking it
        // undecodable compares true with true and writes nothing; marking it decodable removes and
        // saves.
        const bool changed = state->undecodable.contains(value) != undecodable;
        if (!changed)
            co_return;
        if (undecodable)
            state->undecodable.insert(value);
        else
            state->undecodable.remove(value);
        co_await persist(state);
    }
};

QString toString(SubtitleDecodeCheck check) {
    switch (check) {
    case SubtitleDecodeCheck::decodes:
        return QStringLiteral("SubtitleDecodeCheck.decodes");
    case SubtitleDecodeCheck::missingDecoder:
        return QStringLiteral("SubtitleDecodeCheck.missingDecoder");
    case SubtitleDecodeCheck::inconclusive:
        break;
    }
    return QStringLiteral("SubtitleDecodeCheck.inconclusive");
}

QString toString(ImageSubtitleBlock) {
    return QStringLiteral("ImageSubtitleBlock.unavailable");
}

// Two builds with equal versions but different decoder counts get different keys, so neither
// inherits the other's findings. One blank version is enough to give up the whole key, count
// included.
QString SubtitleDecoderKnowledge::libKeyFor(const QString& mpvVersion, const QString& ffmpegVersion,
                                            int decoderCount) {
    const QString mpv = mpvVersion.trimmed();
    const QString ffmpeg = ffmpegVersion.trimmed();
    if (mpv.isEmpty() || ffmpeg.isEmpty())
        return QString::fromLatin1(kUnknownKey);
    const QString count = decoderCount < 0 ? QStringLiteral("?") : QString::number(decoderCount);
    return mpv + QLatin1Char('|') + ffmpeg + QStringLiteral("|d") + count;
}

// Does not start the load; that happens on the first load() or on the first mark of a codec that
// is not blank.
SubtitleDecoderKnowledge::SubtitleDecoderKnowledge(QString libKey,
                                                   SharedFuture<PreferencesStore*> preferences)
    : state_(std::make_shared<State>()) {
    state_->libKey = std::move(libKey);
    state_->preferences = std::move(preferences);
}

const QString& SubtitleDecoderKnowledge::libKey() const {
    return state_->libKey;
}
bool SubtitleDecoderKnowledge::isPersistent() const {
    return state_->persistent();
}
// Gives a text for the unknown build too, though nothing is read or written under it.
QString SubtitleDecoderKnowledge::preferenceKey() const {
    return state_->key();
}

SharedFuture<void> SubtitleDecoderKnowledge::load() {
    return State::load(state_);
}

// Answers at once from memory and does not start a load; no codec at all counts as not
// undecodable.
bool SubtitleDecoderKnowledge::isUndecodable(const std::optional<QString>& codec) const {
    return codec && state_->undecodable.contains(normalised(*codec));
}

QStringList SubtitleDecoderKnowledge::undecodable() const {
    return state_->sorted();
}

QCoro::Task<> SubtitleDecoderKnowledge::markUndecodable(QString codec) {
    return State::mark(state_, std::move(codec), true);
}

QCoro::Task<> SubtitleDecoderKnowledge::markDecodable(QString codec) {
    return State::mark(state_, std::move(codec), false);
}

SubtitleDecodeCheck classifyAfterSelect(const std::vector<MpvTrackEntry>& tracks,
                                        const QString& selectedId, const QString& engineSid) {
    // The type is compared as well because libmpv numbers video, audio and subtitle tracks
    // separately, so an id alone may fit several tracks.
    const auto track = std::find_if(tracks.begin(), tracks.end(), [&](const MpvTrackEntry& t) {
        return t.type == QLatin1String("sub") && QString::number(t.id) == selectedId;
    });
    if (track == tracks.end() || !track->codec || track->codec->isEmpty())
        return SubtitleDecodeCheck::inconclusive;
    if (track->selected)
        return SubtitleDecodeCheck::decodes;
    // The track was asked for, yet libmpv reports no subtitle track in use: it dropped the
    // selection. Any other value, such as the id of a track not yet shown as selected, proves
    // nothing and stays inconclusive.
    if (engineSid.trimmed() == QLatin1String("no"))
        return SubtitleDecodeCheck::missingDecoder;
    return SubtitleDecodeCheck::inconclusive;
}

bool voDrawsSubtitles(MpvVideoOutputPath path) {
    return path != MpvVideoOutputPath::videoPlaneEmbed && path != MpvVideoOutputPath::textureEmbed;
}

// Either cause is enough for the block: an undecodable codec, or an output on which libmpv draws
// no subtitles.
std::optional<ImageSubtitleBlock> imageSubtitleBlockOn(bool knownUndecodable,
                                                       MpvVideoOutputPath path) {
    if (!knownUndecodable && voDrawsSubtitles(path))
        return std::nullopt;
    return ImageSubtitleBlock::unavailable;
}

// The canvas flag is ignored on the two OSD paths. Paths not named here, the embed ones among
// them, answer false whatever the flags say.
bool mpvOwnsAllSubtitlesFor(MpvVideoOutputPath path, bool textReady, bool textureCanvasConfirmed) {
    switch (path) {
    case MpvVideoOutputPath::videoPlaneOsd:
    case MpvVideoOutputPath::textureOsd:
        return textReady;
    case MpvVideoOutputPath::textureGpu:
    case MpvVideoOutputPath::textureDefault:
        return textureCanvasConfirmed && textReady;
    default:
        return false;
    }
}

} // namespace kestro
