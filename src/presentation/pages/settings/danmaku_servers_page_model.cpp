/*
 * Turns the published list of comment servers into rows for the settings page and carries out the
 * actions on them. Data flows one way: the provider's state changes, refresh() rebuilds the rows,
 * and changed() makes the phase be read again. Actions write to the database or the repository and
 * leave the rows alone, so their effect comes back through the same provider. start() has to run
 * once to set up this loop. Menus and questions are coroutines that resume after the user answers.
 */
#include "presentation/pages/settings/danmaku_servers_page_model.h"

#include <QColor>
#include <QPointer>
#include <QVariantMap>

#include "core/localization/locale_notifier.h"
#include "core/localization/texts.h"
#include "data/database/app_database.h"
#include "data/database/daos/danmaku_dao.h"
#include "data/database/database_providers.h"
#include "domain/danmaku/danmaku_providers.h"
#include "presentation/pages/settings/settings_rules.h"
#include "presentation/providers/app_providers.h"
#include "presentation/theme/theme_notifier.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "router/app_router.h"
#include "router/confirm_route.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kDanmakuServersPageTag = QStringLiteral("DanmakuServersPage");

// Gives null while no list is available. The pointer leads into the provider's state, so it is for
// immediate use and should not be held across a wait.
const std::vector<DanmakuServerEntry>* publishedServers(ProviderContainer& c) {
    return c.read(danmakuServersProvider).state().valueOrNull();
}

void openServerDialog(ProviderContainer& c, const QString& id) {
    c.read(routerProvider)
        .openModal(RouteComponent::ofType(QStringLiteral("DanmakuServerDialog"),
                                          {{QStringLiteral("serverId"), id}}));
}

} // namespace

// Returns a copy, which callers can keep while a menu is open even if the list is published again.
// No list yet and an unknown id give the same empty result.
std::optional<DanmakuServerEntry> shownDanmakuServer(ProviderContainer& container,
                                                     const QString& id) {
    if (const std::vector<DanmakuServerEntry>* servers = publishedServers(container)) {
        for (const DanmakuServerEntry& entry : *servers) {
            if (entry.server.id == id)
                return entry;
        }
    }
    return std::nullopt;
}

// These role names have to match the keys that refresh() puts in each row; a new column needs both
// places changed.
DanmakuServersPageModel::DanmakuServersPageModel(QObject* parent)
    : QObject(parent), rows_({QByteArrayLiteral("key"), QByteArrayLiteral("serverTitle"),
                              QByteArrayLiteral("serverSubtitle"), QByteArrayLiteral("builtin"),
                              QByteArrayLiteral("serverEnabled")}) {}

ProviderContainer& DanmakuServersPageModel::container() const {
    return registryOf(this);
}

void DanmakuServersPageModel::start() {
    // Repeated calls would stack up connections, and each publish would rebuild the rows several
    // times.
    if (started_)
        return;
    started_ = true;
    ProviderContainer& c = container();
    connect(&c.read(danmakuServersProvider), &NotifierBase::changed, this,
            &DanmakuServersPageModel::refresh);
    // The tables switch before the locale holder publishes, so the texts are made anew then.
    connect(&c.read(localeNotifierProvider), &NotifierBase::changed, this,
            &DanmakuServersPageModel::refresh);
    // The signals report later changes only, so a list that is already published has to be loaded
    // here.
    refresh();
}

QString DanmakuServersPageModel::phase() const {
    const AsyncValue<std::vector<DanmakuServerEntry>>& state =
        container().read(danmakuServersProvider).state();
    // The error is tested first and so wins over a value: a state holding both reports "failed".
    if (state.hasError())
        return QStringLiteral("failed");
    if (!state.hasValue())
        return QStringLiteral("loading");
    // The pointer can be dereferenced because the test above has ruled out a state without a
    // value. A published list with no servers is "empty", which differs from "loading".
    return state.valueOrNull()->empty() ? QStringLiteral("empty") : QStringLiteral("list");
}

void DanmakuServersPageModel::refresh() {
    std::vector<QVariantMap> rows;
    // Without a list the rows become empty, and phase() tells the page which case it is.
    if (const std::vector<DanmakuServerEntry>* servers = publishedServers(container())) {
        for (const DanmakuServerEntry& entry : *servers) {
            rows.push_back({{QStringLiteral("key"), entry.server.id},
                            {QStringLiteral("serverTitle"), danmakuServerTitle(entry)},
                            {QStringLiteral("serverSubtitle"), danmakuServerSubtitle(entry)},
                            {QStringLiteral("builtin"), entry.server.isBuiltin},
                            {QStringLiteral("serverEnabled"), entry.server.isEnabled}});
        }
    }
    // The rows are replaced before the signal, so a page that reacts to the phase finds them
    // already up to date.
    rows_.setRows(std::move(rows));
    emit changed();
}

