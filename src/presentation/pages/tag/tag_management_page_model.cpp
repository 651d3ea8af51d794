/*
 * Supplies the tag list to QML and runs the dialogs that create, edit and delete tags. The getters
 * read the tag manager's state directly, and start connects the manager's change signal so that
 * QML reads them again. A row's menu leads either to the edit dialog or to deleteTag, which asks
 * for confirmation first. The menu and the confirmation are waited for in coroutines, so the model
 * may be gone when an answer arrives and is checked through a QPointer each time.
 */
#include "presentation/pages/tag/tag_management_page_model.h"

#include <QColor>
#include <QVariantMap>

#include "core/localization/texts.h"
#include "domain/tag/tag_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/tag/tag_palette.h"
#include "presentation/widgets/tag/tag_selector_sheet_model.h"
#include "presentation/widgets/tv_menu/tv_menu.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kTagManagementPageTag = QStringLiteral("TagManagementPage");

AppRouter& managementRouter(const QObject* model) {
    return registryOf(model).read(routerProvider);
}

} // namespace

TagManagementPageModel::TagManagementPageModel(QObject* parent) : QObject(parent) {}

bool TagManagementPageModel::loading() const {
    TagManager* manager = &tagManagerOf(this);
    return manager->state().isLoading;
}

// The rows are built anew at each read, so a holder of an earlier list does not see later changes.
QVariantList TagManagementPageModel::tags() const {
    QVariantList rows;
    TagManager* manager = &tagManagerOf(this);
    for (const TagModel& tag : manager->state().tags) {
        rows.append(QVariantMap{{QStringLiteral("id"), tag.id},
                                {QStringLiteral("name"), tag.name},
                                {QStringLiteral("colorHex"), tag.color},
                                {QStringLiteral("usageText"), tagUsageText(tag.usageCount)}});
    }
    return rows;
}

void TagManagementPageModel::start() {
    TagManager* manager = &tagManagerOf(this);
    // A second connection would emit changed twice for each change of the manager.
    if (started_)
        return;
    started_ = true;
    connect(manager, &NotifierBase::changed, this, &TagManagementPageModel::changed);
    emit changed();
}

// The empty id is what makes the dialog a create dialog.
void TagManagementPageModel::openCreateDialog() {
    openEditDialog(QString(), QString(), QString());
}

// One dialog serves both uses: an empty tagId gives isEditing false, any other id gives true.
// Nothing is awaited here; an edited tag reaches the list through the manager's change signal.
void TagManagementPageModel::openEditDialog(const QString& tagId, const QString& name,
                                            const QString& color) {
    AppRouter* router = &managementRouter(this);
    const QVariantMap properties{{QStringLiteral("tagId"), tagId},
                                 {QStringLiteral("initialName"), name},
                                 {QStringLiteral("initialColor"), color},
                                 {QStringLiteral("isEditing"), !tagId.isEmpty()}};
    router->openModal(RouteComponent::ofType(QStringLiteral("TagEditDialog"), properties));
}

void TagManagementPageModel::openRowMenu(const QString& tagId) {
    spawn(showRowMenu(tagId), kTagManagementPageTag);
}

// The id is taken by value because the coroutine outlives the call that started it. The tag is
// copied too, so the dialogs get the name and colour the menu was opened with, even if the manager
// reloads meanwhile. An unknown id opens no menu.
QCoro::Task<> TagManagementPageModel::showRowMenu(QString tagId) {
    TagManager* manager = &tagManagerOf(this);
    AppRouter* router = &managementRouter(this);
    const std::optional<TagModel> tag = manager->state().getTagById(tagId);
    if (!tag)
        co_return;
    QPointer<TagManagementPageModel> self(this);
    TVMenuEntry edit;
    edit.value = QStringLiteral("edit");
    edit.label = qtTrId("common.edit");
    edit.icon = QStringLiteral("edit");
    TVMenuEntry remove;
    remove.value = QStringLiteral("delete");
    remove.label = qtTrId("common.delete");
    remove.icon = QStringLiteral("delete");
    remove.color = QColor(0xEF, 0x44, 0x44);
    QCoro::Task<std::optional<QVariant>> choosing = showTVMenu(*router, {edit, remove}, tag->name);
    const std::optional<QVariant> chosen = co_await std::move(choosing);
    if (!self || !chosen)
        co_return;
    // Only two entries are offered, so anything other than "edit" is the delete entry.
    if (chosen->toString() == u"edit") {
        openEditDialog(tag->id, tag->name, tag->color);
    } else {
        QCoro::Task<> deleting = deleteTag(tag->id, tag->name);
        co_await std::move(deleting);
    }
}

QCoro::Task<> TagManagementPageModel::deleteTag(QString tagId, QString name) {
    TagManager* manager = &tagManagerOf(this);
    AppRouter* router = &managementRouter(this);
    QPointer<TagManagementPageModel> self(this);
    const QVariantMap texts{{QStringLiteral("title"), qtTrId("tag.delete")},
                            {QStringLiteral("message"), trId("tag.deleteConfirm", {name})},
                            {QStringLiteral("cancelLabel"), qtTrId("common.cancel")},
                            {QStringLiteral("confirmLabel"), qtTrId("common.delete")}};
    AppRoute* route =
        router->openModal(RouteComponent::ofType(QStringLiteral("ExitConfirmDialog"), texts));
    const SharedFuture<QVariant> closed = route->completion();
    const QVariant answer = co_await closed;
    // The type is checked as well as the value, since QVariant would also convert a string such as
    // "yes" to true. Only a real boolean true deletes; an empty answer leaves the tag alone.
    if (!self || answer.typeId() != QMetaType::Bool || !answer.toBool())
        co_return;
    QCoro::Task<> deleting = manager->deleteTag(tagId);
    co_await std::move(deleting);
    // The tag is already deleted at this point; a model that went away only loses the message.
    if (!self)
        co_return;
    router->snackBars().show({.text = qtTrId("tag.tagDeleted"), .floating = true});
}

} // namespace kestro
