/*
 * Holds the add and edit form for Emby and Jellyfin servers: connectToServer() checks the address
 * and lists public users, signIn() obtains a login, and save() hands a source built from it to the
 * SourceManager. Each of the three builds its input synchronously, then spawns a static coroutine
 * that gets the model as a QPointer and everything else by value, so the work can finish after the
 * form is gone. The members are shared state: connecting() and signingIn() apply their outcome
 * only if generation_ still has the value they started with. A login in login_ that was not stored
 * is given back through releaseLogin().
 */
#include "presentation/pages/source_setup/media_server_source_form_model.h"

#include <QUuid>
#include <utility>

#include "core/localization/texts.h"
#include "core/logging/debug_console.h"
#include "core/network/http_client.h"
#include "data/models/emby_config.h"
#include "data/models/jellyfin_config.h"
#include "domain/sources/jellyfin/jellyfin_api_client.h"
#include "domain/sources/source_providers.h"
#include "presentation/pages/source_setup/media_server_source_form_base.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "presentation/widgets/media/episode_load_failure.h"
#include "router/app_router.h"
#include "toolkit/async/spawn.h"
#include "toolkit/clock.h"
#include "toolkit/state/engine_registry.h"

namespace kestro {

namespace {

// Counted in UTF-16 units, as QString::size() does, so a character outside the basic plane uses up
// two.
constexpr qsizetype kMaxNameUnits = 100;

// A sign-in the server refused reads as the credential texts word a refused sign-in; any other
// failure in plain words. Neither names the status or the address.
QString signInFailureText(std::exception_ptr error) {
    // An exception_ptr can't be inspected directly, so it is rethrown to match its type. A failure
    // without a response, or with a status such as 500, counts as not refused and gets the general
    // text.
    const bool refused = [&] {
        try {
            std::rethrow_exception(error);
        } catch (const HttpException& failure) {
            return failure.response &&
                   (failure.response->status == 401 || failure.response->status == 403);
        } catch (...) {
            return false;
        }
    }();
    return refused ? credentialFailureText(CredentialStatus::rejectedByServer, true).second
                   : failureText(error);
}

// Called anew for each connect and sign-in. The id used for a sign-in travels through Request and
// Login into the stored config, so the token is kept with the device id it was requested under.
QString freshDeviceId() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// The stored name takes 1 to 100 UTF-16 units; a derived one is cut without splitting a pair.
QString cutName(const QString& name) {
    if (name.size() <= kMaxNameUnits)
        return name;
    // For 120 units the cut falls at 100. If the unit at index 99 is a high surrogate, its partner
    // would be lost at index 100, so the cut moves to 99.
    qsizetype end = kMaxNameUnits;
    if (name.at(end - 1).isHighSurrogate())
        --end;
    return name.left(end);
}

// Sets the address and device id alone; releaseLogin() and sourceToSave() add the token and user
// id themselves, while makeClient() uses the config without them.
MediaServerConfig sharedConfig(const QString& serverUrl, const QString& deviceId) {
    MediaServerConfig config;
    config.serverUrl = serverUrl;
    config.deviceId = deviceId;
    return config;
}

JellyfinConfig jellyfinOf(const MediaServerConfig& shared, bool legacyAuthHeader) {
    JellyfinConfig config;
    // The cast to a reference assigns the base part in place and leaves the Jellyfin fields to the
    // lines below. A cast to the plain type would assign to a temporary and lose the values.
    static_cast<MediaServerConfig&>(config) = shared;
    config.legacyAuthHeader = legacyAuthHeader;
    config.useApiKeyQueryParam = true;
    return config;
}

EmbyConfig embyOf(const MediaServerConfig& shared) {
    EmbyConfig config;
    static_cast<MediaServerConfig&>(config) = shared;
    return config;
}

// Gives the text for the form's status card. Without a value, saving() falls back to a snack bar;
// that is the outcome for anything not derived from std::exception.
std::optional<QString> vaultTextOf(std::exception_ptr failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& error) {
        return credentialSaveErrorText(error);
    } catch (...) {
        return std::nullopt;
    }
}

QString formTag(SourceType kind) {
    return kind == SourceType::jellyfin ? QStringLiteral("[JellyfinSourceForm]")
                                        : QStringLiteral("[EmbySourceForm]");
}

} // namespace