void DanmakuServersPageModel::addServer() {
    // The empty id is what makes the dialog add a server instead of editing one.
    openServerDialog(container(), QString());
}

void DanmakuServersPageModel::choose(const QString& id) {
    // The id comes from a row that may have left the list since; in that case the choice does
    // nothing.
    const std::optional<DanmakuServerEntry> entry = shownDanmakuServer(container(), id);
    if (!entry)
        return;
    if (entry->server.isBuiltin)
        setEnabled(id, !entry->server.isEnabled);
    else
        openServerDialog(container(), id);
}

void DanmakuServersPageModel::setEnabled(const QString& id, bool enabled) {
    // Not awaited: the new state shows when the stream publishes the changed table.
    AppDatabase& db = container().read(databaseProvider);
    // The lambda captures nothing and takes its values as parameters, because parameters are kept
    // in the coroutine's own frame while captures would die with the temporary lambda at the end
    // of this statement. The id is copied in; the database is a reference and has to outlive the
    // task.
    spawn(
        [](AppDatabase& library, QString server, bool on) -> QCoro::Task<> {
            QCoro::Task<qint64> switching =
                library.danmakuDao().toggleServer(std::move(server), on);
            co_await std::move(switching);
        }(db, id, enabled),
        kDanmakuServersPageTag);
}

void DanmakuServersPageModel::showActions(const QString& id) {
    spawn(runActions(id), kDanmakuServersPageTag);
}

QCoro::Task<> DanmakuServersPageModel::runActions(QString id) {
    ProviderContainer* c = &container();
    // Looked up again at the start, since the id may no longer be listed; built-in servers end
    // here as well, so no menu opens for them.
    const std::optional<DanmakuServerEntry> entry = shownDanmakuServer(*c, id);
    if (!entry || entry->server.isBuiltin)
        co_return;
    // The state at opening decides both the label and the action. A server that is on offers
    // "disable", and choosing it sets off, even if the list changed while the menu was open.
    const bool enabled = entry->server.isEnabled;
    TVMenuEntry toggle;
    toggle.value = QStringLiteral("toggle");
    toggle.label = trId(enabled ? "danmaku.servers.disable" : "danmaku.servers.enable");
    toggle.icon = enabled ? QStringLiteral("toggle_off") : QStringLiteral("toggle_on");
    TVMenuEntry remove;
    remove.value = QStringLiteral("delete");
    remove.label = trId("common.delete");
    remove.icon = QStringLiteral("delete");
    remove.color = QColor::fromRgba(c->read(themeProvider).state().themeData.error);
    // The menu can outlive the page, and both branches after the wait use members, so the model is
    // checked first.
    QPointer<DanmakuServersPageModel> self(this);
    QCoro::Task<std::optional<QVariant>> menu =
        showTVMenu(c->read(routerProvider), {toggle, remove}, entry->server.name);
    const std::optional<QVariant> chosen = co_await std::move(menu);
    // An empty result means that no entry was chosen, which changes nothing.
    if (!self || !chosen)
        co_return;
    if (chosen->toString() == u"delete") {
        // Deleting from the menu still passes through the question in runDelete(); the menu choice
        // alone removes nothing.
        QCoro::Task<> deleting = runDelete(id);
        co_await std::move(deleting);
    } else {
        setEnabled(id, !enabled);
    }
}

void DanmakuServersPageModel::confirmDelete(const QString& id) {
    spawn(runDelete(id), kDanmakuServersPageTag);
}

// Takes the id by value because the coroutine outlives the caller's string. After the answer it
// uses just this copy and the repository pointer, never the model, so a confirmed deletion goes
// ahead even if the page has closed.
QCoro::Task<> DanmakuServersPageModel::runDelete(QString id) {
    ProviderContainer* c = &container();
    DanmakuServerRepository* repository = &c->read(danmakuServerRepositoryProvider);
    // The shared confirm dialog gets its texts, button prefix and width through this map.
    const QVariantMap question{
        {QStringLiteral("title"), trId("common.delete")},
        {QStringLiteral("message"), trId("danmaku.servers.deleteConfirm")},
        {QStringLiteral("confirmLabel"), trId("common.delete")},
        {QStringLiteral("buttonPrefix"), QStringLiteral("danmakuServerDelete")},
        {QStringLiteral("maxWidth"), 400}};
    QCoro::Task<bool> asking =
        confirmInModal(c->read(routerProvider),
                       RouteComponent::ofType(QStringLiteral("SettingsConfirmDialog"), question));
    // A declined question ends here, before the repository is asked for anything.
    if (!co_await std::move(asking))
        co_return;
    // Not awaited by the page: the row goes when the stream publishes the table again.
    spawn(repository->deleteServer(id), kDanmakuServersPageTag);
}

} // namespace kestro
