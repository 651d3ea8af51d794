/*
 * Translates between the settings sheet in QML and the objects that hold the state. classBegin
 * looks up those holders and forwards their change signals, so the getters compute their values
 * afresh from the holders and the model caches none of them. Setters write to a holder and leave
 * the sheet to be updated by the signal that comes back. Work that has to wait, such as the
 * switch, the new search and the unbinding, runs in spawned coroutines. The comment notifier may
 * be absent, in which case the binding and log parts fall back to empty values or do nothing.
 */
#include "presentation/widgets/danmaku/danmaku_settings_sheet_model.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <array>
#include <cmath>

#include "core/localization/texts.h"
#include "domain/danmaku/danmaku_notifier.h"
#include "domain/danmaku/danmaku_providers.h"
#include "presentation/providers/settings_providers.h"
#include "presentation/widgets/media/danmaku_switch.h"
#include "presentation/widgets/player_sheet/player_sheet_rules.h"
#include "router/app_router.h"
#include "router/router_qml.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

const QString kDanmakuSheetTag = QStringLiteral("DanmakuSettingsSheet");
constexpr std::array<double, 4> kDisplayAreas{0.25, 0.5, 0.75, 1.0};

// A slider's range: opacity, font scale, speed.
struct DanmakuSliderRange {
    double minimum;
    double maximum;
};

// An empty result means an unknown slider name; sliderKey and drag both rely on that to reject it.
std::optional<DanmakuSliderRange> danmakuSliderRange(const QString& slider) {
    if (slider == QLatin1String("opacity"))
        return DanmakuSliderRange{0.1, 1.0};
    if (slider == QLatin1String("fontScale"))
        return DanmakuSliderRange{0.5, 2.0};
    if (slider == QLatin1String("speed"))
        return DanmakuSliderRange{0.5, 2.0};
    return std::nullopt;
}

// Rounds instead of truncating, because a product can land just below the whole number: 0.29 * 100
// is slightly under 29 in a double and still gives "29%".
QString percentText(double value) { return QString::number(std::lround(value * 100)) + u'%'; }

} // namespace

DanmakuSettingsSheetModel::DanmakuSettingsSheetModel(QObject* parent) : QObject(parent) {}

// QML calls this after construction and before it sets properties, so the holders are in place
// when the first bindings are evaluated.
void DanmakuSettingsSheetModel::classBegin() {
    registry_ = &registryOf(this);
    switch_ = &registry_->read(danmakuEnabledProvider);
    display_ = &registry_->read(danmakuDisplayConfigProvider);
    // Taken only if it exists already; otherwise comments_ stays null, and each use has to check
    // for that.
    if (registry_->exists(danmakuProvider))
        comments_ = &registry_->read(danmakuProvider);
    // Signal to signal: one change in a holder notifies every property here, since they share the
    // same notify signal. The null check covers an absent comments_.
    for (NotifierBase* holder : std::initializer_list<NotifierBase*>{switch_, display_, comments_})
        if (holder)
            connect(holder, &NotifierBase::changed, this, &DanmakuSettingsSheetModel::changed);
}

// Gives default options until classBegin has run, so the getters built on it need no null check of
// their own.
DanmakuDisplayConfig DanmakuSettingsSheetModel::config() const {
    return display_ ? display_->state() : DanmakuDisplayConfig{};
}

bool DanmakuSettingsSheetModel::enabled() const { return switch_ && switch_->state(); }

bool DanmakuSettingsSheetModel::showScrolling() const { return config().showScrolling; }

bool DanmakuSettingsSheetModel::showTop() const { return config().showTop; }

bool DanmakuSettingsSheetModel::showBottom() const { return config().showBottom; }

bool DanmakuSettingsSheetModel::avoidSubtitles() const { return config().avoidSubtitles; }

