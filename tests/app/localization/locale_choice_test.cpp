/*
 * Checks which interface language results from the stored choice and the device's languages, both
 * at start and when the user picks one. The fixtures replace the device's language list, put a
 * choice in a preferences store, run a start or a LocaleNotifier call, and read the outcome from
 * LocaleSettings. The two starts work on the process's shared store, the notifier on stores in a
 * temporary folder. LocaleSettings is one object for the whole process, so the fixture sets it to
 * English before and after each test.
 */
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/startup.h"
#include "core/localization/app_locale.h"
#include "core/localization/locale_notifier.h"
#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_store.h"
#include "presentation/pages/storage_failure/wait_for_database_location.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

using namespace kestro;
using kestro::test::runTask;
using kestro::test::runTaskFailure;

namespace {

// The process's one preferences store, which the storage-failure start opens afresh, lives
// in a config folder of this test binary's own.
PreferencesStore& sharedStore() {
    // Static, so the folder stays until the process ends, as the shared store goes on using it
    // after the first test.
    static QTemporaryDir home;
    // The initializer runs once, on the first call, and must stay ahead of
    // PreferencesStore::shared(): the variable has to name the temporary folder before the store
    // works out its path.
    static const bool pointed = [] {
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath("config")));
        return true;
    }();
    (void)pointed;
    return *runTask(PreferencesStore::shared().wait());
}

// No value removes the key rather than storing something in its place, so a case can tell a choice
// never made from a stored "system".
void store(PreferencesStore& prefs, const std::optional<QString>& value) {
    if (value)
        runTask(prefs.setString(kAppLocalePreference, *value));
    else
        runTask(prefs.remove(kAppLocalePreference));
}

// sendEvent delivers before it returns, so callers can check the locale on the next line without
// running an event loop. The event may live on the stack for the same reason.
void reportDeviceLanguagesChanged() {
    QEvent change(QEvent::LocaleChange);
    QCoreApplication::sendEvent(QCoreApplication::instance(), &change);
}

// Base of the locale tests. The order within a test matters: store the choice and set the device
// list first, then run the start, because a new list alone is not noticed.
class LocaleChoiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        device({"en-US"});
        LocaleSettings::instance().setLocale(AppLocale::en);
    }
    void TearDown() override { LocaleSettings::instance().setLocale(AppLocale::en); }
    // Replaces the answer given from now on. It does not announce a change; for that a test also
    // calls reportDeviceLanguagesChanged().
    void device(QStringList languages) {
        deviceLanguages_->read = [languages = std::move(languages)] { return languages; };
    }
    ScopedInstance<DeviceLanguagesSource> deviceLanguages_{DeviceLanguagesSource{}};
    static AppLocale current() { return LocaleSettings::instance().currentLocale(); }
    static bool following() { return LocaleSettings::instance().followsDevice(); }
};

// The first language in the list decides: {"en-US", "zh-CN"} gives English, and {"fr-CA", "zh"}
// gives English too, although Chinese comes second. Any script, region or separator after "zh" is
// accepted, and an empty list gives English.
TEST_F(LocaleChoiceTest, DeviceLanguagesResolveToEnglishOrChinese) {
    const std::vector<std::pair<QStringList, AppLocale>> cases = {
        {{"zh-Hant-TW"}, AppLocale::zh},
        {{"zh-CN"}, AppLocale::zh},
        {{"zh_CN"}, AppLocale::zh},
        {{"zh-HK"}, AppLocale::zh},
        {{"zh-Hans"}, AppLocale::zh},
        {{"zh"}, AppLocale::zh},
        {{"zh-TW", "en"}, AppLocale::zh},
        {{"en-US", "zh-CN"}, AppLocale::en},
        {{"fr"}, AppLocale::en},
        {{"fr-CA", "zh"}, AppLocale::en},
        {{"ja-JP"}, AppLocale::en},
        {{"und"}, AppLocale::en},
        {{"C"}, AppLocale::en},
        {{""}, AppLocale::en},
        {{}, AppLocale::en},
    };
    for (const auto& [languages, expected] : cases) {
        EXPECT_EQ(AppLocaleUtils::fromDeviceLanguages(languages), expected)
            << languages.join(',').toStdString();
        // The same list again, now through the device source and LocaleSettings, to show that
        // useDeviceLocale() reaches the same answer and marks the locale as following the device.
        device(languages);
        LocaleSettings::instance().useDeviceLocale();
        EXPECT_EQ(current(), expected) << languages.join(',').toStdString();
        EXPECT_TRUE(following());
    }
}

