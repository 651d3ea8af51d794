// Finding libmpv and the binding's start-up check. The recorded path lives for the process, and
// CTest runs every test in a process of its own.
#include <gtest/gtest.h>

#include <QStringList>
#include <dlfcn.h>

#include "core/logging/debug_console.h"
#include "mpv/mpv.h"
#include "mpv/native_library.h"
#include "mpv/real_libmpv.h"
#include "player/velune.h"
#include "support/temp_dir.h"
#include "toolkit/state/scoped_instance.h"

namespace kestro::velune {
namespace {

using test::EnvGuard;

// The recorded path is the variable's own text, not a name resolved from it.
TEST(NativeLibraryTest, TheVariableWinsByItsExactText) {
    EnvGuard env;
    env.set(NativeLibrary::kPathVariable, kRealLibmpv);
    NativeLibrary::ensureInitialized();
    EXPECT_EQ(NativeLibrary::path(), kRealLibmpv);
}

TEST(NativeLibraryTest, AVariableThatDoesNotOpenFallsBackToTheUsualNamesSilently) {
    EnvGuard env;
    // A variable that cannot be opened is not an error: the search goes on with the usual names
    // and ends at the soname.
    env.set(NativeLibrary::kPathVariable, QStringLiteral("/nonexistent/libmpv.so.2"));
    NativeLibrary::ensureInitialized();
    EXPECT_EQ(NativeLibrary::path(), QStringLiteral("libmpv.so.2")) << "the default soname";
}

TEST(NativeLibraryTest, NothingThatOpensIsLibmpvNotFoundUntilSomethingWasFound) {
    // Needs a fresh process, because a path found by an earlier test would still be recorded.
    // pathIfFound() answers without throwing, while path() throws until a search has succeeded.
    EXPECT_FALSE(NativeLibrary::pathIfFound());
    try {
        NativeLibrary::path();
        ADD_FAILURE() << "a path before any search";
    } catch (const VeluneNotInitializedError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("Velune.ensureInitialized must be called before using "
                                 "any API from package:velune."));
    }
    // Passed in place of the usual names, so an installed libmpv cannot be found by accident; the
    // third argument becomes the error's message.
    const QStringList nothing = {QStringLiteral("libmpv-none.so.9")};
    try {
        NativeLibrary::ensureInitialized(QStringLiteral("/nonexistent/libmpv.so"), nothing,
                                         QStringLiteral("not here"));
        ADD_FAILURE() << "found a library that does not exist";
    } catch (const LibmpvNotFoundError& e) {
        EXPECT_EQ(e.message(), QStringLiteral("not here"));
    }
    // A failed search records nothing, so a later one can still succeed.
    EXPECT_FALSE(NativeLibrary::pathIfFound());

    NativeLibrary::ensureInitialized(std::nullopt, {QStringLiteral("libmpv.so.2")}, {});
    // Later searches, finding nothing or something else, keep the first path.
    EXPECT_NO_THROW(NativeLibrary::ensureInitialized(std::nullopt, nothing, {}));
    // This path opens too, yet the one recorded before it stays.
    NativeLibrary::ensureInitialized(kRealLibmpv, {}, {});
    EXPECT_EQ(NativeLibrary::path(), QStringLiteral("libmpv.so.2"));
}

TEST(VeluneTest, ALibraryWithoutMpvsFunctionsIsLibmpvNotFoundWithTheSetupNotice) {
    EnvGuard env;
    // libz opens like any shared library, so the path search accepts and records it; only the
    // check for mpv's functions turns it down.
    env.set(NativeLibrary::kPathVariable, QStringLiteral("libz.so.1"));
    QStringList console;
    {
        // Catches console lines for this block only; the list outlives the sink that writes to it.
        ScopedInstance<DebugConsoleSink> sink{
            DebugConsoleSink{[&](const QString& line) { console << line; }}};
        try {
            Velune::ensureInitialized();
            ADD_FAILURE() << "libz was taken for libmpv";
        } catch (const LibmpvNotFoundError& e) {
            EXPECT_EQ(e.message(), NativeLibrary::platformNotFoundMessage());
        }
    }

    const QString text = console.join(QLatin1Char('\n'));
    EXPECT_TRUE(text.contains(
        QStringLiteral("[Velune] libz.so.1 lacks mpv_error_string, mpv_free, mpv_create")))
        << qPrintable(text);
    // The notice is one console entry of several lines. It starts with a line break, so the first
    // piece is empty and the rule of 80 dashes is the second.
    const QStringList notice = console.last().split(QLatin1Char('\n'));
    ASSERT_GE(notice.size(), 4);
    EXPECT_EQ(notice[0], QString());
    EXPECT_EQ(notice[1], QString(80, QLatin1Char('-')));
    EXPECT_EQ(notice[2], QStringLiteral("velune: ERROR: Velune.ensureInitialized"));
    EXPECT_EQ(notice.last(), QString(80, QLatin1Char('-')));

    // Still not initialised: with the real library the next call succeeds.
    env.unset(NativeLibrary::kPathVariable);
    // libz.so.1 is still the recorded path, so clearing the variable does not start a new choice
    // and the check fails again.
    EXPECT_THROW(Velune::ensureInitialized(), LibmpvNotFoundError) << "the path is set once";
}

TEST(VeluneTest, TheRealLibraryPassesTheCheckOnce) {
    EnvGuard env;
    env.unset(NativeLibrary::kPathVariable);
    EXPECT_NO_THROW(Velune::ensureInitialized());
    EXPECT_EQ(NativeLibrary::path(), QStringLiteral("libmpv.so.2"));
    EXPECT_NO_THROW(Velune::ensureInitialized());
}

TEST(VeluneTest, TheCheckLoadsNothingUntilTheFirstUserOpensTheLibrary) {
    EnvGuard env;
    env.unset(NativeLibrary::kPathVariable);
    const auto loaded = [] {
        // RTLD_NOLOAD gives a handle only when the library is already in the process, so asking
        // does not load it.
        return ::dlopen("libmpv.so.2", RTLD_NOW | RTLD_NOLOAD) != nullptr;
    };
    ASSERT_FALSE(loaded());
    Velune::ensureInitialized();
    EXPECT_FALSE(loaded()) << "start-up has no use for libmpv's dependency tree";
    // MPV::open is the step that brings the library in.
    const std::unique_ptr<MPV> mpv = MPV::open(NativeLibrary::path());
    EXPECT_TRUE(loaded());
    EXPECT_STREQ(mpv->mpv_error_string(0), "success");
}

} // namespace
} // namespace kestro::velune
