/*
 * Pins down PreferencesStore from the outside: values go in through typed setters, and the tests
 * look at them through the getters, the raw bytes of the file and a second store opened on the
 * same path. Getters answer from memory, so it takes the file or a reopened store to prove that a
 * value was saved. Setters return tasks, and some tests hold several of them before awaiting one,
 * to check order and failure. Others damage the file, block its place or move a scripted clock to
 * see what survives.
 */
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <optional>
#include <vector>

#include <sys/stat.h>

#include "core/preferences/preferences_store.h"
#include "support/run_task.h"
#include "support/scripted_clock.h"
#include "support/temp_dir.h"

using namespace kestro;
using namespace kestro::test;

namespace {

// The mask drops the file type and leaves the nine permission bits. If stat fails, the test is
// marked failed and the zeroed struct gives 0.
unsigned modeOf(const QString& path) {
    struct stat info {};
    EXPECT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0) << path.toStdString();
    return info.st_mode & 0777;
}

class PreferencesStoreTest : public TempDirTest {
protected:
    // The prefs folder is not made here, so a store's first write has to make it.
    QString path = temp.filePath(QStringLiteral("prefs/preferences.json"));

    std::unique_ptr<PreferencesStore> open() { return runTask(PreferencesStore::open(path)); }

    // A file that is missing or cannot be opened gives empty bytes, the same as an empty file.
    // fileJson() tells them apart: it fails the test when the file does not open.
    QByteArray fileBytes() const {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    nlohmann::ordered_json fileJson() const {
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        return nlohmann::ordered_json::parse(file.readAll().toStdString());
    }

    // Makes every later write fail: the file's place is taken by a folder. (Tests run as
    // root in CI, so permission bits would not stop a write.)
    void blockWrites() const {
        // The file has to go first, because mkpath cannot make a folder where a file stands. Its
        // contents are lost, so a test that blocks writes can no longer find the old values on
        // disk.
        QFile::remove(path);
        ASSERT_TRUE(QDir().mkpath(path));
    }
    // Leaves nothing at the path, neither the folder nor the earlier file. The next write starts
    // from an empty place.
    void unblockWrites() const { ASSERT_TRUE(QDir(path).removeRecursively()); }
};

TEST_F(PreferencesStoreTest, TypedValuesSurviveAReopenWithTheirTypes) {
    // Covers escaping, an empty entry in the middle and text outside Latin script. The null
    // QString compares equal to the empty string that is read back.
    const QStringList list{QStringLiteral("a \"quoted\" \\ one"), QString(),
                           QStringLiteral("字幕")};
    {
        // The inner scope destroys this store, so the one opened below can know the values from
        // the file alone.
        auto store = open();
        EXPECT_TRUE(store->keys().isEmpty());
        runTask(store->setBool(QStringLiteral("bool"), true));
        // 2^53 + 1 is 9007199254740993, the first positive integer a double cannot hold. Passing
        // through a double on the way would bring back 9007199254740992.
        runTask(store->setInt(QStringLiteral("int"), (qint64(1) << 53) + 1));
        runTask(store->setInt(QStringLiteral("negative"), -7));
        runTask(store->setDouble(QStringLiteral("double"), 5.0));
        runTask(store->setDouble(QStringLiteral("fraction"), 0.1));
        runTask(store->setString(QStringLiteral("string"), QStringLiteral("Kestro ✓")));
        runTask(store->setString(QStringLiteral("emptyString"), QString()));
        runTask(store->setStringList(QStringLiteral("list"), list));
        runTask(store->setStringList(QStringLiteral("emptyList"), {}));
    }
    auto store = open();
    // Nine keys were set above; the empty string and the empty list count as present.
    EXPECT_EQ(store->keys().size(), 9);
    EXPECT_EQ(store->getBool(QStringLiteral("bool")), true);
    EXPECT_EQ(store->getInt(QStringLiteral("int")), (qint64(1) << 53) + 1);
    EXPECT_EQ(store->getInt(QStringLiteral("negative")), -7);
    // 5.0 stays a double: it must not come back as the integer 5.
    EXPECT_EQ(store->getDouble(QStringLiteral("double")), 5.0);
    EXPECT_EQ(store->getInt(QStringLiteral("double")), std::nullopt);
    EXPECT_TRUE(std::holds_alternative<double>(*store->get(QStringLiteral("double"))));
    EXPECT_EQ(store->getDouble(QStringLiteral("fraction")), 0.1);
    EXPECT_EQ(store->getString(QStringLiteral("string")), QStringLiteral("Kestro ✓"));
    // An absent key would give nullopt, which is not equal to an empty string, so this shows that
    // the key was kept.
    EXPECT_EQ(store->getString(QStringLiteral("emptyString")), QString());
    EXPECT_EQ(store->getStringList(QStringLiteral("list")), list);
    EXPECT_EQ(store->getStringList(QStringLiteral("emptyList")), QStringList());

    // A getter of the wrong type, or an absent key, answers nothing.
    EXPECT_EQ(store->getString(QStringLiteral("bool")), std::nullopt);
    // Integers are not widened: a value stored as an int is no answer for getDouble.
    EXPECT_EQ(store->getDouble(QStringLiteral("int")), std::nullopt);
    EXPECT_EQ(store->getBool(QStringLiteral("missing")), std::nullopt);
    EXPECT_FALSE(store->containsKey(QStringLiteral("missing")));
}

TEST_F(PreferencesStoreTest, TheFileIsItsValuesTwoSpaceDumpInKeyOrder) {
    auto store = open();
    const QString text = QStringLiteral("say \"hi\"\n\u0001 \u00fc\\");
    // The keys are set out of order, e, d, c, f, b, a, so a file in order of insertion would not
    // match. Setting d_text twice and removing g_gone must leave no trace either.
    runTask(store->setStringList(QStringLiteral("e_list"), {QStringLiteral("x"), "y"}));
    runTask(store->setString(QStringLiteral("d_text"), QStringLiteral("first")));
    runTask(store->setDouble(QStringLiteral("c_double"), 0.5));
    runTask(store->setStringList(QStringLiteral("f_empty"), {}));
    runTask(store->setInt(QStringLiteral("b_int"), -7));
    runTask(store->setBool(QStringLiteral("a_bool"), true));
    runTask(store->setString(QStringLiteral("d_text"), text));
    runTask(store->setString(QStringLiteral("g_gone"), QStringLiteral("soon")));
    runTask(store->remove(QStringLiteral("g_gone")));
    // The empty list stays on one line, and no newline follows the closing brace.
    const QByteArray expected = "{\n"
                                "  \"a_bool\": true,\n"
                                "  \"b_int\": -7,\n"
                                "  \"c_double\": 0.5,\n"
                                "  \"d_text\": \"say \\\"hi\\\"\\n\\u0001 \xc3\xbc\\\\\",\n"
                                "  \"e_list\": [\n"
                                "    \"x\",\n"
                                "    \"y\"\n"
                                "  ],\n"
                                "  \"f_empty\": []\n"
                                "}";
    EXPECT_EQ(fileBytes(), expected);
    // A reopened store writes the same bytes, and an emptied one an empty object.
    store = open();
    // The value is the one already held, so any changed byte would come from reading the other
    // values and writing them back.
    runTask(store->setBool(QStringLiteral("a_bool"), true));
    EXPECT_EQ(fileBytes(), expected);
    runTask(store->clear());
    EXPECT_EQ(fileBytes(), QByteArray("{}"));
}

TEST_F(PreferencesStoreTest, EveryCharacterOfATextIsWrittenAsTheJsonDumpWritesIt) {
    QString text;
    // Begins at the null character, so the text must be handled by its length and not up to the
    // first zero.
    for (char16_t c = 0; c < 0x80; ++c)
        text += QChar(c);
    text += QStringLiteral("\u00fc\u4e2d\U0001F600");
    text += QChar(0xD800); // a lone surrogate
    text += QStringLiteral("end");
    auto store = open();
    // The same text is key and value, because both have to be escaped alike.
    runTask(store->setString(text, text));
    nlohmann::ordered_json expected = nlohmann::ordered_json::object();
    // The expected text goes through toStdString as well, so the store must write the lone
    // surrogate the same way that conversion does. The default dump throws on bytes that are not
    // UTF-8.
    expected[text.toStdString()] = text.toStdString();
    EXPECT_EQ(fileBytes(), QByteArray::fromStdString(expected.dump(2)));
}

TEST_F(PreferencesStoreTest, RapidWritesReachTheFileInCallOrder) {
    auto store = open();
    // The tasks are collected and not awaited one by one, so the order of the writes is up to the
    // store and not to the test.
    std::vector<QCoro::Task<>> writes;
    for (int i = 0; i < 200; ++i) {
        writes.push_back(store->setInt(QStringLiteral("counter"), i));
        writes.push_back(store->setString(QStringLiteral("k%1").arg(i % 5), QString::number(i)));
        if (i % 7 == 0)
            writes.push_back(store->remove(QStringLiteral("k%1").arg(i % 5)));
    }
    // Both pairs end differently if swapped: counter would be missing, and gone would be left in
    // the file.
    writes.push_back(store->remove(QStringLiteral("counter")));
    writes.push_back(store->setInt(QStringLiteral("counter"), 1000));
    writes.push_back(store->setBool(QStringLiteral("gone"), true));
    writes.push_back(store->remove(QStringLiteral("gone")));
    // Reads answer from memory at once, before any write has reached the file.
    EXPECT_EQ(store->getInt(QStringLiteral("counter")), 1000);
    EXPECT_FALSE(store->containsKey(QStringLiteral("gone")));
    for (auto& write : writes)
        runTask(std::move(write));

    // i = 196 was the last write to k1 and was removed (196 % 7 == 0); the others end at
    // their last i.
    const auto expected = nlohmann::ordered_json{
        {"counter", 1000}, {"k0", "195"}, {"k2", "197"}, {"k3", "198"}, {"k4", "199"}};
    const auto onDisk = fileJson();
    // The loop below looks up expected keys alone, so the size is what catches a key too many,
    // such as a k1 that came back.
    EXPECT_EQ(onDisk.size(), expected.size()) << onDisk.dump();
    for (const auto& [key, value] : expected.items()) {
        // A missing key is compared as null, which fails with its name where at() would throw.
        EXPECT_EQ(onDisk.contains(key) ? onDisk.at(key) : nlohmann::ordered_json(), value) << key;
    }

    auto reopened = open();
    EXPECT_EQ(reopened->getInt(QStringLiteral("counter")), 1000);
    EXPECT_EQ(reopened->getString(QStringLiteral("k0")), QStringLiteral("195"));
    EXPECT_FALSE(reopened->containsKey(QStringLiteral("k1")));
}

// A test or a closing app may drop the store while a write's outcome is still on its way.
TEST_F(PreferencesStoreTest, AWriteOutlivesItsStoreAndStillReachesTheFile) {
    auto store = open();
    QCoro::Task<> write = store->setString(QStringLiteral("theme"), QStringLiteral("dark"));
    // The store is destroyed before the task is awaited, so the write must not need the store
    // object in order to finish.
    store.reset();
    runTask(std::move(write));
    EXPECT_EQ(open()->getString(QStringLiteral("theme")), QStringLiteral("dark"));
}

TEST_F(PreferencesStoreTest, AFailedWriteThrowsAndTheKeyGoesBackToItsValueOnDisk) {
    auto store = open();
    // This value reaches the disk before writes are blocked; it is the one that failures must fall
    // back to.
    runTask(store->setString(QStringLiteral("theme"), QStringLiteral("dark")));
    blockWrites();

    // Two writes of the same key in flight, and one of another key. What the store holds is
    // read the moment the first failure comes back, before the later calls have settled:
    // that failure must not undo their values.
    struct Seen {
        // The two values start empty, so the checks on them below fail if the observer never gets
        // to read the store.
        std::optional<QString> theme;
        std::optional<bool> autoplay;
        bool failed = false;
    };
    // Reads the store straight after the awaited write resumes, with no return to the event loop
    // in between. Reading after runTask instead could let the other writes settle first. The
    // lambda captures nothing, and the store and seen outlive the task, so its references stay
    // valid.
    auto observe = [](QCoro::Task<> write, PreferencesStore& on, Seen& seen) -> QCoro::Task<> {
        try {
            co_await std::move(write);
        } catch (const PreferencesWriteError&) {
            seen.failed = true;
        }
        seen.theme = on.getString(QStringLiteral("theme"));
        seen.autoplay = on.getBool(QStringLiteral("autoplay"));
    };
    Seen seen;
    auto first =
        observe(store->setString(QStringLiteral("theme"), QStringLiteral("light")), *store, seen);
    auto second = store->setString(QStringLiteral("theme"), QStringLiteral("system"));
    auto other = store->setBool(QStringLiteral("autoplay"), true);
    // Memory holds the newest call's value although none of the three has been awaited.
    EXPECT_EQ(store->getString(QStringLiteral("theme")), QStringLiteral("system"));
    runTask(std::move(first));
    EXPECT_TRUE(seen.failed);
    // Undoing "light" by putting "dark" back would overwrite the newer "system", whose own write
    // has not yet been reported as failed.
    EXPECT_EQ(seen.theme, QStringLiteral("system"));
    EXPECT_EQ(seen.autoplay, true);

    // Once every call has failed, each key holds what the file holds.
    EXPECT_THROW(runTask(std::move(second)), PreferencesWriteError);
    EXPECT_THROW(runTask(std::move(other)), PreferencesWriteError);
    // A folder now stands where the file was, so "dark" has to come from the store's own record of
    // what was last written, not from reading the file again.
    EXPECT_EQ(store->getString(QStringLiteral("theme")), QStringLiteral("dark"));
    EXPECT_FALSE(store->containsKey(QStringLiteral("autoplay")));

    // A failed removal and a failed clear restore what is on disk as well.
    EXPECT_THROW(runTask(store->remove(QStringLiteral("theme"))), PreferencesWriteError);
    EXPECT_EQ(store->getString(QStringLiteral("theme")), QStringLiteral("dark"));
    EXPECT_THROW(runTask(store->clear()), PreferencesWriteError);
    // Both keys were in play, but autoplay never reached the disk, so the failed clear brings back
    // theme alone.
    EXPECT_EQ(store->keys(), QStringList{QStringLiteral("theme")});

    // Once the file can be written again, a later write of another key succeeds and the
    // failed key stays at its value on disk.
    unblockWrites();
    // blockWrites() deleted the old file, so finding theme in the reopened store shows that a
    // write puts out all the values and not just the changed key.
    runTask(store->setInt(QStringLiteral("volume"), 80));
    EXPECT_EQ(store->getString(QStringLiteral("theme")), QStringLiteral("dark"));
    auto reopened = open();
    EXPECT_EQ(reopened->getString(QStringLiteral("theme")), QStringLiteral("dark"));
    EXPECT_EQ(reopened->getInt(QStringLiteral("volume")), 80);
    EXPECT_FALSE(reopened->containsKey(QStringLiteral("autoplay")));
}

TEST_F(PreferencesStoreTest, AWriteBelowARegularFileFails) {
    // ENOTDIR: the folder the file should go in is a file.
    temp.writeFile(QStringLiteral("prefs"), "not a folder");
    // Opening below a regular file does not fail; it gives a store that works until the first
    // write.
    auto store = open();
    EXPECT_THROW(runTask(store->setBool(QStringLiteral("x"), true)), PreferencesWriteError);
    EXPECT_FALSE(store->containsKey(QStringLiteral("x")));
}

TEST_F(PreferencesStoreTest, AnUnreadableFileOpensEmptyAndIsReplacedByTheNextWrite) {
    // The last entry gives its length of 10 because it ends in zero bytes, where a plain C string
    // would stop.
    const QByteArray cases[] = {
        "{\"theme\": \"dark\"", // cut short
        "",
        "[1, 2, 3]", // JSON, but not an object
        QByteArray("\x89PNG\r\n\x1a\n\x00\x00", 10),
    };
    // Each round overwrites the good file that the round before left behind.
    for (const QByteArray& content : cases) {
        SCOPED_TRACE(content.toStdString());
        temp.writeFile(QStringLiteral("prefs/preferences.json"), content);
        auto store = open();
        EXPECT_TRUE(store->keys().isEmpty());
        runTask(store->setString(QStringLiteral("theme"), QStringLiteral("light")));
        EXPECT_EQ(fileJson(), (nlohmann::ordered_json{{"theme", "light"}}));
    }

    // A readable file keeps the values it can hold and skips the ones it cannot.
    temp.writeFile(QStringLiteral("prefs/preferences.json"),
                   R"({"ok": true, "nested": {"a": 1}, "mixed": [1, "x"], "none": null, "n": 2})");
    auto store = open();
    // The list with one number in it is dropped whole, not cut down to its strings. The keys come
    // back sorted, n before ok, although the file has them the other way round.
    EXPECT_EQ(store->keys(), (QStringList{QStringLiteral("n"), QStringLiteral("ok")}));
}

TEST_F(PreferencesStoreTest, AnUnreadableFileIsKeptAsideBeforeTheFirstWrite) {
    struct Case {
        const char* name;
        QByteArray content;
        QStringList keys; // what still opens
    };
    // One bad entry costs its own key and no more; in the list case that is all of dirs, including
    // its good "a".
    const QStringList theRest{QStringLiteral("n"), QStringLiteral("theme")};
    const Case cases[] = {
        {"a byte that is not UTF-8", "{\"theme\": \"dark\", \"name\": \"caf\xe9\", \"n\": 2}",
         theRest},
        {"a number beyond a double", "{\"theme\": \"dark\", \"volume\": 1e400, \"n\": 2}",
         theRest},
        {"a bad value inside a list",
         "{\"theme\": \"dark\", \"dirs\": [\"a\", \"\xff\"], \"n\": 2}", theRest},
        {"a key that is not UTF-8", "{\"theme\": \"dark\", \"\xff\": 1, \"n\": 2}", theRest},
        {"cut short", "{\"theme\": \"dark\", \"n\": 2", {}},
        {"no JSON", "theme=dark\n", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Copies kept aside by the case before would be counted again below, so the folder is
        // cleared first.
        QDir(temp.filePath(QStringLiteral("prefs"))).removeRecursively();
        temp.writeFile(QStringLiteral("prefs/preferences.json"), c.content);
        // A new clock for each case starts from the same time, so the copy has the same name,
        // stamped 10:00:00, in each of them.
        ScriptedClock clock;
        auto store = open();
        EXPECT_EQ(store->keys(), c.keys);
        // The last two cases open with no keys, so there is no theme to look up.
        if (!c.keys.isEmpty()) {
            EXPECT_EQ(store->getString(QStringLiteral("theme")), QStringLiteral("dark"));
        }
        // Opening alone changes nothing on disk.
        EXPECT_EQ(temp.readFile(QStringLiteral("prefs/preferences.json")), c.content);

        runTask(store->setBool(QStringLiteral("x"), true));
        const QDir folder(temp.filePath(QStringLiteral("prefs")));
        const QStringList aside = folder.entryList({QStringLiteral("preferences.json.bad-*")});
        ASSERT_EQ(aside, QStringList{QStringLiteral("preferences.json.bad-20240115T100000Z")});
        EXPECT_EQ(temp.readFile(QStringLiteral("prefs/") + aside.first()), c.content);
        // The copy holds the user's settings too, so it gets the same owner-only mode as the file
        // itself.
        EXPECT_EQ(modeOf(folder.filePath(aside.first())), 0600u);
        // The default of false makes a missing x fail the check where at() would throw.
        EXPECT_EQ(fileJson().value("x", false), true);
        // Only once: the next write finds a readable file.
        clock.advance(std::chrono::minutes(1));
        // The clock has moved on a minute, so a second copy would get a new name and be counted,
        // not replace the first unseen.
        runTask(store->setBool(QStringLiteral("y"), true));
        EXPECT_EQ(folder.entryList({QStringLiteral("preferences.json.bad-*")}).size(), 1);
    }
}

TEST_F(PreferencesStoreTest, OnlyTheNewestUnreadableFilesAreKept) {
    ScriptedClock clock;
    // The text lacks its closing brace, so each round's first write sets a file aside. The rounds
    // are an hour apart, stamped 10:00 to 14:00, and the three newest, 12:00 to 14:00, remain.
    for (int round = 0; round < 5; ++round) {
        temp.writeFile(QStringLiteral("prefs/preferences.json"),
                       QByteArray("{\"round\": ") + QByteArray::number(round));
        auto store = open();
        runTask(store->setInt(QStringLiteral("round"), round));
        clock.advance(std::chrono::hours(1));
    }
    const QStringList kept = QDir(temp.filePath(QStringLiteral("prefs")))
                                 .entryList({QStringLiteral("preferences.json.bad-*")});
    ASSERT_EQ(kept, (QStringList{QStringLiteral("preferences.json.bad-20240115T120000Z"),
                                 QStringLiteral("preferences.json.bad-20240115T130000Z"),
                                 QStringLiteral("preferences.json.bad-20240115T140000Z")}));
    // entryList sorts by name, and the stamps run from year to second, so the last name is the
    // newest copy, from round 4.
    EXPECT_EQ(temp.readFile(QStringLiteral("prefs/") + kept.last()), QByteArray("{\"round\": 4"));
}

TEST_F(PreferencesStoreTest, TheFileAndItsNewFolderAreTheOwnersAlone) {
    // Under this mask a plain create would give 0755 and 0644, so the stricter modes below must be
    // the store's own doing. The mask belongs to the whole process and is put back before the
    // checks.
    const mode_t previous = ::umask(022);
    auto store = open();
    runTask(store->setBool(QStringLiteral("x"), true));
    ::umask(previous);
    EXPECT_EQ(modeOf(temp.filePath(QStringLiteral("prefs"))), 0700u);
    EXPECT_EQ(modeOf(path), 0600u);
}

TEST_F(PreferencesStoreTest, TheSharedStoreIsOneInstanceInTheConfigFolder) {
    // Both calls are made before either is awaited, so the second must join the first and not open
    // a store of its own.
    auto first = PreferencesStore::shared();
    auto second = PreferencesStore::shared();
    PreferencesStore* a = runTask(first.wait());
    PreferencesStore* b = runTask(second.wait());
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Asking again once the store is open gives the same pointer too.
    EXPECT_EQ(runTask(PreferencesStore::shared().wait()), a);
    EXPECT_EQ(a->path(), xdg.appConfigDir() + QStringLiteral("/preferences.json"));
    EXPECT_EQ(PreferencesStore::defaultPath(), a->path());
}

} // namespace
