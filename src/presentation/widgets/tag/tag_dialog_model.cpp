/*
 * Holds the input of a tag dialog and carries out its submission. submit picks save or createTag
 * by the mode; both trim the name, raise the busy flag, wait for the tag manager and then close
 * the route. The dialog can vanish during that wait, so they check a QPointer and isShown before
 * touching it again. The setters share one signal, so any change refreshes all bindings that
 * listen to it.
 */
#include "presentation/widgets/tag/tag_dialog_model.h"

#include <exception>

#include "core/localization/texts.h"
#include "domain/tag/tag_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/tag/tag_palette.h"
#include "presentation/widgets/tag/tag_selector_sheet_model.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"

namespace kestro {
namespace {

const QString kTagDialogModelTag = QStringLiteral("TagDialog");

} // namespace

TagDialogModel::TagDialogModel(QObject* parent)
    : QObject(parent), selectedColor_(kDefaultTagColor) {}

void TagDialogModel::setRoute(AppRoute* route) {
    route_ = route;
    emit changed();
}

void TagDialogModel::setMode(const QString& mode) {
    mode_ = mode;
    emit changed();
}

void TagDialogModel::setTagId(const QString& id) {
    tagId_ = id;
    emit changed();
}

QObject* TagDialogModel::sheet() const {
    return sheet_.data();
}

void TagDialogModel::setSheet(QObject* sheet) {
    // An object of another type becomes null, and createTag then has no sheet to tell.
    sheet_ = qobject_cast<TagSelectorSheetModel*>(sheet);
    emit changed();
}

void TagDialogModel::setName(const QString& name) {
    if (name_ == name)
        return;
    name_ = name;
    emit changed();
}

void TagDialogModel::setSelectedColor(const QString& color) {
    selectedColor_ = color.isEmpty() ? kDefaultTagColor : color;
    emit changed();
}

bool TagDialogModel::canSubmit() const {
    if (busy_)
        return false;
    return mode_ == u"create" || !name_.trimmed().isEmpty();
}

QString TagDialogModel::previewName() const {
    return name_.isEmpty() ? qtTrId("tag.exampleName") : name_;
}

QStringList TagDialogModel::palette() const {
    return tagColorPalette();
}

void TagDialogModel::submit() {
    if (busy_)
        return;
    if (mode_ == u"create")
        spawn(createTag(), kTagDialogModelTag);
    else
        spawn(save(), kTagDialogModelTag);
}

bool TagDialogModel::isShown() const {
    return route_ && route_->isActive();
}

void TagDialogModel::close(const QVariant& result) {
    // A route that is gone or no longer active is left alone, so a dialog closed meanwhile is not
    // removed twice.
    if (isShown())
        route_->navigator()->removeRoute(route_, result);
}

void TagDialogModel::setBusy(bool busy) {
    busy_ = busy;
    emit changed();
}

QCoro::Task<> TagDialogModel::save() {
    const QString name = name_.trimmed();
    TagManager* manager = &tagManagerOf(this);
    // Returns before the busy flag is raised; otherwise the dialog would stay locked.
    if (name.isEmpty())
        co_return;
    QPointer<TagDialogModel> self(this);
    setBusy(true);
    TagManager& tags = *manager;
    try {
        if (tagId_.isEmpty()) {
            QCoro::Task<TagModel> creating = tags.createTag(name, selectedColor_);
            co_await std::move(creating);
        } else {
            QCoro::Task<> updating = tags.updateTag(tagId_, name, selectedColor_);
            co_await std::move(updating);
        }
    } catch (...) {
        if (self && self->isShown())
            self->setBusy(false);
        // Passed on to the task's caller after the dialog is usable again.
        throw;
    }
    if (!self || !self->isShown())
        co_return;
    // Fetched before close, which removes the route that leads to it.
    AppRouter* router = route_->navigator();
    close(true);
    router->snackBars().show({.text = qtTrId("tag.tagUpdated"), .floating = true});
}

QCoro::Task<> TagDialogModel::createTag() {
    const QString name = name_.trimmed();
    TagManager* manager = &tagManagerOf(this);
    if (name.isEmpty())
        co_return;
    QPointer<TagDialogModel> self(this);
    // Held in the coroutine because `sheet_` cannot be read once the dialog is destroyed.
    QPointer<TagSelectorSheetModel> sheet = sheet_;
    setBusy(true);
    TagModel created;
    try {
        QCoro::Task<TagModel> creating = manager->createTag(name, selectedColor_);
        created = co_await std::move(creating);
    } catch (...) {
        if (self && self->isShown())
            self->setBusy(false);
        throw;
    }
    // Must stay ahead of the check below, whose early return would skip it for a closed dialog.
    if (sheet)
        sheet->selectCreatedTag(created.id);
    if (!self || !self->isShown())
        co_return;
    close(created.id);
}

} // namespace kestro
