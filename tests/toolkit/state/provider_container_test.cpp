/*
 * Exercises the container that creates, caches, replaces and disposes shared objects, and the
 * notifier that signals state changes. File-level providers describe how entries are made; a test
 * reads them through a container of its own and then checks object identity, the number of factory
 * runs and the order of disposal. Factories write to one shared log and one counter, which the
 * fixture clears before a test starts.
 */
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/state/notifier.h"
#include "toolkit/state/provider_container.h"

using namespace kestro;

namespace {

using Log = std::vector<std::string>;

// An entry that records its disposal.
struct Service {
    Service(std::string name, Log* log) : name(std::move(name)), log(log) {}
    // Called by the container while the object still exists, so a test holding its own shared_ptr
    // can see disposal happen before destruction.
    void dispose() { log->push_back("dispose " + name); }
    std::string name;
    Log* log;
};

// An entry without dispose(): the container only lets go of it.
struct Plain {
    Plain(std::string name, Log* log) : name(std::move(name)), log(log) {}
    ~Plain() { log->push_back("destroy " + name); }
    std::string name;
    Log* log;
};

// At file scope because the providers below are constants whose factories capture nothing; the log
// and the counter are their way to report back.
Log disposals;
int factoryRuns = 0;

const Provider<Service> database("database", [](ProviderContainer&) {
    // Counted here and in thumbnail but not in the other factories, so a test can tell whether the
    // database was built or an override was used.
    ++factoryRuns;
    return std::make_shared<Service>("database", &disposals);
});
// Reads the database while it is being created, so it finishes after it.
const Provider<Service> repository("repository", [](ProviderContainer& c) {
    c.read(database);
    return std::make_shared<Service>("repository", &disposals);
});
const Provider<Service> viewModel("viewModel", [](ProviderContainer& c) {
    // Creation nests: reading viewModel runs the repository factory, which runs the database
    // factory. The finishing order is database, repository, viewModel.
    c.read(repository);
    return std::make_shared<Service>("viewModel", &disposals);
});
const Provider<Plain> cache("cache", [](ProviderContainer&) {
    return std::make_shared<Plain>("cache", &disposals);
});
// A slot has a message in place of a factory. Until provide() fills it, reading it throws an error
// with this text.
const Provider<Service> preferences("preferences", "preferences must be opened at start-up");
// The cast gives the null the type const char*, so this slot is built from a missing message and
// not from a factory.
const Provider<Service> unnamedSlot("unnamedSlot", static_cast<const char*>(nullptr));

// A family is one declaration with many entries, told apart by the argument that is passed on to
// the factory.
const ProviderFamily<Service, QString> thumbnail("thumbnail", [](ProviderContainer&,
                                                                 const QString& id) {
    ++factoryRuns;
    return std::make_shared<Service>("thumbnail " + id.toStdString(), &disposals);
});
const ProviderFamily<Service, int> page("page", [](ProviderContainer&, const int& index) {
    return std::make_shared<Service>("page " + std::to_string(index), &disposals);
});

class ProviderContainerTest : public ::testing::Test {
protected:
    void SetUp() override {
        disposals.clear();
        factoryRuns = 0;
    }
};

TEST_F(ProviderContainerTest, CreatesEntriesOnFirstReadAndOnlyOnce) {
    ProviderContainer container;
    EXPECT_FALSE(container.exists(database));
    EXPECT_EQ(factoryRuns, 0);

    Service& first = container.read(database);
    Service& second = container.read(database);
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(factoryRuns, 1);
    EXPECT_TRUE(container.exists(database));

    // Another container has entries of its own.
    ProviderContainer other;
    EXPECT_NE(&other.read(database), &first);
}

TEST_F(ProviderContainerTest, OverridesReplaceFactoriesAndEarlierValues) {
    ProviderContainer container;
    // The test keeps its own shared_ptr, so the fake outlives its replacement and the pointer
    // comparison below stays valid.
    auto fake = std::make_shared<Service>("fake database", &disposals);
    container.provide(database, fake);
    EXPECT_EQ(&container.read(database), fake.get());
    EXPECT_EQ(factoryRuns, 0);

    // An entry built on an override sees the override.
    container.read(repository);
    // The repository factory read the database and got the fake; had the real factory run, the
    // count would be 1.
    EXPECT_EQ(factoryRuns, 0);

    // Replacing a value disposes the one it replaces.
    auto replacement = std::make_shared<Service>("replacement", &disposals);
    container.provide(database, replacement);
    // The fake is disposed although the test still owns it, so dispose() is tied to leaving the
    // container and not to the last owner letting go.
    EXPECT_EQ(disposals, Log{"dispose fake database"});
    EXPECT_EQ(&container.read(database), replacement.get());
}

TEST_F(ProviderContainerTest, AValueSharedIntoTheNextRegistryOutlivesTheFirstOne) {
    auto first = std::make_unique<ProviderContainer>();
    // shared() does not create: before the first read it answers null, so a value must be read or
    // provided before it can be handed on.
    EXPECT_EQ(first->shared(cache), nullptr);
    Plain& made = first->read(cache);

    auto next = std::make_unique<ProviderContainer>();
    // Now both containers own the object. Plain logs from its destructor, so the log stays empty
    // until the second owner is gone too.
    next->provide(cache, first->shared(cache));
    first.reset();
    EXPECT_TRUE(disposals.empty()) << "the next registry still owns it";
    EXPECT_EQ(&next->read(cache), &made);
    next.reset();
    EXPECT_EQ(disposals, Log{"destroy cache"});
}

TEST_F(ProviderContainerTest, ASlotReadBeforeItIsProvidedThrowsItsMessage) {
    ProviderContainer container;
    try {
        container.read(preferences);
        FAIL() << "no error";
    } catch (const ProviderNotProvidedError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("preferences must be opened at start-up"));
    }
    try {
        container.read(unnamedSlot);
        FAIL() << "no error";
    } catch (const ProviderNotProvidedError& e) {
        // indexOf gives -1 when the text is absent, so without a message the error must still
        // mention the provider's name.
        EXPECT_NE(e.message().indexOf(QStringLiteral("unnamedSlot")), -1);
    }
    // The failed read leaves no half-made entry behind, and the slot can still be provided
    // afterwards.
    EXPECT_FALSE(container.exists(preferences));