// The main start takes only an exact tag; the storage-failure start parses the stored tag.
TEST_F(LocaleChoiceTest, TheMainStartAndTheStorageFailureStart) {
    struct Case {
        std::optional<QString> stored;
        QStringList device;
        AppLocale mainStart;
        AppLocale storageFailureStart;
        bool follows;
    };
    const auto en = AppLocale::en;
    const auto zh = AppLocale::zh;
    // The starts part ways on tags such as "zh-CN": the main start finds no exact match and takes
    // English, the storage-failure start reads the language and takes Chinese. An unknown "fr"
    // gives English in both, even on a Chinese device, and does not count as following it.
    const std::vector<Case> cases = {
        {std::nullopt, {"zh-Hant-TW"}, zh, zh, true},
        {std::nullopt, {"en-US"}, en, en, true},
        {std::nullopt, {}, en, en, true},
        {"system", {"zh-CN"}, zh, zh, true},
        {"system", {"fr-FR"}, en, en, true},
        {"zh", {"en-US"}, zh, zh, false},
        {"en", {"zh-Hans-CN"}, en, en, false},
        {"zh-CN", {"en-US"}, en, zh, false},
        {"zh_TW", {"en-US"}, en, zh, false},
        {"fr", {"zh-CN"}, en, en, false},
        {"", {"zh-CN"}, en, en, false},
    };
    // It has to be the shared store: applySavedLocale() takes no store as argument, so a private
    // one would never reach it.
    PreferencesStore& prefs = sharedStore();
    for (const auto& c : cases) {
        SCOPED_TRACE((c.stored.value_or("(absent)") + " on " + c.device.join(',')).toStdString());
        store(prefs, c.stored);
        device(c.device);

        // Begins from the opposite language, so a start that switched nothing would fail. For an
        // expected zh the locale is en beforehand, and the other way round.
        LocaleSettings::instance().setLocale(c.mainStart == en ? zh : en);
        applyStoredLocale(prefs);
        EXPECT_EQ(current(), c.mainStart);
        EXPECT_EQ(following(), c.follows);

        // Reset again, or the main start's result could pass for that of the storage-failure
        // start.
        LocaleSettings::instance().setLocale(c.storageFailureStart == en ? zh : en);
        runTask(storage_failure::applySavedLocale());
        EXPECT_EQ(current(), c.storageFailureStart);
        EXPECT_EQ(following(), c.follows);

        // Neither start writes the preference.
        EXPECT_EQ(prefs.getString(kAppLocalePreference), c.stored);
    }
}

TEST_F(LocaleChoiceTest, AStartThatFollowsTheDeviceSwitchesWhenItsLanguagesChange) {
    PreferencesStore& prefs = sharedStore();
    store(prefs, QStringLiteral("system"));
    applyStoredLocale(prefs);
    ASSERT_EQ(current(), AppLocale::en);

    device({"zh-Hant-TW", "en"});
    reportDeviceLanguagesChanged();
    EXPECT_EQ(current(), AppLocale::zh);
    EXPECT_TRUE(following());

    // An emptied list is a change as well: Chinese falls back to English, and the locale goes on
    // following the device.
    device({});
    reportDeviceLanguagesChanged();
    EXPECT_EQ(current(), AppLocale::en);
    EXPECT_TRUE(following());

    // A fixed choice is not moved by the device.
    store(prefs, QStringLiteral("en"));
    // Running the start again with "en" stored ends the following, so the Chinese list reported
    // next has no effect.
    applyStoredLocale(prefs);
    device({"zh-CN"});
    reportDeviceLanguagesChanged();
    EXPECT_EQ(current(), AppLocale::en);
}

// Gives each test a store file in its own temporary folder, so choices made through a notifier do
// not reach the shared store. Declare the store before the notifier, which works on it by
// reference and must be destroyed first.
class LocaleNotifierTest : public LocaleChoiceTest {
protected:
    std::unique_ptr<PreferencesStore> openStore(const QString& name = "prefs.json") {
        return runTask(PreferencesStore::open(temp.filePath(name)));
    }
    test::TempDir temp;
};

TEST_F(LocaleNotifierTest, TheFirstStateFollowsTheStoredChoiceWithoutSwitching) {
    struct Case {
        std::optional<QString> stored;
        QStringList device;
        LocaleState expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, {"zh-Hant-TW"}, {AppLocale::zh, true}},
        {"system", {"en-GB"}, {AppLocale::en, true}},
        {"zh", {"en-US"}, {AppLocale::zh, false}},
        {"en", {"zh-CN"}, {AppLocale::en, false}},
        {"fr", {"zh-CN"}, {AppLocale::en, false}},
        {"zh-CN", {"zh-CN"}, {AppLocale::en, false}},
    };
    auto prefs = openStore();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("(absent)").toStdString());
        store(*prefs, c.stored);
        device(c.device);
        // Made anew for each case, after the choice and the device list are in place. Its state
        // may say Chinese while LocaleSettings still holds the English from SetUp, as in the first
        // case.
        LocaleNotifier notifier(*prefs);
        EXPECT_EQ(notifier.state(), c.expected);
        EXPECT_EQ(current(), AppLocale::en) << "reading the state switches nothing";
        EXPECT_EQ(prefs->getString(kAppLocalePreference), c.stored) << "and writes nothing";
    }
}

