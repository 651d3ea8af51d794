/*
 * Turns slider keys, drags and delay chips into asynchronous writes on the subtitle style's
 * holder, and shows what the holder publishes. asked_ keeps the value last requested under each
 * slider's name; keys and chips step from it, so quick presses add up instead of starting again
 * from a value not yet replaced. When the holder reports a change, the requests that have arrived
 * are dropped before changed goes out. Until classBegin() has run, the getters fall back to
 * defaults and nothing is stored.
 */
#include "presentation/pages/player/widgets/subtitle_style_sheet_model.h"

#include <cmath>

#include "core/device/cinema_haptics.h"
#include "domain/subtitle/subtitle_providers.h"
#include "domain/subtitle/subtitle_style.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/player_sheet/player_sheet_rules.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

struct SliderRange {
    double minimum;
    double maximum;
    double step;
};

constexpr SliderRange kFontRange{0.5, 2.0, 0.05};
constexpr SliderRange kPositionRange{0, 0.3, 0.01};
constexpr SliderRange kDelayRange{-10000, 10000, 100};

const QString kSubtitleStyleSheetModelTag = QStringLiteral("SubtitleStyleSheet");

QString percentText(double fraction) {
    // Rounded, not truncated: 0.29 * 100 comes out just below 29 in binary floating point and
    // would otherwise show as 28%.
    return QString::number(std::lround(fraction * 100)) + u'%';
}

} // namespace

SubtitleStyleSheetModel::SubtitleStyleSheetModel(QObject* parent) : QObject(parent) {}

void SubtitleStyleSheetModel::classBegin() {
    style_ = &registryOf(this).read(subtitleStyleProvider);
    connect(style_, &NotifierBase::changed, this, [this] {
        dropArrived();
        emit changed();
    });
}

double SubtitleStyleSheetModel::fontScale() const {
    return style_ ? style_->state().fontScale : SubtitleStyle{}.fontScale;
}

double SubtitleStyleSheetModel::verticalPosition() const {
    return style_ ? style_->state().verticalPositionPercent : SubtitleStyle{}.verticalPositionPercent;
}

int SubtitleStyleSheetModel::delayMs() const { return style_ ? style_->state().delayMs : 0; }

QString SubtitleStyleSheetModel::fontScaleText() const { return percentText(fontScale()); }

QString SubtitleStyleSheetModel::verticalPositionText() const {
    return percentText(verticalPosition());
}

// Dividing by 1000.0 keeps the fraction of a second: 1500 ms goes in as 1.5.
QString SubtitleStyleSheetModel::delayText() const { return signedSecondsText(delayMs() / 1000.0); }

double SubtitleStyleSheetModel::lift(double screenHeight, double textScale, double areaBottom,
                                     double areaHeight) const {
    return subtitleStyleSheetLift(style_ ? style_->state() : SubtitleStyle{}, textScale,
                                  screenHeight, {.bottom = areaBottom, .height = areaHeight});
}

bool SubtitleStyleSheetModel::sliderKey(const QString& slider, int direction) {
    const bool font = slider == u"font";
    const bool position = slider == u"position";
    // A name other than "font" or "position" is handled as the delay, as in storedValue() and
    // store().
    const SliderRange range = font ? kFontRange : position ? kPositionRange : kDelayRange;
    // With a scale of 1.0 stored and 1.05 still being written, the step starts from 1.05. An empty
    // result stores nothing.
    if (const std::optional<double> next = styleSliderKeyStep(baseValue(slider), range.minimum,
                                                              range.maximum, range.step, direction))
        store(slider, *next);
    return true;
}

void SubtitleStyleSheetModel::drag(const QString& slider, double value) { store(slider, value); }

void SubtitleStyleSheetModel::delayChip(int deltaMs) {
    CinemaHaptics::selection();
    store(QStringLiteral("delay"),
          subtitleDelayChipMs(int(std::lround(baseValue(QStringLiteral("delay")))), deltaMs));
}

void SubtitleStyleSheetModel::resetDelay() {
    CinemaHaptics::selection();
    store(QStringLiteral("delay"), 0);
}

void SubtitleStyleSheetModel::restoreDefaults() {
    CinemaHaptics::selection();
    // Requests made before the reset are forgotten, so the next key or chip starts from the
    // holder's style and not from a value the reset replaces.
    asked_.clear();
    if (style_)
        spawn(style_->resetToDefaults(), kSubtitleStyleSheetModelTag);
}

double SubtitleStyleSheetModel::storedValue(const QString& slider) const {
    if (slider == u"font")
        return fontScale();
    return slider == u"position" ? verticalPosition() : double(delayMs());
}

double SubtitleStyleSheetModel::baseValue(const QString& slider) const {
    return asked_.value(slider, storedValue(slider));
}

// A request leaves only when the published value equals it exactly. If 100 ms and then 200 ms were
// asked for, the publishing of 100 keeps the entry of 200, and the next step still starts from
// there.
void SubtitleStyleSheetModel::dropArrived() {
    for (auto it = asked_.begin(); it != asked_.end();) {
        if (storedValue(it.key()) == it.value())
            it = asked_.erase(it);
        else
            ++it;
    }
}

// Each branch records the request before it starts the write, so that a change published by that
// write finds the entry to drop.
void SubtitleStyleSheetModel::store(const QString& slider, double value) {
    if (!style_)
        return;
    if (slider == u"font") {
        asked_.insert(slider, value);
        spawn(style_->setFontScale(value), kSubtitleStyleSheetModelTag);
    } else if (slider == u"position") {
        asked_.insert(slider, value);
        spawn(style_->setVerticalPositionPercent(value), kSubtitleStyleSheetModelTag);
    } else {
        // The holder's delay is a whole number of milliseconds, so the rounded value is what goes
        // into asked_ too: 249.6 is recorded and written as 250. Recording 249.6 would never match
        // in dropArrived().
        const int delay = int(std::lround(value));
        asked_.insert(slider, delay);
        spawn(style_->setDelayMs(delay), kSubtitleStyleSheetModelTag);
    }
}

} // namespace kestro
