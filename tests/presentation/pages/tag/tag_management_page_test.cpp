/*
 * Works the tag management page at "/tags/manage" through the app's router, window and QML items,
 * with the tags in a database file. The tests find items by object name, set their properties or
 * send key presses, and read the outcome from the page's model, the dialog's model and the tag
 * manager. Dialogs, focus moves and database jobs finish on later turns of the event loop, so the
 * steps wait for their effect before going on.
 */
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/tag/tag_providers.h"
#include "presentation/pages/tag/tag_management_page_model.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/tag/tag_dialog_model.h"
#include "router/route_pages.h"
#include "support/app_view_fixture.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/unowned.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// "/tags/manage" in the app's root view over a real database.
class TagManagementPageTest : public TempDirTest {
protected:
    TagManagementPageTest() {
        ProviderContainer& c = app.container();
        // The container gets the database and the router before any page is pushed, so a page
        // built later finds both.
        c.provide(databaseProvider, unowned(*db));
        c.provide(routerProvider, unowned(app.router()));
        attachBuiltPages(app.router());
    }

    TagManager& tags() {
        // Reading the manager may start its first load; waiting here lets callers look up tags
        // directly afterwards.
        TagManager& manager = app.container().read(tagManagerProvider);
        EXPECT_TRUE(processEventsUntil([&] { return !manager.state().isLoading; }));
        return manager;
    }
    TagManagementPageModel* open() {
        app.router().push("/tags/manage");
        TagManagementPageModel* model = nullptr;
        // The page and its model are looked up anew on each turn, since the push may not have
        // built them yet. The answer is null if no page turns up before the wait ends.
        processEventsUntil([&] {
            QQuickItem* page = findVisualItem(app.window().contentItem(), "tagManagementPage");
            model = page ? page->property("model").value<TagManagementPageModel*>() : nullptr;
            return model && !model->loading();
        });
        return model;
    }
    // Null while the dialog is not in the window, so the same call serves to wait for it to open
    // and to close.
    TagDialogModel* dialog() {
        QQuickItem* item = findVisualItem(app.window().contentItem(), "tagEditDialog");
        return item ? item->property("model").value<TagDialogModel*>() : nullptr;
    }
    // One line for each row in the model's order, such as "Two 2 videos", so a single comparison
    // checks names, counts and order.
    QStringList usages(TagManagementPageModel& model) {
        QStringList lines;
        for (const QVariant& row : model.tags())
            lines << row.toMap().value("name").toString() + " " + row.toMap().value("usageText").toString();
        return lines;
    }
    // A second apart, past the guards that follow a focus move.
    void key(Qt::Key k) {
        clock.advanceMonotonic(1s);
        QTest::keyPress(&app.window(), k);
        QTest::keyRelease(&app.window(), k);
        // Runs the event loop for 20 ms, as the condition never holds, so that the key's effects
        // land before the next look.
        processEventsUntil([] { return false; }, 20ms);
    }
    QString snackText() { return app.router().snackBars().current().text; }

    ScriptedClock clock;
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    // Declared last and so destroyed first: its container holds db without owning it.
    AppViewFixture app;
};

TEST_F(TagManagementPageTest, CreatingFromTheEmptyStateSavesATrimmedNameAndSaysTagUpdated) {
    TagManagementPageModel* model = open();
    ASSERT_NE(model, nullptr);
    // A key goes to whatever has the focus, so Return is sent only once the button has it.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "tagManagementCreateFirst"; }))
        << app.focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(app.item("tagDialogTitle")->property("text").toString(), "Create New Tag");
    EXPECT_EQ(dialog()->selectedColor(), "#EF4444");

    QQuickItem* field = app.item("tagNameField");
    field->setProperty("text", QStringLiteral("   "));
    EXPECT_FALSE(dialog()->canSubmit()) << "a blank name leaves Save disabled";

    // 51 characters pass the dialog's own check, which here turns down only the blank name; the
    // refusal comes from the store, after submit().
    field->setProperty("text", QString(51, u'n'));
    ASSERT_TRUE(dialog()->canSubmit());
    // The store may refuse before submit() returns, so the busy spell is read as it is published.
    struct Published {
        bool busy;
        bool canSubmit;
    };
    std::vector<Published> published;
    TagDialogModel* shown = dialog();
    const QMetaObject::Connection watching =
        QObject::connect(shown, &TagDialogModel::changed, shown, [&published, shown] {
            published.push_back({shown->busy(), shown->canSubmit()});
        });
    dialog()->submit();
    // When the store has already refused, this holds on the first look. The snapshots collected
    // above are then the only trace of the busy spell.
    const bool settled = processEventsUntil([&] { return dialog() && !dialog()->busy(); });
    // Disconnected before the next submit(), which closes the dialog and would otherwise add to
    // the snapshots.
    QObject::disconnect(watching);
    ASSERT_TRUE(settled);
    ASSERT_FALSE(published.empty());
    EXPECT_TRUE(published.front().busy);
    EXPECT_FALSE(published.front().canSubmit) << "busy: a second press does nothing";
    EXPECT_TRUE(dialog()->canSubmit()) << "the store refused it; the dialog stays with Save enabled";
    EXPECT_TRUE(tags().state().tags.empty());

    field->setProperty("text", QStringLiteral("  Comedy  "));
    dialog()->submit();
    ASSERT_TRUE(processEventsUntil([&] { return dialog() == nullptr; }));
    EXPECT_EQ(snackText(), "Tag updated");
    // The dialog closing and the page's list catching up are separate events, so the row is waited
    // for as well.
    ASSERT_TRUE(processEventsUntil([&] { return model->tags().size() == 1; }));
    EXPECT_EQ(usages(*model), QStringList{"Comedy 0 videos"});
}

