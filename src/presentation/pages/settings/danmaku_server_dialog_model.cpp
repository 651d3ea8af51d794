/*
 * Backs one dialog that either adds a comment server or edits an existing one, the choice resting
 * on whether serverId is empty. The route and the id are set first; start() then copies the
 * server's published values into the initial fields. save() checks and trims the input and spawns
 * runSave(), which writes through the repository. The outcome is a closed route, an error text in
 * the dialog, or an exception passed on to the spawned task.
 */
#include "presentation/pages/settings/danmaku_server_dialog_model.h"

#include "core/localization/texts.h"
#include "domain/danmaku/danmaku_providers.h"
#include "domain/security/vault_write_key.h"
#include "presentation/pages/settings/danmaku_servers_page_model.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kDanmakuServerDialogTag = QStringLiteral("DanmakuServerDialog");

// An empty optional field goes to the repository as absent.
std::optional<QString> filledOrNone(const QString& text) {
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

DanmakuServerDialogModel::DanmakuServerDialogModel(QObject* parent) : QObject(parent) {}

ProviderContainer& DanmakuServerDialogModel::container() const {
    return registryOf(this);
}

void DanmakuServerDialogModel::setRoute(AppRoute* route) {
    route_ = route;
    emit changed();
}

void DanmakuServerDialogModel::setServerId(const QString& id) {
    serverId_ = id;
    emit changed();
}

void DanmakuServerDialogModel::start() {
    if (!editing())
        return;
    // Reads the last published list, not the database, so an id that is not in that list leaves
    // the initial fields empty.
    const std::optional<DanmakuServerEntry> entry = shownDanmakuServer(container(), serverId_);
    if (!entry)
        return;
    const DanmakuServerRow& server = entry->server;
    initialName_ = server.name;
    initialUrl_ = server.baseUrl;
    initialHeaderName_ = server.headerName.value_or(QString());
    initialHeaderValue_ = server.headerValue.value_or(QString());
    // Kept because an update hands the row's status back to the repository together with the
    // edited fields.
    status_ = entry->status;
    // Fixed here, so the hint asking for the value again does not change while the user types.
    hadCredentialProblem_ = isProblem(entry->status);
    emit changed();
}

QString DanmakuServerDialogModel::title() const {
    return editing() ? trId("common.edit") : trId("danmaku.servers.addServer");
}

QString DanmakuServerDialogModel::nameHint() const {
    return editing() ? QString() : QStringLiteral("My Server");
}

QString DanmakuServerDialogModel::urlHint() const {
    return editing() ? QString() : QStringLiteral("https://danmaku.example.com/api/v2");
}

QString DanmakuServerDialogModel::headerValueHint() const {
    return hadCredentialProblem_ ? trId("credentials.form.needsReentry")
                                 : QStringLiteral("your-secret-token");
}

void DanmakuServerDialogModel::save(const QString& name, const QString& url,
                                    const QString& headerName, const QString& headerValue) {
    // Blank means empty after trimming: a name of three spaces is refused. The saving_ test drops
    // a second press while a write is still running.
    if (saving_ || name.trimmed().isEmpty() || url.trimmed().isEmpty())
        return;
    spawn(runSave(name.trimmed(), url.trimmed(), headerName.trimmed(), headerValue.trimmed()),
          kDanmakuServerDialogTag);
}

QCoro::Task<> DanmakuServerDialogModel::runSave(QString name, QString url, QString headerName,
                                                QString headerValue) {
    // Fetched before the wait, since container() needs a living dialog; the guarded pointer then
    // tells whether the dialog outlasted the write.
    DanmakuServerRepository* repository = &container().read(danmakuServerRepositoryProvider);
    QPointer<DanmakuServerDialogModel> self(this);
    // Set before the first wait, so a save() arriving while this coroutine is suspended already
    // sees it.
    saving_ = true;
    emit changed();
    std::optional<QString> failure;
    try {
        if (editing()) {
            QCoro::Task<> updating = repository->update(
                serverId_, url, status_, filledOrNone(headerName), filledOrNone(headerValue), name);
            co_await std::move(updating);
        } else {
            QCoro::Task<QString> inserting =
                repository->insert(url, filledOrNone(headerName), filledOrNone(headerValue), name);
            co_await std::move(inserting);
        }
    } catch (const VaultUnavailableException& e) {
        // The vault could not keep the value: nothing was written, and the dialog says why.
        failure = credentialSaveErrorText(e);
    } catch (...) {
        // Other failures have no text in the dialog, but the flag still has to fall, or save()
        // would refuse every later attempt. The rethrow leaves the failure to the spawned task.
        if (self) {
            self->saving_ = false;
            emit self->changed();
        }
        throw;
    }
    // The write has finished by now; if the dialog has gone, no member may be touched and there is
    // nothing left to close.
    if (!self)
        co_return;
    saving_ = false;
    if (failure) {
        // Leaving without removing the route keeps the dialog open with its fields, ready for
        // another try.
        saveError_ = *failure;
        emit changed();
        co_return;
    }
    emit changed();
    // The route may have been destroyed or left during the write, so it is removed only if it
    // still exists and is active.
    if (route_ && route_->isActive())
        route_->navigator()->removeRoute(route_, true);
}

} // namespace kestro
