/*
 * Drives the switch that turns danmaku on, including the notice it may show first and what ends up
 * in the preferences file. The fixture wires a container with a store on a temporary file and a
 * replaceable list of device languages. A test starts the switch as a task, which waits while the
 * notice is open, then pops the route with an answer and reads the task's result, the provider's
 * state and the file.
 */
#include <QFile>
#include <gtest/gtest.h>
#include <memory>
#include <nlohmann/json.hpp>

#include "core/localization/locale_settings.h"
#include "core/preferences/preferences_providers.h"
#include "core/preferences/preferences_store.h"
#include "presentation/providers/app_providers.h"
#include "presentation/providers/settings_providers.h"
#include "presentation/widgets/media/danmaku_switch.h"
#include "router/app_router.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::test {
namespace {

// The switch over a real preferences file and a router without a view: the test answers the
// notice by popping its route.
class DanmakuSwitchTest : public TempDirTest {
protected:
    // Held by pointer so that the destructor can choose the moment it goes, after the pending
    // writes and before the temporary directory of the base class.
    std::unique_ptr<ProviderContainer> registry = std::make_unique<ProviderContainer>();
    DanmakuSwitchTest() {
        LocaleSettings::instance().setLocale(AppLocale::en);
        // The lambda reads the member on each call, so a test can change `languages` after
        // construction and the switch sees the new list.
        DeviceLanguagesSource::instance().read = [this] { return languages; };
        auto opened = runTask(PreferencesStore::open(temp.filePath("prefs.json")));
        // The raw pointer is taken before ownership moves into the container. It is only borrowed
        // and is valid as long as the container keeps the store.
        store = opened.get();
        container().provide(sharedPreferencesProvider,
                            std::shared_ptr<PreferencesStore>(std::move(opened)));
    }
    ~DanmakuSwitchTest() override {
        // Background writes finish before the store goes.
        runTask(store->settle());
        registry.reset();
    }

    ProviderContainer& container() { return *registry; }
    AppRouter& router() { return container().read(routerProvider); }
    DanmakuEnabledNotifier& danmaku() { return container().read(danmakuEnabledProvider); }
    bool noticeOpen() { return router().currentRoute() && router().currentRoute()->isModal(); }
    // Reads the value from disk, not from memory, so pending writes are settled first. A file that
    // can't be opened and a key that is absent both give a JSON null, which is why the tests
    // compare with nullptr.
    nlohmann::json stored(const char* key) {
        runTask(store->settle());
        QFile file(temp.filePath("prefs.json"));
        if (!file.open(QIODevice::ReadOnly))
            return nullptr;
        return nlohmann::json::parse(file.readAll().toStdString()).value(key, nlohmann::json());
    }

    ScopedInstance<DeviceLanguagesSource> deviceLanguages_{DeviceLanguagesSource{}};
    QStringList languages{QStringLiteral("en-US")};
    PreferencesStore* store = nullptr;
};

TEST_F(DanmakuSwitchTest, OnAnEnglishSystemOnlyEnableInTheOneNoticeSwitchesOn) {
    ASSERT_FALSE(danmaku().state());
    // The task is started but not awaited: it can't finish until the notice is answered, and that
    // happens further down in this same test.
    auto first = startTask(setDanmakuEnabled(container(), true));
    ASSERT_TRUE(noticeOpen());
    AppRoute* notice = router().currentRoute();
    const QVariantMap shown = notice->component().properties;
    EXPECT_EQ(shown.value("title").toString(), "Chinese danmaku only");
    EXPECT_EQ(shown.value("cancelLabel").toString(), "Cancel");
    EXPECT_EQ(shown.value("confirmLabel").toString(), "Enable");
    // A second call while the notice is open answers at once and opens nothing more.
    EXPECT_FALSE(runTask(setDanmakuEnabled(container(), true)));
    EXPECT_EQ(router().currentRoute(), notice);

    router().pop(false);
    EXPECT_FALSE(runTask(first.wait()));
    EXPECT_FALSE(danmaku().state());
    // Cancelling stores no acknowledgement, so the next attempt shows the notice again.
    EXPECT_EQ(stored("danmaku_lang_notice_ack"), nullptr);

    // Dismissed without an answer: the same as Cancel.
    auto dismissed = startTask(setDanmakuEnabled(container(), true));
    ASSERT_TRUE(noticeOpen());
    router().pop();
    EXPECT_FALSE(runTask(dismissed.wait()));

    auto enabled = startTask(setDanmakuEnabled(container(), true));
    ASSERT_TRUE(noticeOpen());
    router().pop(true);
    EXPECT_TRUE(runTask(enabled.wait()));
    EXPECT_TRUE(danmaku().state());
    // Enable writes two keys, the acknowledgement and the switch itself.
    EXPECT_EQ(stored("danmaku_lang_notice_ack"), true);
    EXPECT_EQ(stored("danmaku_enabled"), true);

    // Acknowledged: later switches store at once, and switching off never asks.
    EXPECT_FALSE(runTask(setDanmakuEnabled(container(), false)));
    EXPECT_TRUE(runTask(setDanmakuEnabled(container(), true)));
    EXPECT_FALSE(noticeOpen());
}

TEST_F(DanmakuSwitchTest, OnAChineseSystemNoNoticeIsShown) {
    languages = {QStringLiteral("zh-CN")};
    danmaku().set(false);
    EXPECT_TRUE(runTask(setDanmakuEnabled(container(), true)));
    EXPECT_FALSE(noticeOpen());
    EXPECT_EQ(stored("danmaku_enabled"), true);
    // No notice was shown, so nothing was acknowledged, although the switch is on.
    EXPECT_EQ(stored("danmaku_lang_notice_ack"), nullptr);
}

} // namespace
} // namespace kestro::test