TEST_F(TagManagementPageTest, RowsCountTheirVideosAndTheirMenuEditsOrDeletes) {
    const TagModel one = runTask(tags().createTag("One", "#22C55E"));
    const TagModel two = runTask(tags().createTag("Two", "#123456"));
    // a.mkv carries both tags and b.mkv only Two, which gives One a count of 1 and Two a count of
    // 2.
    runTask(tags().setMediaTags("s:/a.mkv", {one.id, two.id}));
    runTask(tags().setMediaTags("s:/b.mkv", {two.id}));
    TagManagementPageModel* model = open();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(usages(*model), (QStringList{"Two 2 videos", "One 1 video"}));

    // Select on the first row opens its menu; Edit opens the dialog filled with the tag.
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "tagRow_0"; })) << app.focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "tvMenuRow0"; })) << app.focused();
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(app.item("tagDialogTitle")->property("text").toString(), "Edit Tag");
    EXPECT_EQ(app.item("tagNameField")->property("text").toString(), "Two");
    EXPECT_EQ(dialog()->selectedColor(), "#123456") << "a colour outside the palette is kept";
    app.item("tagNameField")->setProperty("text", QStringLiteral("Deux"));
    dialog()->submit();
    ASSERT_TRUE(processEventsUntil([&] { return dialog() == nullptr; }));
    // Looked up by the old id: an edit changes the name and leaves the tag's identity alone.
    EXPECT_EQ(tags().state().getTagById(two.id)->name, "Deux");
    EXPECT_EQ(tags().state().getTagById(two.id)->color, "#123456");
    // Clears the message from the edit, so that the text read after the deletion can only come
    // from the deletion.
    app.router().snackBars().hideCurrent();

    // Delete asks first; Cancel keeps the tag, Delete removes it and says so.
    auto deleting = startTask(model->deleteTag(one.id, "One"));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "exitConfirmCancel"; })) << app.focused();
    // The dialog's buttons ignore a press in their first 400 ms.
    ASSERT_TRUE(processEventsUntil([&] { return !app.item("exitConfirmCancel")->property("guarding").toBool(); }));
    // Cancel has the focus when the dialog opens, so Return keeps the tag.
    key(Qt::Key_Return);
    ASSERT_TRUE(processEventsUntil([&] { return deleting.isFinished(); }));
    EXPECT_TRUE(tags().state().getTagById(one.id).has_value());

    deleting = startTask(model->deleteTag(one.id, "One"));
    ASSERT_TRUE(processEventsUntil([&] { return app.focused() == "exitConfirmCancel"; }));
    // Calls the button directly, without a focus move or a key press, so there is no guard to wait
    // out this time.
    QMetaObject::invokeMethod(app.item("exitConfirmConfirm"), "pressed");
    ASSERT_TRUE(processEventsUntil([&] { return deleting.isFinished(); }));
    EXPECT_FALSE(tags().state().getTagById(one.id).has_value());
    EXPECT_EQ(snackText(), "Tag deleted");
    // Deleting One leaves the count of the other tag on a.mkv as it was.
    EXPECT_EQ(usages(*model), QStringList{"Deux 2 videos"}) << "counts are assignments made";
}

} // namespace
} // namespace kestro::test
