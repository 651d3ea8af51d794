/*
 * Opens the tag selector as a modal route and backs its QML with a model that edits a private copy
 * of one media reference's tags. The model reads the stored tags once, toggles ids in memory, and
 * writes the whole list back on save, after which the route closes with true and the awaiting
 * show() returns it. The tag list itself stays in the tag manager, whose changes are forwarded as
 * tagsChanged, while selection, loading and route go out as changed. The work that waits on the
 * manager runs in coroutines, and the sheet can be destroyed during each wait.
 */
#include "presentation/widgets/tag/tag_selector_sheet_model.h"

#include <QVariantMap>

#include "core/localization/texts.h"
#include "domain/tag/tag_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/tag/tag_palette.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {
namespace {

const QString kTagSelectorSheetTag = QStringLiteral("TagSelectorSheet");

} // namespace

TagManager& tagManagerOf(const QObject* model) {
    return registryOf(model).read(tagManagerProvider);
}

std::vector<TagModel> tagsMatchingQuery(const std::vector<TagModel>& tags, const QString& query) {
    // Without this an empty query would still give every tag, since each name contains the empty
    // string; it just skips the lowering.
    if (query.isEmpty())
        return tags;
    std::vector<TagModel> matching;
    const QString lowered = query.toLower();
    for (const TagModel& tag : tags) {
        if (tag.name.toLower().contains(lowered))
            matching.push_back(tag);
    }
    return matching;
}

bool hasTagNamed(const std::vector<TagModel>& tags, const QString& query) {
    const QString lowered = query.toLower();
    for (const TagModel& tag : tags) {
        if (tag.name.toLower() == lowered)
            return true;
    }
    return false;
}

QCoro::Task<std::optional<bool>> TagSelectorSheet::show(AppRouter& router, QString mediaRefId,
                                                        QString title) {
    const QVariantMap properties{{QStringLiteral("mediaRefId"), mediaRefId},
                                 {QStringLiteral("displayTitle"), title}};
    ModalOptions options;
    options.name = QStringLiteral("tag-selector");
    AppRoute* route = router.openModal(
        RouteComponent::ofType(QStringLiteral("TagSelectorSheet"), properties), options);
    // The future is taken before the wait, so the route pointer is not touched once the sheet has
    // closed.
    const SharedFuture<QVariant> closed = route->completion();
    const QVariant result = co_await closed;
    // Only a boolean true counts as saved; a route that closes with no value, another type or
    // false gives none.
    if (result.typeId() == QMetaType::Bool && result.toBool())
        co_return true;
    co_return std::nullopt;
}

TagSelectorSheetModel::TagSelectorSheetModel(QObject* parent) : QObject(parent) {}

void TagSelectorSheetModel::setRoute(AppRoute* route) {
    route_ = route;
    emit changed();
}

void TagSelectorSheetModel::setMediaRefId(const QString& id) {
    mediaRefId_ = id;
    emit changed();
}

void TagSelectorSheetModel::setQuery(const QString& query) {
    if (query_ == query)
        return;
    // tagsChanged is the notifier of the query property too, and it makes QML read the filtered
    // tags, offersCreate and createLabel again; the selection does not depend on the query, so
    // changed is not sent.
    query_ = query;
    emit tagsChanged();
}

const std::vector<TagModel>& TagSelectorSheetModel::allTags() const {
    TagManager* manager = &tagManagerOf(this);
    // The list is not cached here: each getter reads the manager's present state, so a forwarded
    // tagsChanged is enough to refresh them.
    return manager->state().tags;
}

QVariantList TagSelectorSheetModel::tags() const {
    QVariantList shown;
    for (const TagModel& tag : tagsMatchingQuery(allTags(), query_)) {
        shown.append(QVariantMap{{QStringLiteral("id"), tag.id},
                                 {QStringLiteral("name"), tag.name},
                                 {QStringLiteral("colorHex"), tag.color}});
    }
    return shown;
}

bool TagSelectorSheetModel::hasAnyTag() const {
    return !allTags().empty();
}

bool TagSelectorSheetModel::offersCreate() const {
    // Only a full match withholds the offer: with a tag "Drama", the query "dram" lists it and
    // still offers to create, while "drama" lists it and does not.
    return !query_.isEmpty() && !hasTagNamed(allTags(), query_);
}

