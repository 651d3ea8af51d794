/*
 * Connects the QML forms to their view models. start() reads the arguments QML has set, builds one
 * model for the kind and forwards its signals, so the other methods find the active form by
 * testing which model pointer is set. Field edits go by name through tables of member pointers
 * into the WebDAV or SMB fields, while the IPTV and local folder forms use their model directly.
 * Saving, testing, browsing and name lookup are started as coroutines, and a finished save comes
 * back through stored(). Before start() the getters answer with empty values and the actions do
 * nothing.
 */
#include "presentation/pages/source_setup/source_form_state.h"

#include <QQmlEngine>

#include "domain/sources/discovery/network_discovery_notifier.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/source_setup/folder_picker.h"
#include "presentation/pages/source_setup/local_source_form_model.h"
#include "presentation/pages/source_setup/m3u8_source_form_model.h"
#include "presentation/pages/source_setup/smb_source_form_model.h"
#include "presentation/pages/source_setup/webdav_source_form_model.h"
#include "presentation/providers/app_providers.h"
#include "router/app_router.h"
#include "router/router_qml.h"
#include "toolkit/async/spawn.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {

// Pairs the name QML uses with the member it stands for. readTexts and writeText work from the
// same table, so an entry added there is both readable and writable.
template <typename Fields> struct TextField {
    const char* name;
    QString Fields::*member;
};

// Holds text fields only; authType and verifyCert need conversion and are handled by name in
// fields() and setField().
constexpr TextField<WebDavFormFields> kWebDavTexts[] = {
    {"name", &WebDavFormFields::name},
    {"serverUrl", &WebDavFormFields::serverUrl},
    {"basePath", &WebDavFormFields::basePath},
    {"username", &WebDavFormFields::username},
    {"password", &WebDavFormFields::password},
    {"bearerToken", &WebDavFormFields::bearerToken},
};

// The anonymous switch is absent because setField() has to route it through the model.
constexpr TextField<SmbFormFields> kSmbTexts[] = {
    {"name", &SmbFormFields::name},         {"host", &SmbFormFields::host},
    {"port", &SmbFormFields::port},         {"share", &SmbFormFields::share},
    {"username", &SmbFormFields::username}, {"password", &SmbFormFields::password},
};

template <typename Fields, std::size_t N>
void readTexts(const Fields& fields, const TextField<Fields> (&table)[N], QVariantMap& into) {
    for (const auto& field : table)
        into.insert(QString::fromLatin1(field.name), fields.*field.member);
}

// Answers false when the name is not in the table, which lets setField() skip its change signal.
// Names are compared case-sensitively.
template <typename Fields, std::size_t N>
bool writeText(Fields& fields, const TextField<Fields> (&table)[N], const QString& name,
               const QVariant& value) {
    for (const auto& field : table) {
        if (name == QLatin1String(field.name)) {
            fields.*field.member = value.toString();
            return true;
        }
    }
    return false;
}

// QML's undefined arrives as an invalid variant and its null as a null one; both count as not
// given. An empty string still counts as given.
std::optional<QVariant> present(const QVariant& value) {
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value;
}

} // namespace

SourceFormState::SourceFormState(QObject* parent) : QObject(parent) {}

// Defined here, where the model classes are complete: the header only declares them, and a
// unique_ptr cannot delete an incomplete type.
SourceFormState::~SourceFormState() = default;

ProviderContainer& SourceFormState::container() const {
    return container_ ? *container_ : registryOf(this);
}

// A variant that holds something other than a MediaSource is treated like an unset one, so the
// form then adds a new source.
std::optional<MediaSource> SourceFormState::existing() const {
    if (!existingSource_.canConvert<MediaSource>())
        return std::nullopt;
    return existingSource_.value<MediaSource>();
}

// At most one of the four pointers is set, so the order of the tests does not matter. The result
// is nullptr until start() has run, which start() uses to tell whether it already did.
QObject* SourceFormState::model() const {
    if (webDav_)
        return webDav_.get();
    if (smb_)
        return smb_.get();
    if (local_)
        return local_.get();
    return m3u8_.get();
}

