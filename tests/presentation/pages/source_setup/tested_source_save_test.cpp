/*
 * Runs testAndStoreSource against a scripted source manager and checks the text it returns along
 * with what reached the manager. The call tests the connection first and stores the source only
 * when that test passes. An empty result means success, and anything else is the text to show the
 * user. Passing an existing source turns the store step from an add into an update. The manager
 * records its calls in lists, so each expectation compares the returned text with the recorded
 * calls.
 */
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "data/models/smb_config.h"
#include "domain/security/vault_write_key.h"
#include "presentation/pages/source_setup/tested_source_save.h"
#include "presentation/widgets/credentials/credential_texts.h"
#include "support/run_task.h"
#include "support/unscripted_sources.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;

class TestingSourceManager : public UnscriptedSourceManager {
public:
    ConnectionResult answer = ConnectionResult::success();
    std::optional<QString> storeFails;
    bool vaultFails = false;
    std::vector<MediaSource> tested;
    std::vector<MediaSource> added;
    std::vector<std::pair<MediaSource, std::optional<CredentialStatus>>> updated;

    QCoro::Task<ConnectionResult> testConnection(MediaSource source) override {
        // Recorded before the answer is given, so a refused source still counts as tested.
        tested.push_back(std::move(source));
        co_return answer;
    }
    QCoro::Task<> addSource(MediaSource source) override {
        // Thrown instead of recording, so a failed store leaves the added list empty while tested
        // still holds one entry.
        if (storeFails)
            throw KestroError(*storeFails);
        if (vaultFails)
            throw VaultUnavailableException(SecretClass::portable, VaultUnavailableReason::createFailed);
        added.push_back(std::move(source));
        co_return;
    }
    QCoro::Task<> updateSource(MediaSource source, std::optional<CredentialStatus> from) override {
        updated.emplace_back(std::move(source), from);
        co_return;
    }
};

TEST(TestedSourceSave, StoresOnlyWhatPassedItsTest) {
    // The expected texts below are English literals, so the shared locale has to be fixed first.
    LocaleSettings::instance().setLocale(AppLocale::en);
    SmbConfig config;
    config.host = u"127.0.0.1"_s;
    const MediaSource source = MediaSource::smb(config, u"nas"_s);

    // A reason is shown behind the "Connection failed: " prefix, whether it comes from the test or
    // from the store. A failure without a reason falls back to "Unknown error".
    const struct {
        const char* what;
        ConnectionResult answer;
        std::optional<QString> storeFails;
        std::optional<QString> shown;
        std::size_t added;
    } cases[] = {
        {"passes", ConnectionResult::success(), std::nullopt, std::nullopt, 1},
        {"refused", ConnectionResult::failure(u"Host address is required"_s), std::nullopt,
         u"Connection failed: Host address is required"_s, 0},
        {"refused without a reason", ConnectionResult{false, std::nullopt}, std::nullopt,
         u"Connection failed: Unknown error"_s, 0},
        {"store throws", ConnectionResult::success(), u"disk full"_s,
         u"Connection failed: disk full"_s, 0},
    };
    for (const auto& c : cases) {
        // A fresh manager for each case keeps the recorded counts from adding up across cases.
        TestingSourceManager manager;
        manager.answer = c.answer;
        manager.storeFails = c.storeFails;
        EXPECT_EQ(runTask(testAndStoreSource(manager, std::nullopt, source)), c.shown) << c.what;
        EXPECT_EQ(manager.tested.size(), 1u) << c.what;
        EXPECT_EQ(manager.added.size(), c.added) << c.what;
    }

    // A vault that cannot seal the password speaks for itself.
    TestingSourceManager vaultless;
    vaultless.vaultFails = true;
    const std::optional<QString> vaultText = runTask(testAndStoreSource(vaultless, std::nullopt, source));
    EXPECT_EQ(vaultText, credentialSaveErrorText(
                             VaultUnavailableException(SecretClass::portable, VaultUnavailableReason::createFailed)));
    // Stops here on an empty result, because the next line dereferences it.
    ASSERT_TRUE(vaultText);
    EXPECT_FALSE(vaultText->startsWith(u"Connection failed"_s));

    // An edit is an update from the status the form was opened with.
    TestingSourceManager manager;
    // The edited source differs from the new one in its status alone, so the status seen in the
    // update must come from the existing source.
    MediaSource existing = source;
    existing.credentialStatus = CredentialStatus::needsReentry;
    EXPECT_EQ(runTask(testAndStoreSource(manager, existing, source)), std::nullopt);
    ASSERT_EQ(manager.updated.size(), 1u);
    EXPECT_EQ(manager.updated.front().second, CredentialStatus::needsReentry);
    EXPECT_TRUE(manager.added.empty());

    EXPECT_EQ(sourceAddedText(u"nas"_s), u"Source \"nas\" added successfully"_s);
}

} // namespace
} // namespace kestro::test