QString TagSelectorSheetModel::createLabel() const {
    return trId("tag.createNamed", {query_});
}

QString TagSelectorSheetModel::selectedCountText() const {
    return trIdPlural("tag.selectedCount", int(selected_.size()));
}

void TagSelectorSheetModel::start() {
    // A second call would connect the signal twice and read the tags again over the user's edits.
    // The reference id has to be set before the first call, because setting it later starts no new
    // read.
    if (started_)
        return;
    started_ = true;
    connect(&tagManagerOf(this), &NotifierBase::changed, this, &TagSelectorSheetModel::tagsChanged);
    spawn(loadCurrentTags(), kTagSelectorSheetTag);
}

QCoro::Task<> TagSelectorSheetModel::loadCurrentTags() {
    TagManager* manager = &tagManagerOf(this);
    // The guarded pointer lives in the coroutine's frame, so it can still be tested after the wait
    // when the model itself may be gone; no member may be touched before that test.
    QPointer<TagSelectorSheetModel> self(this);
    QCoro::Task<std::vector<TagModel>> reading = manager->getMediaTags(mediaRefId_);
    const std::vector<TagModel> current = co_await std::move(reading);
    if (!self)
        co_return;
    // The stored tags replace the selection rather than merge with it, and loading ends only once
    // they are in, so QML sees both in one signal.
    selected_.clear();
    for (const TagModel& tag : current)
        selected_.append(tag.id);
    loading_ = false;
    emit changed();
}

void TagSelectorSheetModel::toggleTag(const QString& tagId) {
    // removeOne answers false when the id is absent, so one call covers both directions. Toggling
    // a in [a, b] leaves [b]; toggling it again gives [b, a], because a returning tag goes to the
    // end.
    if (!selected_.removeOne(tagId))
        selected_.append(tagId);
    emit changed();
}

void TagSelectorSheetModel::selectCreatedTag(const QString& tagId) {
    selected_.append(tagId);
    emit changed();
}

void TagSelectorSheetModel::createFromQuery() {
    spawn(createAndSelectTag(query_), kTagSelectorSheetTag);
}

// The name is taken by value, so typing in the search field while the tag is being created does
// not change it.
QCoro::Task<> TagSelectorSheetModel::createAndSelectTag(QString name) {
    TagManager* manager = &tagManagerOf(this);
    QPointer<TagSelectorSheetModel> self(this);
    const QString color = quickCreateTagColor(Clock::instance().now());
    QCoro::Task<TagModel> creating = manager->createTag(name, color);
    const TagModel created = co_await std::move(creating);
    if (!self)
        co_return;
    selected_.append(created.id);
    // The query is cleared directly rather than through setQuery, and each signal has its own
    // listener: changed for the selection, tagsChanged for the list and the create offer,
    // queryCleared for the search field.
    query_.clear();
    emit changed();
    emit tagsChanged();
    emit queryCleared();
}

void TagSelectorSheetModel::showCreateTagDialog() {
    AppRouter* router = route_ ? route_->navigator() : nullptr;
    // The dialog gets this model as its "sheet" property and hands the new tag back through
    // selectCreatedTag.
    const QVariantMap properties{{QStringLiteral("sheet"), QVariant::fromValue<QObject*>(this)}};
    router->openModal(RouteComponent::ofType(QStringLiteral("CreateTagDialog"), properties));
}

void TagSelectorSheetModel::save() {
    spawn(saveTags(), kTagSelectorSheetTag);
}

QCoro::Task<> TagSelectorSheetModel::saveTags() {
    TagManager* manager = &tagManagerOf(this);
    QPointer<TagSelectorSheetModel> self(this);
    QCoro::Task<> writing = manager->setMediaTags(mediaRefId_, selected_);
    co_await std::move(writing);
    // The user may have dismissed the sheet during the write, so the model, the route and its
    // active state are checked in that order before the route is removed with the true that show()
    // waits for.
    if (self && self->route_ && self->route_->isActive())
        self->route_->navigator()->removeRoute(self->route_, true);
}

} // namespace kestro
