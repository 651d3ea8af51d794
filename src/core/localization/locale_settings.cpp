/*
 * Switches the interface between English and Chinese by adding and removing translators on the
 * application object. The public setters and the device's change event all end in switchTo(),
 * which updates the tables first, then has the attached QML engines retranslate, then emits
 * localeChanged(). Qt asks the translator installed last first, so the order of installation
 * decides which table wins.
 */
#include "core/localization/locale_settings.h"

#include "core/logging/debug_console.h"

#include <QCoreApplication>
#include <QEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <vector>

namespace kestro {

namespace {

std::unique_ptr<QTranslator> loadTable(const QString& name) {
    auto translator = std::make_unique<QTranslator>();
    // A missing table is only reported; the empty translator is still returned, so the members
    // that hold it are never null.
    if (!translator->load(QStringLiteral(":/i18n/%1.qm").arg(name)))
        debugConsole(QStringLiteral("[LocaleSettings] text table missing: ") + name);
    return translator;
}

// Qt's own texts (the standard dialog buttons, the Quick dialogs' labels) in Chinese, from the
// catalogs Qt installs beside itself (Debian: qt6-translations-l10n).
std::vector<std::unique_ptr<QTranslator>> loadQtChineseTables() {
    std::vector<std::unique_ptr<QTranslator>> tables;
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    for (const QString& catalog : {QStringLiteral("qtbase"), QStringLiteral("qtdeclarative")}) {
        auto translator = std::make_unique<QTranslator>();
        // Tries names built from catalog, "_" and locale, such as "qtbase_zh_CN.qm". A catalog
        // that fails to load is left out of the list.
        if (translator->load(QLocale(QLocale::Chinese, QLocale::China), catalog,
                              QStringLiteral("_"), folder))
            tables.push_back(std::move(translator));
        else
            debugConsole(QStringLiteral("[LocaleSettings] Qt text table missing: ") + catalog);
    }
    return tables;
}

} // namespace

LocaleSettings& LocaleSettings::instance() {
    // The application object deletes its child at its own end and the QPointer then turns null, so
    // a later application in the same process gets a new instance.
    static QPointer<LocaleSettings> settings;
    if (!settings) {
        settings = new LocaleSettings();
        settings->setParent(QCoreApplication::instance());
    }
    return *settings;
}

LocaleSettings::LocaleSettings()
    : english_(loadTable(QStringLiteral("kestro_en"))),
      chinese_(loadTable(QStringLiteral("kestro_zh"))) {
    // Installed first and never removed, which keeps English below whatever is added later.
    QCoreApplication::installTranslator(english_.get());
    QCoreApplication::instance()->installEventFilter(this);
}

void LocaleSettings::setLocale(AppLocale locale) {
    switchTo(locale, false);
}

void LocaleSettings::useDeviceLocale() {
    switchTo(AppLocaleUtils::fromDeviceLanguages(deviceLanguages()), true);
}

void LocaleSettings::setLocaleRaw(const QString& tag) {
    switchTo(AppLocaleUtils::parseLanguageTag(tag), false);
}

QStringList LocaleSettings::deviceLanguages() {
    if (const auto& source = DeviceLanguagesSource::instance().read)
        return source();
    return QLocale::system().uiLanguages();
}

DeviceLanguagesSource& DeviceLanguagesSource::instance() {
    static DeviceLanguagesSource source;
    return source;
}

void LocaleSettings::deviceLanguagesChanged() {
    if (!followsDevice_)
        return;
    switchTo(AppLocaleUtils::fromDeviceLanguages(deviceLanguages()), true);
}

bool LocaleSettings::eventFilter(QObject* watched, QEvent* event) {
    // A filter on the application object sees the events of other objects too, hence the check of
    // `watched`. The event is passed on, not consumed.
    if (event->type() == QEvent::LocaleChange && watched == QCoreApplication::instance())
        deviceLanguagesChanged();
    return QObject::eventFilter(watched, event);
}

void LocaleSettings::attachEngine(QQmlEngine* engine) {
    // Drops engines destroyed since the last call; the check below keeps an engine from being
    // retranslated twice per switch.
    engines_.removeAll(nullptr);
    if (engine && !engines_.contains(engine))
        engines_.append(engine);
}

void LocaleSettings::switchTo(AppLocale locale, bool followDevice) {
    // Set before the early return, because a call with the current locale may still change whether
    // the device is followed. With `current_` empty, a first switch to English also returns early:
    // nothing is installed and no signal is sent.
    followsDevice_ = followDevice;
    if (currentLocale() == locale) {
        current_ = locale;
        return;
    }
    current_ = locale;
    const bool wantChinese = locale == AppLocale::zh;
    if (wantChinese && !chineseInstalled_) {
        if (!qtChineseLoaded_) {
            qtChinese_ = loadQtChineseTables();
            qtChineseLoaded_ = true;
        }
        // Qt's tables go in before the app's Chinese table, so the app's texts are asked first.
        for (const auto& table : qtChinese_)
            QCoreApplication::installTranslator(table.get());
        QCoreApplication::installTranslator(chinese_.get());
    } else if (!wantChinese && chineseInstalled_) {
        QCoreApplication::removeTranslator(chinese_.get());
        for (const auto& table : qtChinese_)
            QCoreApplication::removeTranslator(table.get());
    }
    chineseInstalled_ = wantChinese;
    engines_.removeAll(nullptr);
    // Bindings read the installed tables when they are re-evaluated, so this has to follow the
    // changes above.
    for (const auto& engine : engines_)
        engine->retranslate();
    emit localeChanged(locale);
}

} // namespace kestro
