#pragma once

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <memory>
#include <optional>
#include <qqmlintegration.h>
#include <vector>

#include "domain/media/media_item.h"
#include "domain/sources/credentials_unavailable_exception.h"
#include "presentation/pages/media_server/media_server_item_actions.h"
#include "toolkit/async/cancellable_timer.h"

namespace kestro {

class MediaServerAdapterBase;
class ProviderContainer;

// The search page of one media server: a search 300 ms after the last change of the text (or
// at once on submit), at most 50 hits, and the current query decides which answer shows.
class SourceSearchPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    // Set once, before start().
    Q_PROPERTY(QString sourceId MEMBER sourceId_ NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isUnsupported READ isUnsupported NOTIFY changed)
    Q_PROPERTY(QString errorText READ errorText NOTIFY changed)
    Q_PROPERTY(bool hasError READ hasError NOTIFY changed)
    Q_PROPERTY(bool hasCredentialFailure READ hasCredentialFailure NOTIFY changed)
    Q_PROPERTY(QString credentialStatus READ credentialStatus NOTIFY changed)
    Q_PROPERTY(QString currentQuery READ currentQuery NOTIFY changed)
    Q_PROPERTY(QVariantList cards READ cards NOTIFY changed)

public:
    static constexpr std::chrono::milliseconds debounce{300};
    static constexpr int resultLimit = 50;

    explicit SourceSearchPageModel(QObject* parent = nullptr);
    ~SourceSearchPageModel() override;

    void setContainer(ProviderContainer* container) { container_ = container; }
    // The debounce's timers; empty means the view timers.
    void setTimers(CancellableTimerStarter timers) { timers_ = std::move(timers); }

    bool isLoading() const { return isLoading_; }
    bool isUnsupported() const { return isUnsupported_; }
    QString errorText() const { return errorText_.value_or(QString()); }
    bool hasError() const { return errorText_.has_value(); }
    bool hasCredentialFailure() const { return credentialFailure_.has_value(); }
    QString credentialStatus() const;
    QString currentQuery() const { return currentQuery_; }
    const std::vector<MediaItem>& results() const { return results_; }
    QVariantList cards() const;

    Q_INVOKABLE void start();
    QCoro::Task<> initAdapter();
    // The field's change: a search 300 ms after the last one; an empty text clears at once.
    Q_INVOKABLE void onSearchChanged(const QString& text);
    // The keyboard's submit, and Retry: a search at once.
    Q_INVOKABLE void submit(const QString& query);
    QCoro::Task<> performSearch(QString query);
    Q_INVOKABLE void reloadAfterCredentials();

    Q_INVOKABLE void tapItem(int index);
    Q_INVOKABLE QVariantList quickActions(int index) const;
    Q_INVOKABLE void runQuickAction(int index, const QString& action);

signals:
    void changed();

private:
    ProviderContainer& container() const;
    MediaServerItemActions& actions();
    void searchAgain();

    ProviderContainer* container_ = nullptr;
    CancellableTimerStarter timers_;
    QString sourceId_;
    std::shared_ptr<MediaServerAdapterBase> searchable_;
    bool isLoading_ = false;
    bool isUnsupported_ = false;
    std::optional<QString> errorText_;
    std::optional<CredentialsUnavailableException> credentialFailure_;
    std::vector<MediaItem> results_;
    QString currentQuery_;
    std::shared_ptr<void> pendingSearch_;
    std::unique_ptr<MediaServerItemActions> actions_;
};

} // namespace kestro