MediaServerSourceFormModel::MediaServerSourceFormModel(QObject* parent) : QObject(parent) {}

// When a save is running, its coroutine holds its own copy of the login and settles it, so
// releasing here could revoke a token that is just being stored. Otherwise an unsaved login is
// released now.
MediaServerSourceFormModel::~MediaServerSourceFormModel() {
    ++generation_;
    if (!saving_)
        release();
}

ProviderContainer& MediaServerSourceFormModel::container() const {
    return container_ ? *container_ : registryOf(this);
}

// Only the exact text "jellyfin" selects Jellyfin; any other value, even "Jellyfin", means Emby.
// The kind decides which config type loadExisting() reads and which client makeClient() builds, so
// it has to be set before them.
void MediaServerSourceFormModel::setKind(const QString& kind) {
    const SourceType type =
        kind == QLatin1String("jellyfin") ? SourceType::jellyfin : SourceType::emby;
    if (type == kind_)
        return;
    kind_ = type;
    emit changed();
}

QVariant MediaServerSourceFormModel::existingSource() const {
    return existing_ ? QVariant::fromValue(*existing_) : QVariant();
}

// A variant that holds no MediaSource, such as undefined from QML, clears the edited source and
// turns the form back to adding.
void MediaServerSourceFormModel::setExistingSource(const QVariant& source) {
    setExistingMediaSource(source.canConvert<MediaSource>()
                               ? std::optional<MediaSource>(source.value<MediaSource>())
                               : std::nullopt);
}

void MediaServerSourceFormModel::setExistingMediaSource(std::optional<MediaSource> source) {
    existing_ = std::move(source);
    emit changed();
}

void MediaServerSourceFormModel::setSaveButton(QQuickItem* button) {
    if (saveButton_ == button)
        return;
    saveButton_ = button;
    emit changed();
}

// The equality check matters: reset() drops the login and the user list, so writing the same text
// back must not reach it.
void MediaServerSourceFormModel::setHostText(const QString& text) {
    if (text == hostText_)
        return;
    hostText_ = text;
    reset();
}

void MediaServerSourceFormModel::setPortText(const QString& text) {
    if (text == portText_)
        return;
    portText_ = text;
    reset();
}

// Ignored for Emby. For Jellyfin the flag is part of the client's config, so a change makes the
// existing login and user list outdated, just as a new address does.
void MediaServerSourceFormModel::setLegacyAuthHeader(bool on) {
    if (kind_ != SourceType::jellyfin || on == legacyAuthHeader_)
        return;
    legacyAuthHeader_ = on;
    reset();
}

// The login is tested first because publicUsers_ usually stays filled after a sign-in. Once
// changeUser() drops the login, the phase falls back to "connected" if users were listed,
// otherwise to "address".
QString MediaServerSourceFormModel::phase() const {
    if (login_)
        return QStringLiteral("signedIn");
    return publicUsers_ ? QStringLiteral("connected") : QStringLiteral("address");
}

QString MediaServerSourceFormModel::portHelper() const {
    return mediaServerPortHelper(hostText_, isHttps_);
}

// Keeps the order of publicUsers_, so a position in this list is a valid index for toggleUser().
// An empty list can mean either not connected or no public users; phase() tells them apart.
QStringList MediaServerSourceFormModel::publicUserNames() const {
    QStringList names;
    if (publicUsers_) {
        for (const EmbyUser& user : *publicUsers_)
            names << user.name;
    }
    return names;
}

QString MediaServerSourceFormModel::signedInUser() const {
    return login_ ? login_->result.user.name : QString();
}

