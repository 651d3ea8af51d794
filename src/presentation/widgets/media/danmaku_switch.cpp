/*
 * Turns bullet comments on or off, asking for confirmation first when switching on still needs the
 * language notice. The coroutine suspends while the modal is open and resumes with its result; a
 * refusal leaves the setting untouched. A file-wide flag, held by a scope guard, lets one notice
 * show at a time.
 */
#include "presentation/widgets/media/danmaku_switch.h"

#include <QVariant>
#include <QVariantMap>

#include "core/localization/texts.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/settings_providers.h"
#include "router/app_router.h"
#include "toolkit/state/provider_container.h"

namespace kestro {

namespace {

// True while the language notice is on screen; it guards against a second notice.
bool languageNoticeShowing = false;

// Clears the flag however the notice ends.
struct NoticeShowing {
    NoticeShowing() { languageNoticeShowing = true; }
    ~NoticeShowing() { languageNoticeShowing = false; }
    NoticeShowing(const NoticeShowing&) = delete;
    // Not copyable, because a destroyed copy would clear the flag while the notice is still open.
    NoticeShowing& operator=(const NoticeShowing&) = delete;
};

} // namespace

// Both `ref` and the notifier are held by reference across the suspension, so they must outlive
// the open notice.
QCoro::Task<bool> setDanmakuEnabled(ProviderContainer& ref, bool enabled) {
    DanmakuEnabledNotifier& danmaku = ref.read(danmakuEnabledProvider);
    if (enabled && danmaku.needsLanguageConfirmation()) {
        if (languageNoticeShowing)
            co_return danmaku.state();
        bool confirmed = false;
        {
            // The inner block ends the guard as soon as the notice closes, also when opening or
            // awaiting it throws.
            const NoticeShowing showing;
            const QVariantMap texts{
                {QStringLiteral("title"), trId("danmaku.langNotice.title")},
                {QStringLiteral("message"), trId("danmaku.langNotice.message")},
                {QStringLiteral("cancelLabel"), trId("common.cancel")},
                {QStringLiteral("confirmLabel"), trId("danmaku.langNotice.enable")},
            };
            AppRoute* notice = ref.read(routerProvider)
                                   .openModal(RouteComponent::ofType(
                                       QStringLiteral("ExitConfirmDialog"), texts));
            const SharedFuture<QVariant> closed = notice->completion();
            const QVariant result = co_await closed;
            // Only a boolean true confirms. A dismissal that yields an empty value, or a string
            // such as "true", counts as a refusal.
            confirmed = result.typeId() == QMetaType::Bool && result.toBool();
        }
        if (!confirmed)
            co_return danmaku.state();
        danmaku.markLanguageNoticeAcknowledged();
    }
    danmaku.set(enabled);
    co_return enabled;
}

} // namespace kestro
