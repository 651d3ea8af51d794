/*
 * Drives the SMB form model through whole saves against a TCP listener on this machine, so the
 * connection test meets a port that is really open or really closed. The fixture owns the
 * listener, the recording manager and the lookup counter, and the forms it builds report back into
 * them. Tests run a save or a lookup as a task, then read the manager's vectors, the model's error
 * text and the counter.
 */
#include <QSignalSpy>
#include <QTcpServer>
#include <gtest/gtest.h>

#include "core/localization/locale_settings.h"
#include "presentation/pages/source_setup/smb_source_form_model.h"
#include "registry_testing_manager.h"
#include "support/run_task.h"

namespace kestro::test {
namespace {

using namespace Qt::StringLiterals;

class SmbSourceForm : public ::testing::Test {
protected:
    void SetUp() override {
        LocaleSettings::instance().setLocale(AppLocale::en);
        // The manager's connection test finds its adapter in this registry, so it has to be filled
        // before a form is saved. SetUp runs before each test, so the call must bear repeating.
        SourceRegistry::instance().bootstrap();
        // No port is given, so the system picks a free one, and form() reads it back.
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost));
    }

    // Answers `name` for every address and counts the questions.
    SmbSourceFormModel::NameLookup answering(QString name) {
        // The coroutine reads its captures from the closure object, so the callable has to stay
        // alive until the lookup finishes.
        return [this, name](QString) -> QCoro::Task<QString> {
            ++lookups;
            // A copy: co_return of the capture would move it out of the lambda.
            QString answer = name;
            co_return answer;
        };
    }

    std::unique_ptr<SmbSourceFormModel> form(SmbSourceFormModel::NameLookup lookup) {
        auto model = std::make_unique<SmbSourceFormModel>(manager, std::move(lookup), std::nullopt);
        model->fields().host = u"127.0.0.1"_s;
        model->fields().port = QString::number(listener.serverPort());
        model->setAnonymous(true);
        return model;
    }

    QTcpServer listener;
    RegistryTestingManager manager;
    int lookups = 0;
};

TEST_F(SmbSourceForm, ALoopbackListenerSavesUnderTheLookedUpName) {
    auto model = form(answering(u"MEDIA-BOX"_s));
    QSignalSpy saved(model.get(), &SmbSourceFormModel::saved);
    runTask(model->save());
    ASSERT_EQ(manager.added.size(), 1u) << model->errorText().toStdString();
    EXPECT_EQ(manager.added.front().name, u"MEDIA-BOX"_s);
    EXPECT_EQ(lookups, 1);
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.at(0).at(0).toString(), u"Source \"MEDIA-BOX\" added successfully"_s);
    const SmbConfig config = manager.added.front().configByKind<SmbConfig>();
    EXPECT_EQ(config.port, listener.serverPort());
    EXPECT_EQ(config.username, std::nullopt);
}

TEST_F(SmbSourceForm, TheAddressItselfAsAnswerKeepsTheHost) {
    auto model = form(answering(u"127.0.0.1"_s));
    runTask(model->save());
    ASSERT_EQ(manager.added.size(), 1u) << model->errorText().toStdString();
    EXPECT_EQ(manager.added.front().name, u"127.0.0.1"_s);
}

TEST_F(SmbSourceForm, AClosedPortFailsAndABadPortNeverTests) {
    auto model = form(answering(u"127.0.0.1"_s));
    // Read before closing, because a closed QTcpServer reports port 0.
    const quint16 port = listener.serverPort();
    listener.close();
    model->fields().port = QString::number(port);
    runTask(model->save());
    EXPECT_TRUE(manager.added.empty());
    EXPECT_TRUE(model->errorText().startsWith(u"Connection failed: "_s))
        << model->errorText().toStdString();
    EXPECT_FALSE(model->saving());

    // The advanced section is closed, yet its port still blocks the save.
    auto blocked = form(answering(u"x"_s));
    EXPECT_FALSE(blocked->advancedOpen());
    blocked->fields().port = u"abc"_s;
    runTask(blocked->save());
    // The counter is shared by both forms: the one lookup belongs to the failed save above, and
    // the blocked form added none.
    EXPECT_EQ(lookups, 1);
    EXPECT_TRUE(manager.added.empty());
}

TEST_F(SmbSourceForm, ATypedNameIsNeverLookedUpAndAnonymousClearsTheSignIn) {
    auto model = form(answering(u"MEDIA-BOX"_s));
    model->fields().name = u"Den"_s;
    runTask(model->lookUpName());
    EXPECT_EQ(lookups, 0);
    EXPECT_EQ(model->fields().name, u"Den"_s);

    // form() starts out anonymous, so it is switched off first to make the later call a real
    // change.
    model->setAnonymous(false);
    model->fields().username = u"u"_s;
    model->fields().password = u"p"_s;
    model->setAnonymous(true);
    EXPECT_TRUE(model->fields().username.isEmpty());
    EXPECT_TRUE(model->fields().password.isEmpty());
}

} // namespace
} // namespace kestro::test