// An edited source wins over the prefills and doesn't connect by itself. The fields are written
// directly rather than through the setters, which would call reset() for each one.
bool MediaServerSourceFormModel::start() {
    if (existing_) {
        loadExisting();
        emit changed();
        return false;
    }
    if (!prefilledHost_.isValid() || prefilledHost_.isNull())
        return false;
    hostText_ = prefilledHost_.toString();
    const bool hasPort = prefilledPort_.isValid() && !prefilledPort_.isNull();
    if (hasPort)
        portText_ = QString::number(prefilledPort_.toInt());
    if (prefilledIsHttps_.isValid() && !prefilledIsHttps_.isNull()) {
        isHttps_ = prefilledIsHttps_.toBool();
        // With a known protocol but no port, the port follows the protocol's default. A prefilled
        // port is kept whatever the protocol.
        if (!hasPort)
            portText_ = QString::number(mediaServerDefaultPort(isHttps_));
    }
    if (prefilledName_.isValid() && !prefilledName_.isNull())
        displayName_ = prefilledName_.toString();
    emit changed();
    return true;
}

// Needs existing_ to be set. The password is not filled in, and the stored token is not turned
// into a login, so saving an edit takes a new sign-in.
void MediaServerSourceFormModel::loadExisting() {
    displayName_ = existing_->name;
    QString storedUrl;
    if (kind_ == SourceType::jellyfin) {
        const auto config = existing_->configByKind<JellyfinConfig>();
        userName_ = config.username.value_or(QString());
        storedUrl = config.serverUrl;
        legacyAuthHeader_ = config.legacyAuthHeader;
    } else {
        const auto config = existing_->configByKind<EmbyConfig>();
        userName_ = config.username.value_or(QString());
        storedUrl = config.serverUrl;
    }
    fillAddressFields(storedUrl);
}

void MediaServerSourceFormModel::fillAddressFields(const QString& url) {
    const auto address = MediaServerAddress::tryParse(url);
    // A stored address that can't be parsed goes into the host field whole, so the user can see
    // and correct it; protocol and port keep their present values.
    if (!address) {
        hostText_ = url;
        return;
    }
    isHttps_ = address->scheme() == QLatin1String("https");
    hostText_ = address->hostFieldText();
    portText_ = QString::number(address->port());
}

QString MediaServerSourceFormModel::hostIssue(const QString& hostText) const {
    return validateMediaServerHostField(hostText, isHttps_).value_or(QString());
}

QString MediaServerSourceFormModel::portIssue(const QString& portText) const {
    return validateMediaServerPortField(portText, hostText_).value_or(QString());
}

// Both checks run before the result is formed, so a bad host and a bad port are reported together.
// Passing fields have their old message cleared.
bool MediaServerSourceFormModel::validate() {
    hostError_ = hostIssue(hostText_);
    portError_ = portIssue(portText_);
    emit changed();
    return hostError_.isEmpty() && portError_.isEmpty();
}

QString MediaServerSourceFormModel::serverUrl() const {
    std::optional<QString> stored;
    // The type is checked before the read because get<std::string>() throws on a JSON value that
    // is not a string. A missing or odd entry simply counts as no stored address.
    if (existing_ && existing_->config.contains("serverUrl") &&
        existing_->config["serverUrl"].is_string())
        stored = QString::fromStdString(existing_->config["serverUrl"].get<std::string>());
    return mediaServerUrlToStore(mediaServerAddressFromForm(hostText_, isHttps_, portText_),
                                 stored);
}

std::unique_ptr<EmbyApiClient> MediaServerSourceFormModel::makeClient(const Request& request) const {
    const MediaServerConfig shared = sharedConfig(request.serverUrl, request.deviceId);
    if (kind_ == SourceType::jellyfin)
        return std::make_unique<JellyfinApiClient>(jellyfinOf(shared, request.legacyAuthHeader),
                                                   std::nullopt, clientOptions_);
    return std::make_unique<EmbyApiClient>(embyOf(shared), std::nullopt, clientOptions_);
}

void MediaServerSourceFormModel::setStatus(std::optional<QString> message, bool success) {
    statusMessage_ = std::move(message);
    statusIsSuccess_ = success;
}

