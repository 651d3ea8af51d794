/*
 * Fills the WebDAV form from a stored source or a prefill, and builds from its fields the source
 * that the base class tests and stores.
 */
#include "presentation/pages/source_setup/webdav_source_form_model.h"

namespace kestro {

WebDavSourceFormModel::WebDavSourceFormModel(SourceManager& manager,
                                             std::optional<MediaSource> existing,
                                             std::optional<Prefill> prefill, QObject* parent)
    : TestedSourceFormModel(manager, std::move(existing), parent) {
    // An existing source wins: a prefill passed along with it is ignored.
    if (existing_) {
        const WebdavConfig config = existing_->configByKind<WebdavConfig>();
        fields_ = webDavFieldsOf(existing_->name, config);
        // Saving builds the config anew from the fields, so headers the form does not show have to
        // be carried along here, or an edit would lose them.
        storedHeaders_ = config.customHeaders;
        advancedOpen_ = webDavAdvancedOpen(config);
    } else if (prefill) {
        fields_.serverUrl = webDavPrefilledUrl(prefill->host, prefill->port, prefill->isHttps);
        if (prefill->name)
            fields_.name = *prefill->name;
    }
}

QString WebDavSourceFormModel::urlError() const {
    return webDavUrlError(fields_.serverUrl).value_or(QString());
}

MediaSource WebDavSourceFormModel::sourceToSave() const {
    return formSource(existing_, MediaSource::webdav(buildWebDavConfig(fields_, storedHeaders_),
                                                     webDavDisplayName(fields_)));
}

QCoro::Task<> WebDavSourceFormModel::save() {
    // An invalid address stops the save before the saving flag is set, so the form stays usable;
    // urlError() supplies the text.
    if (webDavUrlError(fields_.serverUrl))
        co_return;
    beginSave();
    QCoro::Task<> saving = testAndSave(sourceToSave());
    co_await std::move(saving);
}

} // namespace kestro