int DanmakuSettingsSheetModel::areaIndex() const {
    const double area = config().displayArea;
    // Exact comparison works because the four fractions have exact binary forms and setArea stores
    // them from this same array. A stored 0.5 gives 1, while 0.6 gives -1.
    for (int index = 0; index < int(kDisplayAreas.size()); ++index)
        if (kDisplayAreas[index] == area)
            return index;
    return -1;
}

double DanmakuSettingsSheetModel::opacity() const { return config().opacity; }

double DanmakuSettingsSheetModel::fontScale() const { return config().fontScale; }

double DanmakuSettingsSheetModel::speed() const { return config().speed; }

QString DanmakuSettingsSheetModel::opacityText() const { return percentText(opacity()); }

QString DanmakuSettingsSheetModel::fontScaleText() const { return percentText(fontScale()); }

QString DanmakuSettingsSheetModel::speedText() const {
    return QString::number(speed(), 'f', 1) + u'x';
}

// True guarantees both a notifier and a match result, which is why matchText, episodeIdText and
// copyEpisodeId dereference without further checks.
bool DanmakuSettingsSheetModel::matched() const {
    return comments_ && comments_->state().matchResult.has_value();
}

QString DanmakuSettingsSheetModel::matchText() const {
    if (!matched())
        return trId("danmaku.binding.notMatched");
    const DanmakuMatchResult& match = *comments_->state().matchResult;
    return match.animeTitle + QStringLiteral(" - ") + match.episodeTitle;
}

QString DanmakuSettingsSheetModel::episodeIdText() const {
    return matched() ? QString::number(comments_->state().matchResult->episodeId) : QString();
}

QVariantList DanmakuSettingsSheetModel::logLines() const {
    QVariantList lines;
    if (!comments_)
        return lines;
    for (const DanmakuLogEntry& entry : comments_->state().logs)
        lines << QVariantMap{
            {QStringLiteral("text"),
             entry.time.toDateTime().toLocalTime().toString(QStringLiteral("HH:mm:ss")) +
                 QStringLiteral("  ") + entry.message},
            {QStringLiteral("error"), entry.isError}};
    return lines;
}

void DanmakuSettingsSheetModel::setEnabled(bool on) {
    if (registry_)
        spawn([](ProviderContainer& registry, bool value) -> QCoro::Task<> {
            QCoro::Task<bool> switching = setDanmakuEnabled(registry, value);
            co_await std::move(switching);
        }(*registry_, on), kDanmakuSheetTag);
}

// Flips the flag as the holder has it now; an unknown kind changes nothing.
void DanmakuSettingsSheetModel::toggleKind(const QString& kind) {
    if (!display_)
        return;
    if (kind == QLatin1String("scrolling"))
        display_->setShowScrolling(!showScrolling());
    else if (kind == QLatin1String("top"))
        display_->setShowTop(!showTop());
    else if (kind == QLatin1String("bottom"))
        display_->setShowBottom(!showBottom());
}

void DanmakuSettingsSheetModel::setArea(int index) {
    if (display_ && index >= 0 && index < int(kDisplayAreas.size()))
        display_->setDisplayArea(kDisplayAreas[index]);
}

void DanmakuSettingsSheetModel::setAvoidSubtitles(bool avoid) {
    if (display_)
        display_->setAvoidSubtitles(avoid);
}

bool DanmakuSettingsSheetModel::sliderKey(const QString& slider, int direction) {
    const std::optional<DanmakuSliderRange> range = danmakuSliderRange(slider);
    if (!range)
        return true;
    // The last branch can only be "fontScale", as other names were turned away above.
    const double current = slider == QLatin1String("opacity")  ? opacity()
                           : slider == QLatin1String("speed") ? speed()
                                                              : fontScale();
    // Opacity moves by (1.0 - 0.1) / 20 = 0.045 a key press, font scale and speed by 1.5 / 20 =
    // 0.075.
    const double step = (range->maximum - range->minimum) / 20;
    if (const std::optional<double> next =
            styleSliderKeyStep(current, range->minimum, range->maximum, step, direction))
        drag(slider, *next);
    return true;
}