void MediaServerSourceFormModel::connectToServer() {
    // The busy check comes first, so a second call during a connect neither validates again nor
    // starts another request under the same generation.
    if (isConnecting_ || !validate())
        return;
    isConnecting_ = true;
    statusMessage_.reset();
    Request request;
    try {
        request = {serverUrl(), freshDeviceId(), legacyAuthHeader_};
    } catch (const std::exception& error) {
        isConnecting_ = false;
        setStatus(trId("sources.form.connectionFailed", {QString::fromUtf8(error.what())}), false);
        emit changed();
        return;
    }
    emit changed();
    // The generation is passed as a number, not read later. If a connect starts at 3 and the host
    // is then edited, generation_ becomes 4 and the answer for 3 no longer matches.
    spawn(connecting(this, generation_, makeClient(request)), QStringLiteral("connect"));
}

QCoro::Task<> MediaServerSourceFormModel::connecting(QPointer<MediaServerSourceFormModel> self,
                                                     quint64 generation,
                                                     std::unique_ptr<EmbyApiClient> client) {
    std::optional<std::vector<EmbyUser>> users;
    QString failure;
    try {
        // The server info itself is not used; the call has to succeed before the users are asked
        // for. A failure in either step leaves users empty and ends in the same message.
        QCoro::Task<nlohmann::ordered_json> info = client->getServerInfo();
        co_await std::move(info);
        QCoro::Task<std::vector<EmbyUser>> listing = client->getPublicUsers();
        users = co_await std::move(listing);
    } catch (...) {
        failure = describeException(std::current_exception());
    }
    // Disposed before the check below, so the client is also closed when the form is gone or has
    // moved on.
    client->dispose();
    // Users of an address the form has left are dropped.
    if (!self || self->generation_ != generation)
        co_return;
    self->isConnecting_ = false;
    if (users) {
        self->publicUsers_ = std::move(users);
        // No public users is still a success: the card says so and the name can be typed. With
        // users present the card is hidden.
        self->setStatus(self->publicUsers_->empty()
                            ? std::optional<QString>(trId("sources.form.noPublicUsers"))
                            : std::nullopt,
                        true);
    } else {
        self->setStatus(trId("sources.form.connectionFailed", {failure}), false);
    }
    emit self->changed();
}

void MediaServerSourceFormModel::toggleUser(int index) {
    if (!publicUsers_ || index < 0 || index >= int(publicUsers_->size()))
        return;
    // Picking the selected row again clears the selection but leaves its name in the field: index
    // 2 chosen twice ends at -1 with userName_ unchanged.
    if (selectedUser_ == index) {
        selectedUser_ = -1;
    } else {
        selectedUser_ = index;
        userName_ = (*publicUsers_)[size_t(index)].name;
    }
    emit changed();
}

void MediaServerSourceFormModel::signIn() {
    if (isLoading_)
        return;
    // Only the user name is trimmed. The password is sent exactly as typed, since spaces in it may
    // count.
    const QString userName = userName_.trimmed();
    if (userName.isEmpty()) {
        setStatus(trId("sources.form.usernameRequired"), false);
        emit changed();
        return;
    }
    isLoading_ = true;
    statusMessage_.reset();
    // Fetched once and held as a shared_ptr. signingIn() gets its own share, so it can still
    // release a login that arrives after the model is destroyed.
    if (!manager_) {
        container().read(sourceManagerProvider);
        manager_ = container().shared(sourceManagerProvider);
    }
    Request request;
    try {
        request = {serverUrl(), freshDeviceId(), legacyAuthHeader_};
    } catch (const std::exception& error) {
        isLoading_ = false;
        setStatus(trId("sources.form.authenticationFailed", {QString::fromUtf8(error.what())}),
                  false);
        emit changed();
        return;
    }
    emit changed();
    spawn(signingIn(this, generation_, manager_, kind_, request, makeClient(request), userName,
                    password_),
          QStringLiteral("signIn"));
}

