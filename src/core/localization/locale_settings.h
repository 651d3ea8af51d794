#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QStringList>
#include <QTranslator>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "core/localization/app_locale.h"

namespace kestro {

// Where the device languages come from: QLocale::uiLanguages() while `read` is empty. Tests
// drive the device language with ScopedInstance<DeviceLanguagesSource>.
struct DeviceLanguagesSource {
    std::function<QStringList()> read;
    static DeviceLanguagesSource& instance();
};

// The locale switcher: which text table is current. The English translator is always
// installed and the Chinese one sits above it while Chinese is current, so a text the Chinese
// table lacks shows in English, never as its id. One instance for the app, made on first use
// (after the application object exists) and owned by it.
class LocaleSettings : public QObject {
    Q_OBJECT
public:
    static LocaleSettings& instance();

    // Makes the locale current; device language changes are no longer followed.
    void setLocale(AppLocale locale);
    // Makes the device's language current and follows its changes.
    void useDeviceLocale();
    // Parses a language tag ("zh-CN" gives Chinese, anything unknown English) and makes it
    // current; device language changes are no longer followed.
    void setLocaleRaw(const QString& tag);

    // English until the first switch.
    AppLocale currentLocale() const { return current_.value_or(AppLocaleUtils::baseLocale); }
    bool followsDevice() const { return followsDevice_; }

    // The device's preferred languages, most preferred first. Reads QLocale::uiLanguages(),
    // which honours LANGUAGE.
    static QStringList deviceLanguages();

    // Engines whose bindings are re-evaluated on a switch.
    void attachEngine(QQmlEngine* engine);

signals:
    void localeChanged(kestro::AppLocale locale);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    LocaleSettings();
    void switchTo(AppLocale locale, bool followDevice);
    // The platform's report that the preferred languages changed (the application's
    // QEvent::LocaleChange; Linux sends none). While device changes are followed, the tables
    // switch to the device's language now.
    void deviceLanguagesChanged();

    std::optional<AppLocale> current_;
    bool followsDevice_ = false;
    std::unique_ptr<QTranslator> english_;
    std::unique_ptr<QTranslator> chinese_;
    bool chineseInstalled_ = false;
    // Qt's own Chinese tables, read at the first switch to Chinese; under the app's tables.
    std::vector<std::unique_ptr<QTranslator>> qtChinese_;
    bool qtChineseLoaded_ = false;
    QList<QPointer<QQmlEngine>> engines_;
};

} // namespace kestro
