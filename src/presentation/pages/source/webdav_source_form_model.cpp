/*
 * Turns the form's fields into a WebDAV source that is tested and stored. The constructor fills
 * the fields from the edited source or else from a prefill, and save() checks the URL, raises the
 * saving flag and awaits testAndStoreSource(). A failure makes the form editable again with its
 * text; success emits saved(). The destructor clears the shared alive_ flag, which tells a
 * suspended save() not to touch the members.
 */
#include "presentation/pages/source/webdav_source_form_model.h"

#include "presentation/pages/source/tested_source_save.h"

namespace kestro {

WebDavSourceFormModel::WebDavSourceFormModel(SourceManager& manager,
                                             std::optional<MediaSource> existing,
                                             std::optional<Prefill> prefill, QObject* parent)
    : QObject(parent), manager_(manager), existing_(std::move(existing)) {
    if (existing_) {
        const WebdavConfig config = existing_->configByKind<WebdavConfig>();
        fields_ = webDavFieldsOf(existing_->name, config);
        storedHeaders_ = config.customHeaders;
        advancedOpen_ = webDavAdvancedOpen(config);
    } else if (prefill) {
        fields_.serverUrl = webDavPrefilledUrl(prefill->host, prefill->port, prefill->isHttps);
        if (prefill->name)
            fields_.name = *prefill->name;
    }
}

WebDavSourceFormModel::~WebDavSourceFormModel() {
    *alive_ = false;
}

QString WebDavSourceFormModel::urlError() const {
    return webDavUrlError(fields_.serverUrl).value_or(QString());
}

MediaSource WebDavSourceFormModel::sourceToSave() const {
    return formSource(existing_, MediaSource::webdav(buildWebDavConfig(fields_, storedHeaders_),
                                                     webDavDisplayName(fields_)));
}

QCoro::Task<> WebDavSourceFormModel::save() {
    // Leaves without a signal or an error text; the message for a bad URL comes from urlError().
    if (webDavUrlError(fields_.serverUrl))
        co_return;
    saving_ = true;
    errorText_.clear();
    emit changed();
    // This copy keeps the flag readable after the form itself is destroyed.
    const std::shared_ptr<bool> alive = alive_;
    // Built before the wait, so edits made meanwhile change neither what is stored nor the name in
    // the snack bar text.
    const MediaSource source = sourceToSave();
    QCoro::Task<std::optional<QString>> storing = testAndStoreSource(manager_, existing_, source);
    const std::optional<QString> failure = co_await std::move(storing);
    if (!*alive)
        co_return;
    if (failure) {
        saving_ = false;
        errorText_ = *failure;
        emit changed();
        co_return;
    }
    // Saving stays set: the host page closes the form.
    emit saved(sourceAddedText(source.name));
}

} // namespace kestro
