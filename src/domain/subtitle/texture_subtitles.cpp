/*
 * Works out which mpv options the text subtitles need and sends them through the writeAll
 * callback. Preparation runs once: it probes two options, obtains the fonts, writes fonts and
 * fixed look, and only then reports ready. Separately, each setter stores its input and runs
 * apply, which rebuilds the wanted options from the whole state and sends those that differ from
 * lastWritten. The preparation's own font and style writes bypass that record, so apply does not
 * take them back. The long-running coroutines hold the shared State, not the object, and can
 * finish after the object is gone.
 */
#include "domain/subtitle/texture_subtitles.h"

#include <QStringList>

#include "core/logging/file_log_service.h"
#include "domain/subtitle/osd_route.h"
#include "toolkit/async/settles_within.h"
#include "toolkit/kestro_error.h"

namespace kestro {

namespace {

const QString kTextureSubtitlesTag = QString::fromLatin1(TextureSubtitles::kLogTag);
// mpv answers option-info/<option>/name only for an option it knows, so a non-empty answer proves
// that the option exists.
const QString kKeepoutProbe = QStringLiteral("option-info/sub-keepout/name");
const QString kFontsDirProbe = QStringLiteral("option-info/sub-fonts-dir/name");
// Recorded in lastWritten in place of a value whose write failed. It equals no real value, so the
// next apply sends the option again, and the key's presence still lets a "no" go out.
const QString kFailed = QStringLiteral("?");

// The part of the look that does not follow the user's style. Colours are #AARRGGBB: E6 is 230 of
// 255, so the border is black at about 90 percent opacity.
const TextureSubtitles::Writes& fixedStyleWrites() {
    static const TextureSubtitles::Writes writes{
        {QStringLiteral("sub-scale-with-window"), QStringLiteral("no")},
        {QStringLiteral("sub-bold"), QStringLiteral("yes")},
        {QStringLiteral("sub-color"), QStringLiteral("#FFFFFFFF")},
        {QStringLiteral("sub-border-color"), QStringLiteral("#E6000000")},
        {QStringLiteral("sub-border-size"), QStringLiteral("1.2")},
        {QStringLiteral("sub-blur"), QStringLiteral("0.4")},
        {QStringLiteral("sub-shadow-offset"), QStringLiteral("0")},
    };
    return writes;
}

// A failed read, a missing name and a blank value all count as "option unknown".
bool answered(const std::optional<QMap<QString, QString>>& read, const QString& name) {
    return read && !read->value(name).trimmed().isEmpty();
}

QString shown(const TextureSubtitles::Writes& writes) {
    QStringList parts;
    for (const auto& [option, value] : writes)
        parts << option + u'=' + value;
    return parts.join(u' ');
}

} // namespace

TextureSubtitles::TextureSubtitles(Callbacks callbacks, CancellableTimerStarter timers)
    : state_(std::make_shared<State>()) {
    state_->callbacks = std::move(callbacks);
    state_->timers = orQtTimers(std::move(timers));
}

// The future is kept whatever the outcome, so a preparation that ended without fonts is not tried
// again and ready() stays false.
SharedFuture<void> TextureSubtitles::prepare() {
    if (!state_->preparing)
        state_->preparing = SharedFuture<void>::fromTask(runPrepare(state_));
    return *state_->preparing;
}

// Ends normally on every failure: the catch blocks log, and ready stays false. Waiters on the
// shared future therefore need no error handling of their own for a failed preparation.
QCoro::Task<> TextureSubtitles::runPrepare(std::shared_ptr<State> state) {
    try {
        QCoro::Task<std::optional<QMap<QString, QString>>> probing =
            state->callbacks.readProperties({kKeepoutProbe, kFontsDirProbe});
        const std::optional<QMap<QString, QString>> probes = co_await std::move(probing);
        state->genericKeepout = answered(probes, kKeepoutProbe);
        state->fontsDirOption = answered(probes, kFontsDirProbe);
        fileLog().info(kTextureSubtitlesTag, QStringLiteral("generic sub-keepout: ") +
                                                 (state->genericKeepout ? QStringLiteral("true")
                                                                        : QStringLiteral("false")));
        // A setter may have run apply before the probe answered, when the keepout option still
        // counted as unknown. This sends the placement again with the real answer, and before the
        // fonts, so it does not depend on them.
        if (state->canvasActive) {
            QCoro::Task<> applying = apply(state);
            co_await std::move(applying);
        }

        std::optional<SubtitleFontSetup> setup;
        // A throw while fetching the fonts is logged here and then takes the same way out as an
        // empty setup.
        try {
            const SharedFuture<std::optional<SubtitleFontSetup>> preparing =
                state->callbacks.fontSetup();
            setup = co_await preparing;
        } catch (...) {
            fileLog().warning(kTextureSubtitlesTag,
                              QStringLiteral("font setup failed: ") +
                                  describeException(std::current_exception()));
        }
        if (!setup) {
            fileLog().warning(kTextureSubtitlesTag,
                              QStringLiteral("no subtitle font: text subtitles stay on the "
                                             "Tessel overlay"));
            co_return;
        }

        // Without the option the fonts reach libass through the engine's config-dir.
        Writes writes;
        // Needs both a directory to name and an engine that knows the option.
        const bool writesFontsDir = setup->fontsDirectory && state->fontsDirOption;
        if (writesFontsDir)
            writes.emplace_back(QStringLiteral("sub-fonts-dir"), *setup->fontsDirectory);
        for (const EngineOptionWrite& write : setup->fontWrites(setup->defaultFamily))
            writes.emplace_back(write.key, write.value);
        writes.insert(writes.end(), fixedStyleWrites().begin(), fixedStyleWrites().end());
        QCoro::Task<int> writing = state->callbacks.writeAll(writes);
        const int code = co_await std::move(writing);
        if (code != 0) {
            fileLog().warning(kTextureSubtitlesTag,
                              QStringLiteral("font / style writes failed (%1): text stays "
                                             "on the Tessel overlay")
                                  .arg(code));
            co_return;
        }
        if (writesFontsDir && state->callbacks.needsTrackReselect()) {
            QCoro::Task<> reselecting = reselectTrack(state);
            co_await std::move(reselecting);
        }
        // Set only after the writes succeeded and any reselection is over, and before onReady, so
        // that the callback finds fontSetup() and ready() filled in.
        state->setup = setup;
        state->ready = true;
        fileLog().info(kTextureSubtitlesTag, QStringLiteral("ready: ") + setup->toString());
        if (state->callbacks.onReady)
            state->callbacks.onReady();
    } catch (...) {
        fileLog().warning(kTextureSubtitlesTag, QStringLiteral("prepare failed: ") +
                                                    describeException(std::current_exception()));
    }
}

// Turns the current track off and on again, so that a track selected before the fonts directory
// was written is set up anew. With sid 2 the batch is sid=no, then sid=2; Writes is a vector
// because it must keep this order and the repeated key. Without a concrete id there is nothing to
// restore, so it stops.
QCoro::Task<> TextureSubtitles::reselectTrack(std::shared_ptr<State> state) {
    QCoro::Task<std::optional<QMap<QString, QString>>> reading =
        state->callbacks.readProperties({QStringLiteral("sid")});
    const std::optional<QMap<QString, QString>> read = co_await std::move(reading);
    const QString sid = read ? read->value(QStringLiteral("sid")).trimmed() : QString();
    if (sid.isEmpty() || sid == QLatin1String("no") || sid == QLatin1String("auto"))
        co_return;
    QCoro::Task<int> writing = state->callbacks.writeAll(
        {{QStringLiteral("sid"), QStringLiteral("no")}, {QStringLiteral("sid"), sid}});
    co_await std::move(writing);
}

// Returns at once when no preparation was started or it is already done. On the time limit it only
// stops waiting; the preparation goes on and can still become ready later.
QCoro::Task<> TextureSubtitles::awaitReady() {
    const std::shared_ptr<State> state = state_;
    if (!state->preparing || state->ready)
        co_return;
    const SharedFuture<void> preparing = *state->preparing;
    QCoro::Task<bool> waiting = settlesWithin(kReadyTimeout, state->timers, preparing);
    if (!co_await std::move(waiting)) {
        // The text repeats the value of kReadyTimeout; change the two together.
        fileLog().warning(kTextureSubtitlesTag,
                          QStringLiteral("not ready after 2000 ms; opening anyway"));
        co_return;
    }
    co_await preparing;
}

QCoro::Task<> TextureSubtitles::setCanvasActive(bool active) {
    if (active == state_->canvasActive)
        co_return;
    // Stored before apply, which reads it: false makes the candidates fall back to the default
    // style and placement.
    state_->canvasActive = active;
    QCoro::Task<> applying = apply(state_);
    co_await std::move(applying);
}

QCoro::Task<> TextureSubtitles::setStyle(SubtitleStyle style) {
    state_->style = style;
    QCoro::Task<> applying = apply(state_);
    co_await std::move(applying);
}

QCoro::Task<> TextureSubtitles::setLayout(std::optional<TextureSubtitleLayout> layout) {
    state_->layout = layout;
    QCoro::Task<> applying = apply(state_);
    co_await std::move(applying);
}

QCoro::Task<> TextureSubtitles::canvasResized() {
    // Forgetting the record makes apply see the option as unsent. A wanted "yes" is then written
    // again; a wanted "no" without a record is no candidate, so nothing goes out for it.
    if (!state_->lastWritten.remove(QStringLiteral("sub-use-margins")))
        co_return;
    QCoro::Task<> applying = apply(state_);
    co_await std::move(applying);
}

// Lists the full wanted set without sending or recording anything. An inactive canvas yields
// default style and placement, which is what apply uses to undo earlier writes.
TextureSubtitles::Writes TextureSubtitles::candidateWrites(const State& state) {
    const bool active = state.canvasActive;
    OsdPlacement placement;
    if (active && state.layout) {
        const TextureSubtitleLayout& l = *state.layout;
        const CanvasSubtitlePlacement placed = canvasSubtitlePlacement(
            {l.bitmap, state.genericKeepout, l.keepout, l.onCanvas, state.style, l.canvasBottomGap,
             l.canvasHeight, l.frameBottomGap, l.frameHeight});
        placement = {placed.keepoutPercent, placed.subPos};
    }
    const SubtitleStyle style = active ? state.style : SubtitleStyle{};

    Writes candidates;
    const bool marginScales =
        state.callbacks.marginScalesWithSubScale && state.callbacks.marginScalesWithSubScale();
    // sub-margin-y is filtered out of the size writes while the canvas is inactive.
    for (const EngineOptionWrite& write : mpvSubtitleSizeWrites(style, marginScales))
        if (active || write.key != QLatin1String("sub-margin-y"))
            candidates.emplace_back(write.key, write.value);
    const std::optional<QString> keepoutOption =
        state.genericKeepout ? std::optional(QStringLiteral("sub-keepout")) : std::nullopt;
    for (const auto& write : osdPlacementWrites(placement, keepoutOption))
        candidates.push_back(write);

    const bool onCanvas = active && state.layout && state.layout->onCanvas;
    const bool pgs = state.layout && state.layout->pgs;
    const auto yesNo = [](bool yes) { return yes ? QStringLiteral("yes") : QStringLiteral("no"); };
    const Writes margins{{QStringLiteral("sub-use-margins"), yesNo(onCanvas)},
                         {QStringLiteral("sub-ass-force-margins"), yesNo(onCanvas)},
                         {QStringLiteral("stretch-image-subs-to-screen"), yesNo(onCanvas && pgs)}};
    // A "no" is listed only once the option has a record. At first, with onCanvas false, none of
    // the three is listed; after a "yes" was sent, the later "no" is.
    for (const auto& write : margins)
        if (write.second == QLatin1String("yes") || state.lastWritten.contains(write.first))
            candidates.push_back(write);
    return candidates;
}

QCoro::Task<> TextureSubtitles::apply(std::shared_ptr<State> state) {
    Writes writes;
    for (const auto& write : candidateWrites(*state)) {
        const auto last = state->lastWritten.constFind(write.first);
        if (last != state->lastWritten.cend() && *last == write.second)
            continue;
        // An inactive canvas never brings in an option, it only takes earlier writes back.
        if (!state->canvasActive && last == state->lastWritten.cend())
            continue;
        writes.push_back(write);
    }
    if (writes.empty())
        co_return;
    // Recorded before writing, so an apply that starts meanwhile does not send these again.
    for (const auto& [option, value] : writes)
        state->lastWritten.insert(option, value);
    // Stays -1 if writeAll throws, so a throw is handled like an error code.
    int code = -1;
    try {
        QCoro::Task<int> writing = state->callbacks.writeAll(writes);
        code = co_await std::move(writing);
    } catch (...) {
        fileLog().warning(kTextureSubtitlesTag, QStringLiteral("writes threw: ") +
                                                    describeException(std::current_exception()));
    }
    if (code == 0)
        co_return;
    fileLog().warning(kTextureSubtitlesTag,
                      QStringLiteral("writes %1 failed: %2").arg(shown(writes)).arg(code));
    // One code covers the whole batch, so every option in it is marked. The comparison spares
    // newer records: if this call sent 90 and an overlapping apply has since recorded 85, the 85
    // stays.
    for (const auto& [option, value] : writes)
        if (state->lastWritten.value(option) == value)
            state->lastWritten.insert(option, kFailed);
}

} // namespace kestro