QCoro::Task<> MediaServerSourceFormModel::signingIn(QPointer<MediaServerSourceFormModel> self,
                                                    quint64 generation,
                                                    std::shared_ptr<SourceManager> manager,
                                                    SourceType kind, Request request,
                                                    std::unique_ptr<EmbyApiClient> client,
                                                    QString userName, QString password) {
    std::optional<EmbyAuthResult> result;
    QString failure;
    try {
        QCoro::Task<EmbyAuthResult> signing = client->authenticateByName(userName, password);
        result = co_await std::move(signing);
    } catch (...) {
        failure = signInFailureText(std::current_exception());
    }
    client->dispose();
    // self has to be tested before generation_ is read through it. The release uses the values
    // captured in the request, because the fields may already describe another server.
    if (!self || self->generation_ != generation) {
        // Closed, or the address changed meanwhile: never adopted, released at once.
        if (result && manager)
            releaseLogin(*manager, kind,
                         {*result, request.serverUrl, request.deviceId, request.legacyAuthHeader});
        co_return;
    }
    self->isLoading_ = false;
    if (!result) {
        self->setStatus(trId("sources.form.authenticationFailed", {failure}), false);
        emit self->changed();
        co_return;
    }
    // Replaces an earlier login. If the server handed out the same token again, releasing the old
    // login would end the new one too, so that token is spared.
    self->release(result->accessToken);
    self->login_ = Login{*result, request.serverUrl, request.deviceId, request.legacyAuthHeader};
    self->loginSaved_ = false;
    self->setStatus(std::nullopt, true);
    emit self->changed();
    const QString token = result->accessToken;
    // The condition holds only for this very login: a reset, a user change or a later sign-in with
    // another token makes it false, and so does the end of the model.
    focusSaveAfterSignIn(self->saveButton_, [self, generation, token] {
        return self && self->generation_ == generation && self->login_ &&
               self->login_->result.accessToken == token;
    });
}

// Wraps the login in a nameless MediaSource, the form the manager takes. Nothing may escape from
// here, as the destructor calls it through release() and an exception there would end the program.
void MediaServerSourceFormModel::releaseLogin(SourceManager& manager, SourceType kind,
                                              const Login& login) {
    try {
        MediaServerConfig shared = sharedConfig(login.serverUrl, login.deviceId);
        shared.accessToken = login.result.accessToken;
        shared.userId = login.result.user.id;
        const MediaSource source =
            kind == SourceType::jellyfin
                ? MediaSource::jellyfin(jellyfinOf(shared, login.legacyAuthHeader), QString())
                : MediaSource::emby(embyOf(shared), QString());
        manager.releaseUnsavedLogin(source);
    } catch (...) {
        debugConsole(formTag(kind) + QStringLiteral(" releasing an unsaved login failed: ") +
                     currentExceptionTypeName());
    }
}

// Without keepToken the comparison is true for every token, so any unsaved login is released. A
// matching keepToken spares only the release; login_ is emptied in either case.
void MediaServerSourceFormModel::release(const std::optional<QString>& keepToken) {
    if (login_ && manager_ && !loginSaved_ && login_->result.accessToken != keepToken)
        releaseLogin(*manager_, kind_, *login_);
    login_.reset();
}

// Keeps the address, the user list and the user name, unlike reset(), which also forgets the
// users. The password is cleared so it isn't offered for the next user.
void MediaServerSourceFormModel::changeUser() {
    ++generation_;
    release();
    password_.clear();
    emit changed();
}

void MediaServerSourceFormModel::reset() {
    // A save under way owns its login: the store decides its fate.
    if (saving_)
        return;
    ++generation_;
    release();
    publicUsers_.reset();
    selectedUser_ = -1;
    statusMessage_.reset();
    // What ran for the previous address is outdated; its outcome is dropped.
    isConnecting_ = false;
    // Both busy flags must be cleared here, because an outdated coroutine returns without touching
    // them and the form would otherwise stay busy.
    isLoading_ = false;
    emit changed();
}

void MediaServerSourceFormModel::chooseProtocol(bool https) {
    const bool previous = isHttps_;
    isHttps_ = https;
    // A port equal to the old protocol's default switches to the new default; any other port was
    // chosen deliberately or prefilled and stays. The comparison needs the previous protocol,
    // hence the copy taken above.
    if (mediaServerPortNumber(portText_) == mediaServerDefaultPort(previous))
        portText_ = QString::number(mediaServerDefaultPort(https));
    reset();
}