    auto opened = std::make_shared<Service>("preferences", &disposals);
    container.provide(preferences, opened);
    EXPECT_EQ(&container.read(preferences), opened.get());
}

TEST_F(ProviderContainerTest, DisposesNewestFirstIncludingEntriesMadeByOtherFactories) {
    {
        ProviderContainer container;
        container.read(cache);     // created first
        container.read(viewModel); // creates database, then repository, then itself
        container.read(thumbnail, QStringLiteral("a"));
        container.dispose();
        // The order of finishing counts, not of starting: cache, database, repository, viewModel,
        // thumbnail a, then reversed. A dependent therefore goes before what it was built on. The
        // extra parentheses keep the commas in the braces from splitting the macro's arguments.
        EXPECT_EQ(disposals, (Log{"dispose thumbnail a", "dispose viewModel", "dispose repository",
                                  "dispose database", "destroy cache"}));

        // The container is usable after dispose and makes entries afresh.
        disposals.clear();
        factoryRuns = 0;
        container.read(database);
        EXPECT_EQ(factoryRuns, 1);
    }
    // Destruction disposes what is left.
    EXPECT_EQ(disposals, Log{"dispose database"});
}

TEST_F(ProviderContainerTest, InvalidateDropsOneEntryAndTheNextReadMakesItAgain) {
    ProviderContainer container;
    container.read(repository);
    container.invalidate(database);
    EXPECT_EQ(disposals, Log{"dispose database"});
    EXPECT_FALSE(container.exists(database));
    // Dropping the database does not cascade: the repository that read it during creation stays as
    // it is.
    EXPECT_TRUE(container.exists(repository));

    EXPECT_EQ(factoryRuns, 1);
    container.read(database);
    EXPECT_EQ(factoryRuns, 2);

    // Invalidating what does not exist changes nothing.
    container.invalidate(viewModel);
    EXPECT_EQ(disposals, Log{"dispose database"});
}

TEST_F(ProviderContainerTest, FamiliesKeepOneEntryPerArgumentValue) {
    ProviderContainer container;
    Service& a = container.read(thumbnail, QStringLiteral("item-1"));
    // Joined at run time, this argument is a separate string with equal text, so finding the first
    // entry shows that arguments are matched by value.
    Service& again = container.read(thumbnail, QString(QStringLiteral("item-") + QLatin1Char('1')));
    Service& b = container.read(thumbnail, QStringLiteral("item-2"));
    EXPECT_EQ(&a, &again);
    EXPECT_NE(&a, &b);
    EXPECT_EQ(a.name, "thumbnail item-1");
    EXPECT_EQ(factoryRuns, 2);

    EXPECT_EQ(container.read(page, 1).name, "page 1");
    EXPECT_EQ(&container.read(page, 1), &container.read(page, 1));
    EXPECT_NE(&container.read(page, 1), &container.read(page, 10));

    container.invalidate(thumbnail, QStringLiteral("item-1"));
    EXPECT_EQ(disposals, Log{"dispose thumbnail item-1"});
    // Dropping item-1 leaves its sibling alone; the next read of item-1 raises the count from 2 to
    // 3.
    EXPECT_EQ(&container.read(thumbnail, QStringLiteral("item-2")), &b);
    container.read(thumbnail, QStringLiteral("item-1"));
    EXPECT_EQ(factoryRuns, 3);
}

struct Counter {
    int value = 0;
    // Compares by value, so two separately built counters holding 2 count as the same state.
    bool operator==(const Counter&) const = default;
};

class CounterNotifier : public Notifier<Counter> {
public:
    void set(int value) { publish(Counter{value}); }
};

TEST(NotifierTest, AnnouncesOnlyStatesThatDiffer) {
    CounterNotifier notifier;
    QSignalSpy changed(&notifier, &NotifierBase::changed);
    // The state starts as Counter{0}, so setting 0 is no change. Then 0 to 2 signals once and 2 to
    // 2 stays silent, which leaves the count at 1.
    notifier.set(0);
    EXPECT_EQ(changed.count(), 0);
    notifier.set(2);
    notifier.set(2);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(notifier.state().value, 2);
}

} // namespace