TEST_F(LocaleNotifierTest, PickingALanguageStoresItSwitchesAndPublishes) {
    auto prefs = openStore();
    device({"zh-CN"});
    LocaleNotifier notifier(*prefs);
    ASSERT_EQ(notifier.state(), (LocaleState{AppLocale::zh, true}));
    // Counts publications. Picking Chinese on a Chinese device keeps the language but turns {zh,
    // true} into {zh, false}, and that alone must publish once.
    int published = 0;
    QObject::connect(&notifier, &NotifierBase::changed, [&] { ++published; });

    runTask(notifier.setLocale(AppLocale::zh));
    EXPECT_EQ(prefs->getString(kAppLocalePreference), "zh");
    EXPECT_EQ(current(), AppLocale::zh);
    EXPECT_FALSE(following());
    EXPECT_EQ(notifier.state(), (LocaleState{AppLocale::zh, false}));
    EXPECT_EQ(published, 1);

    // "System Default" on an English device: English, following the device in the state
    // only; device changes are not followed until the next start.
    device({"en-US"});
    runTask(notifier.useSystemLocale());
    EXPECT_EQ(prefs->getString(kAppLocalePreference), "system");
    EXPECT_EQ(current(), AppLocale::en);
    EXPECT_EQ(notifier.state(), (LocaleState{AppLocale::en, true}));
    EXPECT_FALSE(following());
    device({"zh-CN"});
    reportDeviceLanguagesChanged();
    EXPECT_EQ(current(), AppLocale::en);

    // The next start reads the stored choice.
    auto reopened = runTask(PreferencesStore::open(prefs->path()));
    EXPECT_EQ(reopened->getString(kAppLocalePreference), "system");
}

TEST_F(LocaleNotifierTest, AFailedWriteSwitchesNothing) {
    // An ordinary file takes the name the store's folder would need, so nothing can be written at
    // "blocker/prefs.json". Opening the store still succeeds; only the writes fail.
    QFile blocker(temp.filePath("blocker"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto prefs = openStore(QStringLiteral("blocker/prefs.json"));
    LocaleNotifier notifier(*prefs);
    const LocaleState before = notifier.state();

    EXPECT_TRUE(runTaskFailure(notifier.setLocale(AppLocale::zh)));
    EXPECT_EQ(current(), AppLocale::en);
    EXPECT_EQ(notifier.state(), before);

    // Starts the second half from Chinese with an English device: had useSystemLocale() switched
    // before its write failed, the locale would now be English.
    LocaleSettings::instance().setLocale(AppLocale::zh);
    device({"en-US"});
    EXPECT_TRUE(runTaskFailure(notifier.useSystemLocale()));
    EXPECT_EQ(current(), AppLocale::zh);
    EXPECT_EQ(notifier.state(), before);
}

TEST_F(LocaleNotifierTest, TwoQuickChoicesEndInTheOrderOfTheirWrites) {
    auto prefs = openStore();
    LocaleNotifier notifier(*prefs);
    // Both calls are made before either is waited for, so the two writes can overlap. Locale,
    // state and stored value must all agree on the later choice.
    auto first = notifier.setLocale(AppLocale::zh);
    auto second = notifier.setLocale(AppLocale::en);
    runTask(std::move(first));
    runTask(std::move(second));
    EXPECT_EQ(current(), AppLocale::en);
    EXPECT_EQ(notifier.state(), (LocaleState{AppLocale::en, false}));
    EXPECT_EQ(prefs->getString(kAppLocalePreference), "en");
}

TEST(LocaleChoicesTest, TheDialogOffersEnglishThenSimplifiedChinese) {
    const QList<LocaleChoice> expected = {
        {QStringLiteral("English"), QStringLiteral("🇺🇸"), AppLocale::en},
        {QStringLiteral("简体中文"), QStringLiteral("🇨🇳"), AppLocale::zh},
    };
    // List equality covers the order too, so swapping the two entries fails.
    EXPECT_EQ(LocaleNotifier::availableLocales(), expected);
}

} // namespace
