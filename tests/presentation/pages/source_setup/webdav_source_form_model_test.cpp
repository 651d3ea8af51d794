/*
 * Saves the WebDAV source form against a real rclone server and checks what arrives at the
 * recording manager. The fixture starts the server over a temporary folder and copies its address
 * and login into the form fields. Saving runs the connection test first, so a wrong password ends
 * in an error text and a right one in a stored source and a saved signal. Editing and prefilling
 * are covered by constructing the form with a stored source or with a prefill.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/pages/source_setup/webdav_source_form_model.h"
#include "registry_testing_manager.h"
#include "support/rclone_webdav.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;

class WebDavSourceForm : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        SourceRegistry::instance().bootstrap();
        // Without a running server no save could pass its test, so a failed start ends the test
        // here with the server's own error.
        ASSERT_TRUE(dav.start(dir.path(), dir.path() + u"/rclone.conf"_s)) << dav.error().toStdString();
    }

    void fill(WebDavSourceFormModel& form, const QString& password) {
        // The trailing blank is deliberate: the form has to cope with it and still reach the
        // server. The name field is left alone, so the form must find a name itself.
        form.fields().serverUrl = dav.serverUrl() + u" "_s;
        form.fields().basePath = dav.options().basePath;
        form.fields().username = dav.options().user;
        form.fields().password = password;
    }

    TempDir dir;
    RcloneWebDav dav;
    RegistryTestingManager manager;
};

TEST_F(WebDavSourceForm, SavesAfterItsTestAndAWrongPasswordStoresNothing) {
    WebDavSourceFormModel wrong(manager, std::nullopt);
    fill(wrong, u"nope"_s);
    // Runs the save to its end, so the error text and the saving flag read below are final.
    runTask(wrong.save());
    EXPECT_TRUE(manager.added.empty());
    EXPECT_TRUE(wrong.errorText().startsWith(u"Connection failed: "_s))
        << wrong.errorText().toStdString();
    EXPECT_FALSE(wrong.saving());

    WebDavSourceFormModel right(manager, std::nullopt);
    fill(right, dav.options().password);
    // The spy has to be connected before the save, or the signal would be missed.
    QSignalSpy saved(&right, &WebDavSourceFormModel::saved);
    runTask(right.save());
    ASSERT_EQ(manager.added.size(), 1u) << right.errorText().toStdString();
    // No name was typed, so the host of the server address becomes the name.
    EXPECT_EQ(manager.added.front().name, u"127.0.0.1"_s);
    EXPECT_EQ(saved.at(0).at(0).toString(), u"Source \"127.0.0.1\" added successfully"_s);
}

TEST_F(WebDavSourceForm, AnEditKeepsTheStoredCustomHeaders) {
    WebdavConfig config;
    config.serverUrl = dav.serverUrl();
    config.basePath = dav.options().basePath;
    config.username = dav.options().user;
    config.password = dav.options().password;
    config.customHeaders = TextMap{{u"X-Token"_s, u"t"_s}};
    const MediaSource stored = MediaSource::webdav(config, u"Home"_s);

    WebDavSourceFormModel editing(manager, stored);
    // The stored source carries a custom header, and the form opens with its advanced part
    // unfolded.
    EXPECT_TRUE(editing.advancedOpen());
    editing.fields().name = u"Home NAS"_s;
    runTask(editing.save());
    ASSERT_EQ(manager.updated.size(), 1u) << editing.errorText().toStdString();
    // Only the name was edited, so the headers and the id must come through unchanged; a new id
    // would make this a different source.
    const WebdavConfig saved = manager.updated.front().configByKind<WebdavConfig>();
    EXPECT_EQ(saved.customHeaders, config.customHeaders);
    EXPECT_EQ(manager.updated.front().name, u"Home NAS"_s);
    EXPECT_EQ(manager.updated.front().id, stored.id);

    WebDavSourceFormModel prefilled(manager, std::nullopt,
                                    WebDavSourceFormModel::Prefill{u"nas"_s, 8080, false, u"N"_s});
    EXPECT_EQ(prefilled.fields().serverUrl, u"http://nas:8080"_s);
    EXPECT_EQ(prefilled.fields().name, u"N"_s);
}

} // namespace
} // namespace kestro::test
