/*
 * Tests a source's connection, stores it only if the test succeeds, and reports the outcome to a
 * form through signals. testAndSave() awaits testAndStoreSource(), which passes a tested source on
 * to storeFormSource(). Standard exceptions are turned into display text on the way, so the form
 * handles a refused test and a failed write alike. Callers run beginSave() first, since
 * testAndSave() clears the saving flag on failure but does not set it.
 */
#include "presentation/pages/source_setup/tested_source_save.h"

#include "core/localization/texts.h"
#include "domain/sources/source_manager.h"
#include "presentation/widgets/credentials/credential_texts.h"

namespace kestro {

QCoro::Task<std::optional<QString>> testAndStoreSource(SourceManager& manager,
                                                       std::optional<MediaSource> existing,
                                                       MediaSource source) {
    try {
        QCoro::Task<ConnectionResult> testing = manager.testConnection(source);
        const ConnectionResult result = co_await std::move(testing);
        // A refused connection ends here, before anything is written, so an edited source keeps
        // its stored values.
        if (!result.ok)
            co_return trId("sources.form.connectionFailed",
                           {result.message.value_or(QStringLiteral("Unknown error"))});
        // The status comes from the source as the form opened it, not from the edited copy; a new
        // source has none.
        const std::optional<CredentialStatus> editedFrom =
            existing ? std::optional(existing->credentialStatus) : std::nullopt;
        QCoro::Task<> storing = storeFormSource(manager, existing.has_value(), source, editedFrom);
        co_await std::move(storing);
    } catch (const std::exception& e) {
        // A vault that cannot seal the secrets says so in its own words.
        if (std::optional<QString> vaultText = credentialSaveErrorText(e))
            co_return *vaultText;
        co_return trId("sources.form.connectionFailed", {QString::fromUtf8(e.what())});
    }
    co_return std::nullopt;
}

QCoro::Task<> storeFormSource(SourceManager& manager, bool isEdit, MediaSource source,
                              std::optional<CredentialStatus> editedFrom) {
    if (isEdit) {
        QCoro::Task<> updating = manager.updateSource(std::move(source), editedFrom);
        co_await std::move(updating);
    } else {
        QCoro::Task<> adding = manager.addSource(std::move(source));
        co_await std::move(adding);
    }
}

QString sourceAddedText(const QString& name) {
    return trId("sources.added", {name});
}

TestedSourceFormModel::TestedSourceFormModel(SourceManager& manager,
                                             std::optional<MediaSource> existing, QObject* parent)
    : QObject(parent), manager_(manager), existing_(std::move(existing)) {}

TestedSourceFormModel::~TestedSourceFormModel() {
    *alive_ = false;
}

void TestedSourceFormModel::beginSave() {
    saving_ = true;
    // The old error goes as the new attempt starts, and one signal covers both fields.
    errorText_.clear();
    emit changed();
}

QCoro::Task<> TestedSourceFormModel::testAndSave(MediaSource source) {
    // The task can outlive the form, so it holds its own share of the flag; reading the member
    // after the await would touch a destroyed object.
    const std::shared_ptr<bool> alive = alive_;
    QCoro::Task<std::optional<QString>> storing = testAndStoreSource(manager_, existing_, source);
    const std::optional<QString> failure = co_await std::move(storing);
    // The source may well have been stored by now; there is just no form left to tell.
    if (!*alive)
        co_return;
    if (failure) {
        saving_ = false;
        errorText_ = *failure;
        emit changed();
        co_return;
    }
    emit saved(sourceAddedText(source.name));
}

} // namespace kestro