// The range lookup serves here only to check the name; the value is passed on as given. The final
// else therefore means "speed", and a new slider needs a branch here as well as a range.
void DanmakuSettingsSheetModel::drag(const QString& slider, double value) {
    if (!display_ || !danmakuSliderRange(slider))
        return;
    if (slider == QLatin1String("opacity"))
        display_->setOpacity(value);
    else if (slider == QLatin1String("fontScale"))
        display_->setFontScale(value);
    else
        display_->setSpeed(value);
}

void DanmakuSettingsSheetModel::copyEpisodeId() {
    if (!matched())
        return;
    QGuiApplication::clipboard()->setText(episodeIdText());
    floating(trId("common.success"), 1000);
}

// Reuses the text of logLines, so the copy matches what the sheet shows; the error flags are left
// out.
void DanmakuSettingsSheetModel::copyLog() {
    QStringList lines;
    for (const QVariant& line : logLines())
        lines << line.toMap().value(QStringLiteral("text")).toString();
    QGuiApplication::clipboard()->setText(lines.join(u'\n'));
    floating(trId("common.success"), 1000);
}

void DanmakuSettingsSheetModel::research() {
    if (mediaRefId_.isEmpty() || !comments_)
        return;
    // Floats before the search starts, and its outcome is not awaited here; whatever it changes
    // arrives through the notifier's signal.
    floating(trId("danmaku.binding.reSearching"), 1000);
    spawn(comments_->researchAuto(mediaRefId_, metadata_, title_), kDanmakuSheetTag);
}

// Without a notifier the plain title is the keyword.
QString DanmakuSettingsSheetModel::searchKeyword() const {
    return comments_ ? comments_->defaultSearchKeyword(metadata_, title_) : title_;
}

void DanmakuSettingsSheetModel::unbind() {
    if (mediaRefId_.isEmpty() || !comments_)
        return;
    // The question needs a router, so without one nothing is unbound.
    AppRouter* router = routerOfEngine(qmlEngine(this));
    if (!router)
        return;
    QPointer<DanmakuSettingsSheetModel> alive(this);
    // The media-ref id is passed by value at the time of the request, so the answer applies to
    // that item even if the sheet's property changes while the question is open.
    spawn([](QPointer<DanmakuSettingsSheetModel> self, AppRouter* router,
             DanmakuNotifier* comments, QString refId) -> QCoro::Task<> {
        const QVariantMap texts{
            {QStringLiteral("title"), trId("danmaku.binding.unbindTitle")},
            {QStringLiteral("message"), trId("danmaku.binding.unbindMessage")},
            {QStringLiteral("cancelLabel"), trId("common.cancel")},
            {QStringLiteral("confirmLabel"), trId("danmaku.binding.unbind")},
        };
        AppRoute* question =
            router->openModal(RouteComponent::ofType(QStringLiteral("ExitConfirmDialog"), texts));
        const SharedFuture<QVariant> closed = question->completion();
        const QVariant answer = co_await closed;
        // Dismissed counts as Cancel; a sheet that went meanwhile does nothing more.
        if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool())
            co_return;
        QCoro::Task<> unbinding = comments->unbind(refId);
        co_await std::move(unbinding);
        // The sheet may also have gone during the unbinding; the unbinding is awaited all the same
        // and only the message is dropped.
        if (self)
            self->floating(trId("danmaku.binding.unbound"), 2000);
    }(alive, router, comments_, mediaRefId_), kDanmakuSheetTag);
}

// Shows nothing when the engine has no router.
void DanmakuSettingsSheetModel::floating(const QString& text, int durationMs) {
    if (AppRouter* router = routerOfEngine(qmlEngine(this)))
        router->snackBars().show({.text = text, .durationMs = durationMs, .floating = true});
}

} // namespace kestro
