/*
 * Keeps the native updater's state in cached members and passes the user's requests on to it. The
 * invokable methods spawn coroutines that await SparkleUpdateChannel, write the members and emit
 * changed(), the one notifier behind all three properties. check() ends by running load() again,
 * so the first read and the reread share one path. Each coroutine tests a QPointer to the model
 * before it touches a member after a wait, since the model can be destroyed while the updater
 * answers.
 */
#include "presentation/pages/settings/update_settings_tile_model.h"

#include <QPointer>

#include "core/localization/texts.h"
#include "domain/update/sparkle_update_channel.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/widgets/focus_kit/view_timers.h"
#include "toolkit/async/delay.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"

namespace kestro {
namespace {

const QString kUpdateSettingsTag = QStringLiteral("UpdateSettings");
// The native updater writes its check date a moment after it answers.
constexpr std::chrono::milliseconds kReloadAfterCheck{2000};

} // namespace

UpdateSettingsTileModel::UpdateSettingsTileModel(QObject* parent) : QObject(parent) {}

QString UpdateSettingsTileModel::lastCheckedText() const {
    // No date means either that the first load has not finished or that the updater reported none.
    // The age is computed at each read, but bindings read it again only on changed(), so a
    // displayed age stands still in between.
    if (!lastCheck_)
        return trId("settings.update.neverChecked");
    return trId("settings.update.lastChecked",
                {updateCheckAgeText(*lastCheck_, Clock::instance().now())});
}

void UpdateSettingsTileModel::start() {
    // A repeated call does nothing; later rereads come from check().
    if (started_)
        return;
    started_ = true;
    spawn(load(), kUpdateSettingsTag);
}

QCoro::Task<> UpdateSettingsTileModel::load() {
    QPointer<UpdateSettingsTileModel> self(this);
    // The three answers wait in locals and are stored together after the last one, so a single
    // changed() publishes them as one set.
    QCoro::Task<bool> asking = SparkleUpdateChannel::canCheckForUpdates();
    const bool canCheck = co_await std::move(asking);
    QCoro::Task<bool> automaticAsking = SparkleUpdateChannel::getAutomaticChecksEnabled();
    const bool automatic = co_await std::move(automaticAsking);
    QCoro::Task<std::optional<QString>> dateAsking = SparkleUpdateChannel::getLastUpdateCheckDate();
    const std::optional<QString> lastCheck = co_await std::move(dateAsking);
    if (!self)
        co_return;
    canCheck_ = canCheck;
    automatic_ = automatic;
    lastCheck_ = lastCheck;
    emit changed();
}

void UpdateSettingsTileModel::checkForUpdates() {
    // The row stays a focus stop while the updater cannot check; it only does nothing.
    if (canCheck_)
        spawn(check(), kUpdateSettingsTag);
}

QCoro::Task<> UpdateSettingsTileModel::check() {
    QPointer<UpdateSettingsTileModel> self(this);
    QCoro::Task<bool> checking = SparkleUpdateChannel::checkForUpdates();
    // The bool is dropped: the state is read again whichever answer comes back.
    co_await std::move(checking);
    QCoro::Task<> waiting = delay(kReloadAfterCheck, ViewTimers::instance().starter);
    co_await std::move(waiting);
    if (!self)
        co_return;
    QCoro::Task<> loading = load();
    co_await std::move(loading);
}

// automatic_ keeps its old value until the updater has answered both calls.
void UpdateSettingsTileModel::setAutomatic(bool enabled) {
    spawn(storeAutomatic(enabled), kUpdateSettingsTag);
}

QCoro::Task<> UpdateSettingsTileModel::storeAutomatic(bool enabled) {
    QPointer<UpdateSettingsTileModel> self(this);
    QCoro::Task<bool> storing = SparkleUpdateChannel::setAutomaticChecksEnabled(enabled);
    co_await std::move(storing);
    // What the updater holds now, not what was asked: a refused change must not show as made.
    QCoro::Task<bool> reading = SparkleUpdateChannel::getAutomaticChecksEnabled();
    const bool automatic = co_await std::move(reading);
    if (!self)
        co_return;
    // changed() follows even when the value is the same as before, so bindings are evaluated again
    // after a refused change.
    automatic_ = automatic;
    emit changed();
}

} // namespace kestro
