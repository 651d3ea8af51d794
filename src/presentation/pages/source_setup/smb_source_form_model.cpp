/*
 * Fills and saves the form for an SMB source, taking its fields from an edited source or a
 * prefill. save() validates, looks up a name for the host if none was given, and only then builds
 * the source for testAndSave(). Both coroutines copy alive_ before waiting and check it before
 * they touch members again.
 */
#include "presentation/pages/source_setup/smb_source_form_model.h"

namespace kestro {

SmbSourceFormModel::SmbSourceFormModel(SourceManager& manager, NameLookup lookup,
                                       std::optional<MediaSource> existing,
                                       std::optional<Prefill> prefill, QObject* parent)
    : TestedSourceFormModel(manager, std::move(existing), parent), lookup_(std::move(lookup)) {
    if (existing_) {
        const SmbConfig config = existing_->configByKind<SmbConfig>();
        fields_ = smbFieldsOf(existing_->name, config);
        advancedOpen_ = smbAdvancedOpen(existing_->name, config);
    } else if (prefill) {
        fields_.host = prefill->host;
        if (prefill->port)
            fields_.port = QString::number(*prefill->port);
        if (prefill->name)
            fields_.name = *prefill->name;
    }
}

void SmbSourceFormModel::setAnonymous(bool anonymous) {
    fields_.anonymous = anonymous;
    // Switching back to a named user does not bring the cleared name and password back.
    if (anonymous) {
        fields_.username.clear();
        fields_.password.clear();
    }
    emit changed();
}

QCoro::Task<> SmbSourceFormModel::lookUpName() {
    if (!smbShouldLookUpName(fields_))
        co_return;
    const QString host = fields_.host.trimmed();
    resolving_ = true;
    emit changed();
    const std::shared_ptr<bool> alive = alive_;
    QString answer;
    try {
        QCoro::Task<QString> resolving = lookup_(host);
        answer = co_await std::move(resolving);
    } catch (const std::exception&) {
        // A lookup that fails finds nothing: the name stays as it was.
        answer = host;
    }
    // Must come before any member is used, since the model may have ended during the lookup.
    if (!*alive)
        co_return;
    if (answer != host && !answer.isEmpty())
        fields_.name = cutSourceName(answer);
    resolving_ = false;
    emit changed();
}

MediaSource SmbSourceFormModel::sourceToSave() const {
    return formSource(existing_,
                      MediaSource::smb(buildSmbConfig(fields_), smbDisplayName(fields_)));
}

QCoro::Task<> SmbSourceFormModel::save() {
    if (smbFormError(fields_))
        co_return;
    beginSave();
    const std::shared_ptr<bool> alive = alive_;
    if (fields_.name.isEmpty()) {
        QCoro::Task<> looking = lookUpName();
        co_await std::move(looking);
        if (!*alive)
            co_return;
    }
    // sourceToSave() runs after the lookup so that it picks up the name found.
    QCoro::Task<> saving = testAndSave(sourceToSave());
    co_await std::move(saving);
}

} // namespace kestro