// Needs login_, which save() checks. An empty or blank display name is replaced by the host, cut
// to the name limit. The stored user name is the one the server returned, not the text typed.
MediaSource MediaServerSourceFormModel::sourceToSave() const {
    const MediaServerAddress address = mediaServerAddressFromForm(hostText_, isHttps_, portText_);
    const QString typed = displayName_.trimmed();
    const QString name = typed.isEmpty() ? cutName(address.host()) : typed;
    MediaServerConfig shared = sharedConfig(serverUrl(), login_->deviceId);
    shared.accessToken = login_->result.accessToken;
    shared.userId = login_->result.user.id;
    shared.username = login_->result.user.name;
    if (kind_ == SourceType::jellyfin) {
        const JellyfinConfig config = jellyfinOf(shared, legacyAuthHeader_);
        if (!existing_)
            return MediaSource::jellyfin(config, name);
        // An edit works on a copy of the existing source and passes just the new name, config and
        // time, instead of creating a new source.
        return existing_->copyWith(
            {.name = name, .config = config.toJson(), .updatedAt = Clock::instance().now()});
    }
    const EmbyConfig config = embyOf(shared);
    if (!existing_)
        return MediaSource::emby(config, name);
    return existing_->copyWith(
        {.name = name, .config = config.toJson(), .updatedAt = Clock::instance().now()});
}

void MediaServerSourceFormModel::save() {
    if (isLoading_ || !login_)
        return;
    isLoading_ = true;
    emit changed();
    std::optional<MediaSource> source;
    try {
        source = sourceToSave();
    } catch (...) {
        const QString text = describeException(std::current_exception());
        isLoading_ = false;
        emit changed();
        showSnack(trId("common.error") + QStringLiteral(": ") + text, true);
        return;
    }
    const std::optional<CredentialStatus> editedFrom =
        existing_ ? std::optional<CredentialStatus>(existing_->credentialStatus) : std::nullopt;
    // Set only once the source has been built, so a failure above leaves the login with the form.
    // From here reset() and the destructor leave it to saving(), which receives a copy.
    saving_ = true;
    spawn(saving(this, std::move(*source), editedFrom, manager_, kind_, *login_),
          QStringLiteral("saveSource"));
}

// An empty editedFrom means the source is added; otherwise it is updated, with the credential
// status it had when the save began. manager is set whenever a login exists, since signIn()
// fetches it first.
QCoro::Task<> MediaServerSourceFormModel::saving(QPointer<MediaServerSourceFormModel> self,
                                                 MediaSource source,
                                                 std::optional<CredentialStatus> editedFrom,
                                                 std::shared_ptr<SourceManager> manager,
                                                 SourceType kind, Login login) {
    std::exception_ptr failure;
    try {
        if (!editedFrom) {
            QCoro::Task<> adding = manager->addSource(source);
            co_await std::move(adding);
        } else {
            QCoro::Task<> updating = manager->updateSource(source, editedFrom);
            co_await std::move(updating);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self) {
        // Closed while saving: a login the store refused is released like any unsaved one.
        if (failure)
            releaseLogin(*manager, kind, login);
        co_return;
    }
    self->saving_ = false;
    // The login stays in login_ and unsaved, so the user can try again without signing in, and
    // leaving the form still releases it.
    if (failure) {
        self->isLoading_ = false;
        if (const auto text = vaultTextOf(failure)) {
            self->setStatus(*text, false);
            emit self->changed();
        } else {
            emit self->changed();
            self->showSnack(trId("common.error") + QStringLiteral(": ") +
                                describeException(failure),
                            true);
        }
        co_return;
    }
    // Set before saved() is emitted: the caller closes the form on that signal, and the destructor
    // would otherwise release the token that was just stored.
    self->loginSaved_ = true;
    if (self->container().exists(sourcesProvider))
        self->container().read(sourcesProvider).resubscribe();
    emit self->saved();
    self->showSnack(!editedFrom ? trId("sources.added", {source.name}) : trId("sources.form.updated"),
                    false);
}

void MediaServerSourceFormModel::showSnack(const QString& text, bool error) {
    // Without a router there is nowhere to show the message, and it is dropped silently.
    if (!container().exists(routerProvider))
        return;
    container()
        .read(routerProvider)
        .snackBars()
        .show({.text = text, .floating = true, .tone = error ? SnackBarTone::error : SnackBarTone::plain});
}

} // namespace kestro