void SourceFormState::start() {
    // A second call must not replace the model, since that would discard what has been typed and
    // destroy an object QML may be bound to.
    if (model())
        return;
    ProviderContainer& registry = container();
    registry.read(sourceManagerProvider);
    // The models are built on a reference to this manager, so the shared pointer has to be held
    // for as long as they exist.
    manager_ = registry.shared(sourceManagerProvider);
    const std::optional<QVariant> host = present(prefilledHost_);
    const std::optional<QVariant> port = present(prefilledPort_);
    const std::optional<QVariant> https = present(prefilledIsHttps_);
    const std::optional<QVariant> name = present(prefilledName_);
    // Set by the WebDAV and SMB branches alone, whose signals are connected together at the end.
    // The other two branches connect their own.
    TestedSourceFormModel* tested = nullptr;
    if (kind_ == QLatin1String("webdav")) {
        std::optional<WebDavSourceFormModel::Prefill> prefill;
        // A port, https flag or name without a host is ignored. With a host, each one left out is
        // passed as none, so the model can tell it from a given value.
        if (host)
            prefill = WebDavSourceFormModel::Prefill{
                host->toString(), port ? std::optional(port->toInt()) : std::nullopt,
                https ? std::optional(https->toBool()) : std::nullopt,
                name ? std::optional(name->toString()) : std::nullopt};
        webDav_ = std::make_unique<WebDavSourceFormModel>(*manager_, existing(), prefill);
        tested = webDav_.get();
    } else if (kind_ == QLatin1String("smb")) {
        std::optional<SmbSourceFormModel::Prefill> prefill;
        if (host)
            prefill = SmbSourceFormModel::Prefill{
                host->toString(), port ? std::optional(port->toInt()) : std::nullopt,
                name ? std::optional(name->toString()) : std::nullopt};
        // The function passed to the model captures a shared pointer to the lookup, so the lookup
        // lives as long as the model keeps that function.
        registry.read(hostNameLookupProvider);
        smb_ = std::make_unique<SmbSourceFormModel>(
            *manager_,
            [lookup = registry.shared(hostNameLookupProvider)](QString address) {
                return lookup->resolve(std::move(address));
            },
            existing(), prefill);
        tested = smb_.get();
    } else if (kind_ == QLatin1String("local")) {
        local_ = std::make_unique<LocalSourceFormModel>(
            *manager_, registry.read(localDirectoryAccessProvider), existing());
        connect(local_.get(), &LocalSourceFormModel::changed, this, &SourceFormState::changed);
        connect(local_.get(), &LocalSourceFormModel::saved, this, &SourceFormState::stored);
    } else {
        // Taken for "m3u8" and also for any kind the branches above do not name.
        m3u8_ = std::make_unique<M3u8SourceFormModel>(*manager_, existing());
        connect(m3u8_.get(), &M3u8SourceFormModel::changed, this, &SourceFormState::changed);
        connect(m3u8_.get(), &M3u8SourceFormModel::saved, this, &SourceFormState::stored);
        // A failed IPTV save is reported in a snack bar, which is why errorText() has no case for
        // this model.
        connect(m3u8_.get(), &M3u8SourceFormModel::saveFailed, this,
                [this](const QString& text) { showViewSnack(this, container(), text, true); });
    }
    if (tested) {
        connect(tested, &TestedSourceFormModel::changed, this, &SourceFormState::changed);
        connect(tested, &TestedSourceFormModel::saved, this, &SourceFormState::stored);
    }
    // QML bindings evaluated before this point saw no model, so they need this signal to read the
    // model and its fields.
    emit changed();
}

// Builds a fresh map on each read, so changing the returned map does not alter the form; edits go
// through setField(). It is empty for the IPTV and local folder kinds.
QVariantMap SourceFormState::fields() const {
    QVariantMap map;
    if (webDav_) {
        const WebDavFormFields& fields = webDav_->fields();
        readTexts(fields, kWebDavTexts, map);
        map.insert(QStringLiteral("authType"), toWire(fields.authType));
        map.insert(QStringLiteral("verifyCert"), fields.verifyCert);
    } else if (smb_) {
        const SmbFormFields& fields = smb_->fields();
        readTexts(fields, kSmbTexts, map);
        map.insert(QStringLiteral("anonymous"), fields.anonymous);
    }
    return map;
}

void SourceFormState::setField(const QString& name, const QVariant& value) {
    if (webDav_) {
        WebDavFormFields& fields = webDav_->fields();
        // An unknown wire name keeps the current type instead of resetting it.
        if (name == QLatin1String("authType"))
            fields.authType = webDavAuthTypeFromWire(value.toString()).value_or(fields.authType);
        else if (name == QLatin1String("verifyCert"))
            fields.verifyCert = value.toBool();
        else if (!writeText(fields, kWebDavTexts, name, value))
            return;
    } else if (smb_) {
        if (name == QLatin1String("anonymous")) {
            // Goes through the model because switching to anonymous also clears the credentials,
            // which a plain assignment would leave in place. It returns before the signal below,
            // so this method does not emit for it.
            smb_->setAnonymous(value.toBool());
            return;
        }
        if (!writeText(smb_->fields(), kSmbTexts, name, value))
            return;
    } else {
        return;
    }
    emit changed();
}

