/*
 * Turns one history entry and one window size into the values a spotlight binds to. The getters
 * work them out from item_ and layout_ on each read, and a single changed signal covers them all,
 * sent when the entry, the size or the locale changes.
 */
#include "presentation/widgets/continue_watching/hero_spotlight_model.h"

#include <QPointer>
#include <algorithm>

#include "core/localization/locale_settings.h"
#include "core/localization/texts.h"
#include "presentation/playback/history_playback_helper.h"
#include "presentation/providers/app_providers.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

HeroSpotlightModel::HeroSpotlightModel(QObject* parent) : QObject(parent) {
    // The badge and the remaining time are localized, so bindings must read them again after a
    // language change.
    connect(&LocaleSettings::instance(), &LocaleSettings::localeChanged, this,
            &HeroSpotlightModel::changed);
}

void HeroSpotlightModel::setEntry(const QVariant& entry) {
    // A variant that can't be converted yields a default-constructed item.
    HistoryItem item = entry.value<HistoryItem>();
    if (item == item_)
        return;
    item_ = std::move(item);
    emit changed();
}

void HeroSpotlightModel::setWindowSize(QSizeF size) {
    if (size == window_)
        return;
    window_ = size;
    // Must be renewed before changed is sent, as bannerHeight combines layout_ with window_.
    layout_ = HeroLayout::of(size);
    emit changed();
}

QString HeroSpotlightModel::badge() const {
    return nextUp() ? trId("watchNext.nextUpBadge") : trId("watchNext.continueBadge");
}

bool HeroSpotlightModel::showsContextLine() const {
    // A next-up entry whose title lost its marker has no subtitle, so its line is hidden rather
    // than filled with the time left.
    return HeroRules::displayText(item_).subtitle.has_value() || !nextUp();
}

QString HeroSpotlightModel::contextLine() const {
    const std::optional<QString> subtitle = HeroRules::displayText(item_).subtitle;
    return subtitle ? *subtitle : remainingText();
}

qreal HeroSpotlightModel::progress() const {
    return std::clamp(item_.progress(), 0.0, 1.0);
}

QString HeroSpotlightModel::remainingText() const {
    return item_.formattedRemainingLocalized(LocaleSettings::instance().currentLocale());
}

void HeroSpotlightModel::resume() {
    spawn(HistoryPlaybackHelper::resumePlayback(QPointer<QObject>(this), registryOf(this), item_),
          QStringLiteral("HeroSpotlight"));
}

} // namespace kestro
