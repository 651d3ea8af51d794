#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <optional>

namespace kestro {

class ProviderContainer;

// The settings page: each row's value as the holders that own it publish it, and the row's
// action. The page keeps nothing; every change is stored at once by its holder.
class SettingsPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool resumePlayback READ resumePlayback NOTIFY changed)
    Q_PROPERTY(QString speedText READ speedText NOTIFY changed)
    Q_PROPERTY(bool speedBoostEnabled READ speedBoostEnabled NOTIFY changed)
    Q_PROPERTY(QString multiplierText READ multiplierText NOTIFY changed)
    Q_PROPERTY(bool danmakuEnabled READ danmakuEnabled NOTIFY changed)
    Q_PROPERTY(bool autoSkipIntro READ autoSkipIntro NOTIFY changed)
    Q_PROPERTY(bool autoSkipCredits READ autoSkipCredits NOTIFY changed)
    Q_PROPERTY(QString tagsText READ tagsText NOTIFY changed)
    Q_PROPERTY(QString credentialLabel READ credentialLabel NOTIFY changed)
    Q_PROPERTY(bool credentialNoticePending READ credentialNoticePending NOTIFY changed)
    Q_PROPERTY(QString languageText READ languageText NOTIFY changed)
    // The Update section's tile: "sparkle" (the native updater), "apk" (the package-download
    // flow) or "none" (no section).
    Q_PROPERTY(QString updateKind READ updateKind CONSTANT)
    Q_PROPERTY(QString versionText READ versionText NOTIFY changed)

public:
    explicit SettingsPageModel(QObject* parent = nullptr);

    bool resumePlayback() const;
    QString speedText() const;
    bool speedBoostEnabled() const;
    QString multiplierText() const;
    bool danmakuEnabled() const;
    bool autoSkipIntro() const;
    bool autoSkipCredits() const;
    QString tagsText() const;
    QString credentialLabel() const;
    bool credentialNoticePending() const;
    QString languageText() const;
    QString updateKind() const;
    QString versionText() const;

    // Starts following the holders; the page calls it once it stands.
    Q_INVOKABLE void start();

    Q_INVOKABLE void toggleResumePlayback();
    Q_INVOKABLE void openSpeedMenu();
    Q_INVOKABLE void toggleSpeedBoost();
    Q_INVOKABLE void openMultiplierMenu();
    Q_INVOKABLE void toggleDanmaku();
    Q_INVOKABLE void openDanmakuServers();
    Q_INVOKABLE void toggleAutoSkipIntro();
    Q_INVOKABLE void toggleAutoSkipCredits();
    Q_INVOKABLE void openTags();
    Q_INVOKABLE void openCredentialStorage();
    Q_INVOKABLE void resetCredentials();
    Q_INVOKABLE void openLanguageDialog();
    Q_INVOKABLE void openAbout();
    Q_INVOKABLE void openFeedback();
    Q_INVOKABLE void openLicences();
    Q_INVOKABLE void openPrivacyPolicy();

signals:
    void changed();

private:
    ProviderContainer& container() const;
    QCoro::Task<> pickSpeed();
    QCoro::Task<> pickMultiplier();
    QCoro::Task<> pickLanguage();
    // Hands the link to the opener when it takes it; otherwise the feedback failure shows.
    void openLink(const std::optional<QUrl>& url);

    bool started_ = false;
};

} // namespace kestro
