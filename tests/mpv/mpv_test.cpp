// The function table over the real libmpv: nothing is looked up before its first call, each
// function once, and a function the library lacks fails only its own calls.
#include <gtest/gtest.h>

#include <QHash>
#include <dlfcn.h>
#include <memory>

#include "mpv/mpv.h"
#include "mpv/native_library.h"

namespace kestro::velune {
namespace {

class MpvTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        NativeLibrary::ensureInitialized();
        real = openMpvLibrary(NativeLibrary::path());
    }

    // The real library, counting look-ups and hiding the names in `hidden`.
    MpvSymbolLookup countingLookup(QStringList hidden = {}) {
        return [this, hidden](const char* name) -> void* {
            ++lookups[QString::fromLatin1(name)];
            return hidden.contains(QLatin1String(name)) ? nullptr : real(name);
        };
    }

    MpvSymbolLookup real;
    QHash<QString, int> lookups;
};

TEST_F(MpvTableTest, FunctionsAreLookedUpAtTheirFirstCallOnly) {
    const MPV mpv(countingLookup());
    EXPECT_TRUE(lookups.isEmpty()) << "creating the table looks nothing up";

    mpv_handle* handle = mpv.mpv_create();
    ASSERT_NE(handle, nullptr);
    ASSERT_GE(mpv.mpv_initialize(handle), 0);
    // An unknown property has no value: null, and nothing to free.
    EXPECT_EQ(mpv.mpv_get_property_string(handle, "no-such-property"), nullptr);
    char* idle = mpv.mpv_get_property_string(handle, "idle-active");
    ASSERT_NE(idle, nullptr);
    EXPECT_STREQ(idle, "yes");
    mpv.mpv_free(idle);
    EXPECT_EQ(QString::fromUtf8(mpv.mpv_error_string(MPV_ERROR_PROPERTY_NOT_FOUND)),
              QStringLiteral("property not found"));
    mpv.mpv_terminate_destroy(handle);

    EXPECT_EQ(lookups.value(QStringLiteral("mpv_get_property_string")), 1);
    EXPECT_EQ(lookups.value(QStringLiteral("mpv_create")), 1);
    EXPECT_EQ(lookups.size(), 6) << "only the functions called";
}

TEST_F(MpvTableTest, ALibraryWithoutHooksStillCreatesAndRunsAHandle) {
    const MPV mpv(countingLookup({QStringLiteral("mpv_hook_add")}));
    mpv_handle* handle = mpv.mpv_create();
    ASSERT_NE(handle, nullptr);
    mpv.mpv_set_option_string(handle, "vo", "null");
    ASSERT_GE(mpv.mpv_initialize(handle), 0);
    EXPECT_EQ(mpv.mpv_set_property_string(handle, "pause", "yes"), 0);

    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            mpv.mpv_hook_add(handle, "on_load");
            ADD_FAILURE() << "the missing function was called";
        } catch (const MpvSymbolMissingError& e) {
            EXPECT_EQ(e.symbol(), QStringLiteral("mpv_hook_add"));
        }
    }
    EXPECT_EQ(lookups.value(QStringLiteral("mpv_hook_add")), 2) << "a miss is not kept";
    // Everything else keeps working after the miss.
    EXPECT_EQ(mpv.mpv_set_property_string(handle, "pause", "no"), 0);
    mpv.mpv_terminate_destroy(handle);
}

TEST(MpvLibraryTest, TheCheckerListsWhatALibraryLacks) {
    NativeLibrary::ensureInitialized();
    EXPECT_TRUE(missingMpvFunctions(NativeLibrary::path()).isEmpty());
    EXPECT_EQ(missingMpvFunctions(QStringLiteral("libz.so.1")).size(), int(kMpvFunctionCount));
    EXPECT_EQ(missingMpvFunctions(QStringLiteral("/nonexistent/libmpv.so.2")).size(),
              int(kMpvFunctionCount));
    EXPECT_THROW(openMpvLibrary(QStringLiteral("/nonexistent/libmpv.so.2")), MpvLibraryOpenError);
}

} // namespace
} // namespace kestro::velune