// Judges the text passed in and not the stored field, so a form can check input before or without
// writing it. A name with no validator gives an empty answer, the same as valid text.
QString SourceFormState::fieldIssue(const QString& name, const QString& text) const {
    std::optional<QString> issue;
    if (webDav_ && name == QLatin1String("serverUrl")) {
        issue = webDavUrlError(text);
    } else if (smb_) {
        // A copy, so the text can be tried without changing the model. The credential checks also
        // need the current anonymous switch, which comes along with the copy.
        SmbFormFields fields = smb_->fields();
        if (name == QLatin1String("host")) {
            issue = smbHostError(text);
        } else if (name == QLatin1String("port")) {
            issue = smbPortError(text);
        } else if (name == QLatin1String("username")) {
            fields.username = text;
            issue = smbUsernameError(fields);
        } else if (name == QLatin1String("password")) {
            fields.password = text;
            issue = smbPasswordError(fields);
        }
    } else if (m3u8_ && name == QLatin1String("playlistUrl")) {
        issue = m3u8UrlError(text);
    } else if (local_ && name == QLatin1String("path")) {
        issue = localPathError(text);
    }
    return issue.value_or(QString());
}

bool SourceFormState::advancedOpen() const {
    return webDav_ ? webDav_->advancedOpen() : smb_ ? smb_->advancedOpen() : false;
}

QString SourceFormState::errorText() const {
    return webDav_ ? webDav_->errorText()
           : smb_  ? smb_->errorText()
           : local_ ? local_->errorText()
                    : QString();
}

// The last case tests the pointer first, because m3u8_ is also null when nothing has been started.
bool SourceFormState::saving() const {
    return webDav_ ? webDav_->saving()
           : smb_  ? smb_->saving()
           : local_ ? local_->saving()
                    : m3u8_ && m3u8_->saving();
}

// Returns without waiting for the save. Success arrives later through the saved signal and
// stored(), and progress shows in saving().
void SourceFormState::save() {
    if (webDav_)
        spawn(webDav_->save(), QStringLiteral("[WebDavSourceForm] save"));
    else if (smb_)
        spawn(smb_->save(), QStringLiteral("[SmbSourceForm] save"));
    else if (m3u8_)
        spawn(m3u8_->save(), QStringLiteral("[M3u8SourceForm] save"));
    else if (local_)
        spawn(local_->save(), QStringLiteral("[LocalSourceForm] save"));
}

// Without effect for kinds other than SMB, so a form may call it unconditionally; test() and
// browse() are limited to their own kind in the same way.
void SourceFormState::lookUpName() {
    if (smb_)
        spawn(smb_->lookUpName(), QStringLiteral("[SmbSourceForm] lookup"));
}

void SourceFormState::test() {
    if (m3u8_)
        spawn(m3u8_->test(), QStringLiteral("[M3u8SourceForm] test"));
}

void SourceFormState::browse() {
    if (local_)
        spawn(local_->browse(), QStringLiteral("[LocalSourceForm] browse"));
}

void SourceFormState::stored(const QString& snackText) {
    ProviderContainer& registry = container();
    // When the source list does not exist in the registry there is nothing to reload, so it is
    // left alone.
    if (registry.exists(sourcesProvider))
        registry.read(sourcesProvider).resubscribe();
    // The snack bar comes before saved(): the host page closes the form on that signal, and this
    // object is still needed to find the router.
    showViewSnack(this, registry, snackText, false);
    emit saved();
}

AppRouter* routerOfView(const QObject* view, ProviderContainer& container) {
    if (AppRouter* router = routerOfEngine(qmlEngine(view)))
        return router;
    // The exists() check keeps this from reading a router the registry does not hold, and nullptr
    // is returned instead.
    return container.exists(routerProvider) ? &container.read(routerProvider) : nullptr;
}

void showViewSnack(const QObject* view, ProviderContainer& container, const QString& text,
                   bool error) {
    AppRouter* router = routerOfView(view, container);
    // Without a router the text is dropped silently, so callers must not count on the message
    // having been seen.
    if (!router)
        return;
    router->snackBars().show({.text = text, .floating = true, .tone = error ? SnackBarTone::error : SnackBarTone::plain});
}

} // namespace kestro
