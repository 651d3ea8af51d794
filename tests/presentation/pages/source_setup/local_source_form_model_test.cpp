#include <QDir>
#include <QSignalSpy>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "data/models/local_config.h"
#include "presentation/pages/source_setup/local_source_form_model.h"
#include "support/run_task.h"
#include "support/temp_dir.h"
#include "support/unscripted_sources.h"
#include "toolkit/method_channel.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;

class StoringManager : public UnscriptedSourceManager {
public:
    std::vector<MediaSource> added;
    std::vector<MediaSource> updated;
    QCoro::Task<> addSource(MediaSource source) override {
        added.push_back(std::move(source));
        co_return;
    }
    QCoro::Task<> updateSource(MediaSource source, std::optional<CredentialStatus>) override {
        updated.push_back(std::move(source));
        co_return;
    }
};

// What the picker double does when asked.
struct PickerScript {
    std::optional<QString> path;
    std::optional<QString> failureCode;
};

class LocalSourceForm : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        films = dir.path() + u"/Media/Films"_s;
        ASSERT_TRUE(QDir().mkpath(films));
    }

    std::unique_ptr<LocalSourceFormModel> form(std::optional<MediaSource> existing = {},
                                               bool bookmarkFails = false) {
        auto saver = [bookmarkFails](QString path) -> QCoro::Task<BookmarkSaveResult> {
            if (bookmarkFails)
                co_return BookmarkSaveResult{false, std::nullopt, u"denied"_s};
            co_return BookmarkSaveResult{true, u"bm:"_s + path, std::nullopt};
        };
        return std::make_unique<LocalSourceFormModel>(manager, access, std::move(existing),
                                                      LocalSourceFormModel::PermissionCheck(),
                                                      saver);
    }

    TempDir dir;
    QString films;
    PickerScript script;
    LocalDirectoryAccess access{[this]() -> QCoro::Task<std::optional<QString>> {
        if (script.failureCode)
            throw PlatformException(*script.failureCode, u"no"_s);
        // A copy: co_return of the member would move it out of the script.
        std::optional<QString> path = script.path;
        co_return path;
    }};
    StoringManager manager;
};

TEST_F(LocalSourceForm, APickFillsPathBookmarkAndAnEmptyName) {
    script.path = films;
    auto model = form();
    runTask(model->browse());
    EXPECT_EQ(model->path(), films);
    EXPECT_EQ(model->bookmark(), u"bm:"_s + films);
    EXPECT_EQ(model->name(), u"Films"_s);
    EXPECT_EQ(model->pickNote(), QString());

    QSignalSpy saved(model.get(), &LocalSourceFormModel::saved);
    runTask(model->save());
    ASSERT_EQ(manager.added.size(), 1u) << model->errorText().toStdString();
    EXPECT_EQ(saved.at(0).at(0).toString(), u"Source \"Films\" added successfully"_s);
    EXPECT_EQ(manager.added.front().configByKind<LocalConfig>().bookmarkData, u"bm:"_s + films);

    // A typed name stays; a failed bookmark leaves none.
    auto named = form(std::nullopt, true);
    named->setName(u"Movies"_s);
    runTask(named->browse());
    EXPECT_EQ(named->name(), u"Movies"_s);
    EXPECT_EQ(named->path(), films);
    EXPECT_EQ(named->bookmark(), std::nullopt);
}

TEST_F(LocalSourceForm, PickFailuresAndCancelsLeaveTheirNote) {
    const struct {
        PickerScript script;
        QString note;
        bool failure;
    } cases[] = {
        {{std::nullopt, u"invalid_format_type"_s}, u"This device has no folder picker"_s, true},
        {{std::nullopt, u"unknown_path"_s}, u"Kestro can't open the chosen folder by its path"_s, true},
        {{std::nullopt, u"boom"_s}, u"Couldn't open the folder picker"_s, true},
        {{std::nullopt, u"already_active"_s}, QString(), false},
    };
    for (const auto& c : cases) {
        script = c.script;
        auto model = form();
        runTask(model->browse());
        EXPECT_EQ(model->pickNote(), c.note) << c.script.failureCode->toStdString();
        EXPECT_EQ(model->pickNoteIsFailure(), c.failure);
        EXPECT_EQ(model->path(), QString());
        // The next browse clears the note, even when it is cancelled.
        script = {};
        runTask(model->browse());
        EXPECT_EQ(model->pickNote(), QString());
    }
}

TEST_F(LocalSourceForm, SavesOnlyAnExistingDirectoryAndEditsKeepTheBookmark) {
    auto model = form();
    model->setPath(u"   "_s);
    runTask(model->save());
    EXPECT_EQ(model->errorText(), u"Directory does not exist"_s);
    EXPECT_TRUE(manager.added.empty());
    model->setPath(QString());
    EXPECT_EQ(model->pathError(), u"Select a directory"_s);

    LocalConfig config;
    config.rootPath = films;
    config.bookmarkData = u"stored"_s;
    const MediaSource stored = MediaSource::local(config, u"Films"_s);
    auto editing = form(stored);
    editing->setPath(films + u"/"_s);
    editing->setName(QString());
    QSignalSpy saved(editing.get(), &LocalSourceFormModel::saved);
    runTask(editing->save());
    ASSERT_EQ(manager.updated.size(), 1u) << editing->errorText().toStdString();
    EXPECT_EQ(saved.at(0).at(0).toString(), u"Source updated successfully"_s);
    const MediaSource updated = manager.updated.front();
    EXPECT_EQ(updated.id, stored.id);
    // A path ending in "/" takes its last part, never an empty name.
    EXPECT_EQ(updated.name, u"Films"_s);
    EXPECT_EQ(updated.configByKind<LocalConfig>().bookmarkData, u"stored"_s);
}

TEST_F(LocalSourceForm, ARefusedPermissionStopsBrowseAndSave) {
    script.path = films;
    auto model = std::make_unique<LocalSourceFormModel>(
        manager, access, std::nullopt,
        [] { return StorageAccess{false, StoragePermissionKind::readExternalStorage}; });
    QSignalSpy asked(model.get(), &LocalSourceFormModel::permissionRequired);
    runTask(model->browse());
    model->setPath(films);
    runTask(model->save());
    EXPECT_EQ(asked.size(), 2);
    EXPECT_EQ(asked.at(0).at(0).value<StoragePermissionKind>(),
              StoragePermissionKind::readExternalStorage);
    EXPECT_EQ(model->bookmark(), std::nullopt);
    EXPECT_TRUE(manager.added.empty());
}

} // namespace
} // namespace kestro::test
