/*
 * Checks the colour and count helpers of the tag palette, then the sheet that edits the tags of
 * one reference. The sheet runs as a task that ends when it closes: with true after Done, with no
 * value after a dismissal. Until Done the selection lives in the sheet's model alone, which is why
 * the tests compare the model with what the database stores. Tags can also be created from the
 * search text or in a dialog, and both ways select the new tag.
 */
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "data/database/app_database.h"
#include "data/database/database_providers.h"
#include "domain/tag/tag_providers.h"
#include "presentation/providers/app_providers.h"
#include "presentation/widgets/tag/tag_dialog_model.h"
#include "presentation/widgets/tag/tag_palette.h"
#include "presentation/widgets/tag/tag_selector_sheet_model.h"
#include "support/app_view_fixture.h"
#include "support/qml_window_fixture.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/unowned.h"

namespace kestro::test {
namespace {

using namespace std::chrono_literals;

// The millisecond within the second, modulo the 11 palette entries, picks the colour: 7 ms gives
// entry 7, and 999 ms gives entry 9, as 999 = 90 * 11 + 9.
TEST(TagPaletteTest, QuickCreationTakesThePaletteEntryOfTheClocksMillisecond) {
    ASSERT_EQ(tagColorPalette().size(), 11);
    EXPECT_EQ(tagColorPalette().front(), kDefaultTagColor);
    // A whole second in microseconds, so the millisecond part is exactly what the checks add:
    // 7'000 is 7 ms, and 3'000'000 more changes only the second.
    const std::int64_t second = 1'700'000'000'000'000;
    EXPECT_EQ(quickCreateTagColor(Timestamp::fromMicros(second + 7'000)), "#8B5CF6");
    EXPECT_EQ(quickCreateTagColor(Timestamp::fromMicros(second + 3'000'000 + 7'000)), "#8B5CF6")
        << "the same millisecond of another second gives the same colour";
    EXPECT_EQ(quickCreateTagColor(Timestamp::fromMicros(second + 999'000)), tagColorPalette()[999 % 11]);
    // Just 1 takes the singular; zero reads as a plural.
    EXPECT_EQ(tagUsageText(0), "0 videos");
    EXPECT_EQ(tagUsageText(1), "1 video");
    EXPECT_EQ(tagUsageText(2), "2 videos");
}

// The selector sheet over a real database in the app's root view, for "s:/x.mkv", with the
// tags Action, Tactics and Drama.
class TagSelectorSheetTest : public TempDirTest {
protected:
    TagSelectorSheetTest() {
        ProviderContainer& c = app.container();
        c.provide(databaseProvider, unowned(*db));
        c.provide(routerProvider, unowned(app.router()));
        // The created tags are kept whole, since the tests need their generated ids to compare
        // selections and counts.
        action = runTask(tags().createTag("Action", "#EF4444"));
        tactics = runTask(tags().createTag("Tactics", "#22C55E"));
        drama = runTask(tags().createTag("Drama", "#3B82F6"));
    }

    TagManager& tags() {
        TagManager& manager = app.container().read(tagManagerProvider);
        EXPECT_TRUE(processEventsUntil([&] { return !manager.state().isLoading; }));
        return manager;
    }
    // Opens the sheet and answers its model once it has read the reference's tags.
    TagSelectorSheetModel* open() {
        // The task stays open as long as the sheet does, so it is started, not awaited, and kept
        // in the fixture for the test to read once the sheet has closed.
        result = startTask(TagSelectorSheet::show(app.router(), "s:/x.mkv", "x.mkv"));
        TagSelectorSheetModel* model = nullptr;
        processEventsUntil([&] {
            QQuickItem* sheet = findVisualItem(app.window().contentItem(), "tagSelectorSheet");
            model = sheet ? sheet->property("model").value<TagSelectorSheetModel*>() : nullptr;
            return model && !model->loading();
        });
        return model;
    }
    // The names in the order of the chips, after the search has narrowed them.
    QStringList chipNames(TagSelectorSheetModel& model) {
        QStringList names;
        for (const QVariant& tag : model.tags())
            names << tag.toMap().value("name").toString();
        return names;
    }
    void type(const QString& text) {
        QQuickItem* field = app.item("tagSearchField");
        // Appends to what the field holds: "act" and then "ion" searches for "action". The text is
        // set as a property, so neither focus nor key events are involved.
        field->setProperty("text", field->property("text").toString() + text);
        processEventsUntil([] { return false; }, 20ms);
    }
    // The id must belong to an existing tag, as the looked-up optional is dereferenced unchecked.
    qint64 usage(const QString& id) { return tags().state().getTagById(id)->usageCount; }
    // Asks the tag manager for the reference's tags and not the sheet's model, so an unsaved
    // selection does not show here.
    QStringList stored() {
        QStringList names;
        for (const TagModel& tag : runTask(tags().getMediaTags("s:/x.mkv")))
            names << tag.name;
        return names;
    }
    TagDialogModel* dialog() {
        QQuickItem* item = findVisualItem(app.window().contentItem(), "createTagDialog");
        return item ? item->property("model").value<TagDialogModel*>() : nullptr;
    }

    // Starts 7 ms into a second, so a tag created from the search takes palette entry 7. Moving
    // the clock by whole seconds does not change that.
    ScriptedClock clock{1'700'000'000'000'000 + 7'000};
    std::unique_ptr<AppDatabase> db = AppDatabase::openFile(temp.filePath("kestro.db"));
    // Declared after db, so the view and its container are gone before the database they use.
    AppViewFixture app;
    TagModel action, tactics, drama;
    SharedFuture<std::optional<bool>> result;
};

TEST_F(TagSelectorSheetTest, TheSearchFiltersWithoutCaseAndOffersToCreateOnlyANewName) {
    TagSelectorSheetModel* model = open();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(app.item("tagSheetCount")->property("text").toString(), "0 tags selected");
    EXPECT_EQ(app.item("tagSheetTitle")->property("text").toString(), "x.mkv");

    type("act");
    EXPECT_EQ(model->query(), "act");
    // "act" occurs in both Action and Tactics but is the whole name of neither, so creating it is
    // still offered.
    EXPECT_EQ(chipNames(*model), (QStringList{"Action", "Tactics"}));
    EXPECT_TRUE(app.item("tagSheetCreateOption")->isVisible());
    EXPECT_EQ(app.item("tagSheetCreateOptionText")->property("text").toString(), "Create \"act\"");

    type("ion");
    EXPECT_EQ(chipNames(*model), QStringList{"Action"});
    EXPECT_FALSE(app.item("tagSheetCreateOption")->isVisible())
        << "Action matches action without regard to case";
}

TEST_F(TagSelectorSheetTest, DoneWritesTheSelectionOnceAndRaisesEachSelectedTagsCount) {
    // Stored before the sheet opens, so that the sheet has a tag to show as already selected.
    runTask(tags().setMediaTags("s:/x.mkv", {action.id}));
    TagSelectorSheetModel* model = open();
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(model->selectedTagIds(), QStringList{action.id});
    EXPECT_EQ(app.item("tagSheetCount")->property("text").toString(), "1 tag selected");

    // The first chip has the focus; Return on it toggles, twice leaves it as it was.
    ASSERT_TRUE(processEventsUntil([&] { return model->tags().size() == 3; }));
    QMetaObject::invokeMethod(app.item("tagSheetChip_Drama"), "select");
    QMetaObject::invokeMethod(app.item("tagSheetChip_Tactics"), "select");
    QMetaObject::invokeMethod(app.item("tagSheetChip_Tactics"), "select");
    EXPECT_EQ(model->selectedTagIds(), (QStringList{action.id, drama.id}));
    EXPECT_EQ(stored(), QStringList{"Action"}) << "nothing is written before Done";

    // Read beforehand because Action has already been counted once. Saving it again raises the
    // count from there, even though the reference had the tag before.
    const qint64 actionBefore = usage(action.id);
    QMetaObject::invokeMethod(app.item("tagSheetDone"), "pressed");
    ASSERT_TRUE(processEventsUntil([&] { return result.isFinished(); }));
    EXPECT_EQ(result.qfuture().result(), std::optional<bool>(true));
    EXPECT_EQ(stored(), (QStringList{"Action", "Drama"}));
    EXPECT_EQ(usage(action.id), actionBefore + 1);
    EXPECT_EQ(usage(drama.id), 1);
    EXPECT_EQ(usage(tactics.id), 0);
}

TEST_F(TagSelectorSheetTest, QuickCreationKeepsTheSpacesSelectsTheTagAndEmptiesTheSearch) {
    TagSelectorSheetModel* model = open();
    ASSERT_NE(model, nullptr);
    type("  new one  ");
    ASSERT_TRUE(app.item("tagSheetCreateOption")->isVisible());
    app.item("tagSheetCreateOption")->forceActiveFocus();
    // Moves past the guard that follows a focus change, since the option took the focus just
    // above.
    clock.advanceMonotonic(1s);
    QTest::keyPress(&app.window(), Qt::Key_Return);
    QTest::keyRelease(&app.window(), Qt::Key_Return);
    // The tag is created by a task that the key starts, and the new id in the selection shows that
    // it has finished.
    ASSERT_TRUE(processEventsUntil([&] { return model->selectedTagIds().size() == 1; }));
    const std::optional<TagModel> made = tags().state().getTagById(model->selectedTagIds()[0]);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "  new one  ");
    EXPECT_EQ(made->color, "#8B5CF6") << "millisecond 7 of the scripted clock";
    EXPECT_EQ(model->query(), "");
    EXPECT_EQ(app.item("tagSearchField")->property("text").toString(), "");
    // With the search emptied no chip is filtered out: the three tags of the fixture and the new
    // one.
    EXPECT_EQ(chipNames(*model).size(), 4);

    // Dismissing discards the selection: nothing is written.
    app.router().pop();
    ASSERT_TRUE(processEventsUntil([&] { return result.isFinished(); }));
    // No value, as opposed to the true that Done gives.
    EXPECT_FALSE(result.qfuture().result().has_value());
    EXPECT_TRUE(stored().isEmpty());
}

TEST_F(TagSelectorSheetTest, TheCreateDialogRefusesALongNameButStaysOpenAndHandsANewTagBack) {
    TagSelectorSheetModel* model = open();
    ASSERT_NE(model, nullptr);
    model->showCreateTagDialog();
    ASSERT_TRUE(processEventsUntil([&] { return dialog() != nullptr; }));
    EXPECT_TRUE(dialog()->canSubmit()) << "Create is enabled with an empty name";
    dialog()->submit();
    // Leaves 50 ms in which a dialog that wrongly closed on an empty name would be gone.
    processEventsUntil([] { return false; }, 50ms);
    EXPECT_NE(dialog(), nullptr) << "an empty name does nothing";

    QQuickItem* field = app.item("tagNameField");
    field->setProperty("text", QString(51, u'x'));
    dialog()->submit();
    // Asks for an open dialog as well as an idle one, so a dialog that closed would fail here.
    ASSERT_TRUE(processEventsUntil([&] { return dialog() && !dialog()->busy(); }));
    processEventsUntil([] { return false; }, 50ms);
    ASSERT_NE(dialog(), nullptr) << "the store refuses 51 characters; the dialog stays";
    EXPECT_TRUE(dialog()->canSubmit());
    EXPECT_EQ(tags().state().tags.size(), 3u);

    // The name of an existing tag, with spaces around it. The dialog trims it on submit, unlike
    // creation from the search, and the store takes the duplicate under a new id.
    field->setProperty("text", QStringLiteral(" Action "));
    // A swatch carries its colour in its object name.
    QMetaObject::invokeMethod(app.item("tagColor_#06B6D4"), "select");
    // The preview still shows the text as typed, since trimming waits for submit().
    EXPECT_EQ(app.item("tagPreviewChip")->property("name").toString(), " Action ");
    dialog()->submit();
    ASSERT_TRUE(processEventsUntil([&] { return dialog() == nullptr; }));
    // The sheet has selected the new tag by itself; nothing was selected before.
    ASSERT_EQ(model->selectedTagIds().size(), 1);
    const std::optional<TagModel> made = tags().state().getTagById(model->selectedTagIds()[0]);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->name, "Action") << "trimmed, and a second tag of that name";
    EXPECT_EQ(made->color, "#06B6D4");
    EXPECT_NE(made->id, action.id);
}

} // namespace
} // namespace kestro::test
