// libmpv handles made by the binding: their events reach the UI thread one at a time, in
// libmpv's order, and stop at disposal; a clip plays end to end with video and audio off.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QCoroTimer>
#include <QThread>
#include <chrono>
#include <memory>
#include <optional>
#include <vector>

#include "mpv/mpv_node.h"
#include "mpv/native_library.h"
#include "player/native/core/initializer.h"
#include "player/velune.h"
#include "support/clip_maker.h"
#include "support/run_task.h"
#include "support/temp_dir.h"

namespace kestro::velune {
namespace {

using namespace std::chrono_literals;
using test::processEventsFor;
using test::processEventsUntil;

// What a handler saw of one event, copied out while the record was valid.
struct SeenEvent {
    // copy() fills the first three members by position, so their order here must match its
    // initialiser.
    mpv_event_id id;
    int error = 0;
    std::uint64_t replyId = 0;
    QString property;
    // Stays empty when the property has no value or comes in a format copy() does not read.
    std::optional<MpvValue> value;
    std::optional<mpv_end_file_reason> endReason;
    bool onUiThread = false;
};

// Reads the event on the thread and at the moment of the handler's call. The data pointer belongs
// to libmpv and is valid only for a short time, so texts, numbers and nodes are turned into owned
// values and no pointer is kept.
SeenEvent copy(const mpv_event& event) {
    SeenEvent seen{event.event_id, event.error, event.reply_userdata};
    seen.onUiThread = QThread::currentThread() == QCoreApplication::instance()->thread();
    if (event.event_id == MPV_EVENT_PROPERTY_CHANGE) {
        const auto* property = static_cast<const mpv_event_property*>(event.data);
        seen.property = QString::fromUtf8(property->name);
        // Format 0: the property has no value and no data to read.
        if (property->format == MPV_FORMAT_FLAG)
            seen.value = MpvValue(*static_cast<const int*>(property->data) != 0);
        else if (property->format == MPV_FORMAT_DOUBLE)
            seen.value = MpvValue(*static_cast<const double*>(property->data));
        else if (property->format == MPV_FORMAT_NODE)
            seen.value = mpvNodeToValue(*static_cast<const mpv_node*>(property->data));
    }
    if (event.event_id == MPV_EVENT_END_FILE)
        seen.endReason = static_cast<const mpv_event_end_file*>(event.data)->reason;
    return seen;
}

// Keeps one handle per test and records what its handler sees. The handler and the tests share the
// vector and counters without a lock, which holds only while events arrive on the UI thread.
class InitializerTest : public test::TempDirTest {
protected:
    void SetUp() override { Velune::ensureInitialized(); }

    void TearDown() override {
        // A test that destroys the handle itself sets it to null. Otherwise it is unregistered
        // first, so that no event reaches the handler, which captures this fixture, while libmpv
        // shuts the core down.
        if (handle) {
            Initializer::instance().dispose(handle);
            Initializer::instance().mpv().mpv_terminate_destroy(handle);
        }
    }

    // Makes the handle with a recording handler. With a pause the handler suspends halfway, which
    // opens a gap where a second event could enter; maxInHandler would then reach 2.
    mpv_handle* create(const MpvOptions& options,
                       std::optional<std::chrono::milliseconds> pause = {}) {
        handle = Initializer::instance().create(
            [this, pause](mpv_event* event) -> QCoro::Task<> {
                ++inHandler;
                maxInHandler = std::max(maxInHandler, inHandler);
                events.push_back(copy(*event));
                if (pause)
                    co_await QCoro::sleepFor(*pause);
                --inHandler;
            },
            options);
        return handle;
    }

    const MPV& mpv() const { return Initializer::instance().mpv(); }

    std::vector<SeenEvent> eventsOf(mpv_event_id id) const {
        std::vector<SeenEvent> found;
        for (const SeenEvent& event : events) {
            if (event.id == id)
                found.push_back(event);
        }
        return found;
    }

    mpv_handle* handle = nullptr;
    std::vector<SeenEvent> events;
    int inHandler = 0;
    int maxInHandler = 0;
};

TEST_F(InitializerTest, AnObservedPropertyArrivesOnTheUiThreadAndStopsAtDisposal) {
    ASSERT_NE(create({{QStringLiteral("vo"), QStringLiteral("null")},
                      {QStringLiteral("ao"), QStringLiteral("null")},
                      {QStringLiteral("no-such-option"), QStringLiteral("x")}}),
              nullptr);
    // Observing reports the current value once without any change, so the first event is false
    // with reply id 7.
    ASSERT_EQ(mpv().mpv_observe_property(handle, 7, "pause", MPV_FORMAT_FLAG), 0);
    ASSERT_TRUE(
        processEventsUntil([&] { return !eventsOf(MPV_EVENT_PROPERTY_CHANGE).empty(); }, 10s));
    const SeenEvent first = eventsOf(MPV_EVENT_PROPERTY_CHANGE).front();
    EXPECT_EQ(first.property, QStringLiteral("pause"));
    EXPECT_EQ(first.replyId, 7u);
    EXPECT_EQ(first.value, MpvValue(false));
    EXPECT_TRUE(first.onUiThread);

    // Changed only after the first report came in; libmpv may merge changes not yet read, and two
    // separate events are counted here.
    ASSERT_EQ(mpv().mpv_set_property_string(handle, "pause", "yes"), 0);
    ASSERT_TRUE(
        processEventsUntil([&] { return eventsOf(MPV_EVENT_PROPERTY_CHANGE).size() == 2; }, 10s));
    EXPECT_EQ(eventsOf(MPV_EVENT_PROPERTY_CHANGE).back().value, MpvValue(true));

    // Ends delivery only: the handle stays alive and usable, as the calls after it show.
    Initializer::instance().dispose(handle);
    const std::size_t seen = events.size();
    ASSERT_EQ(mpv().mpv_set_property_string(handle, "pause", "no"), 0);
    processEventsFor(300ms);
    EXPECT_EQ(events.size(), seen) << "no event is handled after disposal";
    // The events stay queued for whoever owns the handle now.
    bool changeQueued = false;
    // Other events may stand ahead in the queue, so up to ten are read, each with a wait of at
    // most one second.
    for (int i = 0; i < 10 && !changeQueued; ++i) {
        const mpv_event* pending = mpv().mpv_wait_event(handle, 1.0);
        changeQueued = pending->event_id == MPV_EVENT_PROPERTY_CHANGE;
    }
    EXPECT_TRUE(changeQueued);
    // The exchange leaves null behind, which keeps TearDown from destroying the handle a second
    // time.
    mpv().mpv_terminate_destroy(std::exchange(handle, nullptr));
}

TEST_F(InitializerTest, EventsOfAHandleAreHandledOneAtATimeInLibmpvsOrder) {
    ASSERT_NE(create({{QStringLiteral("vo"), QStringLiteral("null")},
                      {QStringLiteral("ao"), QStringLiteral("null")}},
                     20ms),
              nullptr);
    const std::vector<const char*> names = {"pause", "volume", "speed", "idle-active", "mute"};
    // Reply id i + 1 ties a report to its name, and the node format fits flags and numbers alike.
    for (std::size_t i = 0; i < names.size(); ++i)
        ASSERT_EQ(mpv().mpv_observe_property(handle, i + 1, names[i], MPV_FORMAT_NODE), 0);
    const char* volume = "50";
    // Ten requests go out without a return to the event loop, so their replies pile up while each
    // handler sleeps for 20 ms.
    for (std::uint64_t reply = 100; reply < 110; ++reply) {
        ASSERT_EQ(mpv().mpv_set_property_async(handle, reply, "volume", MPV_FORMAT_STRING,
                                               static_cast<void*>(&volume)),
                  0);
    }
    ASSERT_TRUE(processEventsUntil(
        [&] { return eventsOf(MPV_EVENT_SET_PROPERTY_REPLY).size() == 10; }, 10s));
    // Lets property reports still on their way arrive and the last handler finish its sleep before
    // the counter is read.
    processEventsFor(200ms);

    EXPECT_EQ(maxInHandler, 1) << "a handler's wait never lets the next event in";
    std::vector<std::uint64_t> replies;
    for (const SeenEvent& reply : eventsOf(MPV_EVENT_SET_PROPERTY_REPLY)) {
        replies.push_back(reply.replyId);
        EXPECT_EQ(reply.error, 0);
    }
    EXPECT_EQ(replies,
              (std::vector<std::uint64_t>{100, 101, 102, 103, 104, 105, 106, 107, 108, 109}));
    // How many reports a property gets depends on how libmpv merges changes, so one with a value
    // is enough.
    for (std::size_t i = 0; i < names.size(); ++i) {
        int reports = 0;
        for (const SeenEvent& change : eventsOf(MPV_EVENT_PROPERTY_CHANGE))
            reports += change.replyId == i + 1 && change.value.has_value() ? 1 : 0;
        EXPECT_GE(reports, 1) << names[i];
    }
}

TEST_F(InitializerTest, AClipOpenedWithLoadfileAppendPlaysToItsEnd) {
    const QString clip = test::ClipMaker(temp.path()).make(test::ClipPlan{.duration = 1500ms});
    ASSERT_NE(create({{QStringLiteral("vo"), QStringLiteral("null")},
                      {QStringLiteral("ao"), QStringLiteral("null")},
                      {QStringLiteral("vid"), QStringLiteral("no")},
                      {QStringLiteral("idle"), QStringLiteral("yes")}}),
              nullptr);
    // Observed before a file is loaded, so early reports can come without a value; the loop
    // further down skips those and keeps the last number.
    ASSERT_EQ(mpv().mpv_observe_property(handle, 1, "duration", MPV_FORMAT_DOUBLE), 0);
    // args points into this array, so it has to stay alive until the command call returns.
    const QByteArray path = clip.toUtf8();
    const char* args[] = {"loadfile", path.constData(), "append", nullptr};
    ASSERT_EQ(mpv().mpv_command_async(handle, 42, args), 0);
    // An idle player only queues what is appended; selecting the entry starts it.
    ASSERT_TRUE(
        processEventsUntil([&] { return !eventsOf(MPV_EVENT_COMMAND_REPLY).empty(); }, 10s));
    // Sent only after the append's reply, because before that there may be no entry 0 to select.
    ASSERT_EQ(mpv().mpv_set_property_string(handle, "playlist-pos", "0"), 0);

    ASSERT_TRUE(processEventsUntil([&] { return !eventsOf(MPV_EVENT_END_FILE).empty(); }, 20s));
    ASSERT_EQ(eventsOf(MPV_EVENT_COMMAND_REPLY).size(), 1u);
    EXPECT_EQ(eventsOf(MPV_EVENT_COMMAND_REPLY).front().replyId, 42u);
    EXPECT_EQ(eventsOf(MPV_EVENT_COMMAND_REPLY).front().error, 0);
    EXPECT_EQ(eventsOf(MPV_EVENT_START_FILE).size(), 1u);
    EXPECT_EQ(eventsOf(MPV_EVENT_END_FILE).front().endReason, MPV_END_FILE_REASON_EOF);
    std::optional<double> duration;
    for (const SeenEvent& change : eventsOf(MPV_EVENT_PROPERTY_CHANGE)) {
        if (change.property == QLatin1String("duration") && change.value)
            duration = change.value->get<double>();
    }
    ASSERT_TRUE(duration.has_value());
    EXPECT_NEAR(*duration, 1.5, 0.1);
    for (const SeenEvent& event : events)
        EXPECT_TRUE(event.onUiThread);
}

TEST(InitializerNativeCallableTest, ANullMpvCreateFailsThatCreationOnly) {
    // Static because a lambda without captures is needed for the C function pointer; set to zero
    // again for a repeated run in the same process.
    static int creations = 0;
    creations = 0;
    NativeLibrary::ensureInitialized();
    const MpvSymbolLookup real = openMpvLibrary(NativeLibrary::path());
    // Serves a null-returning mpv_create and passes each other name on to the real library.
    auto refusing = std::make_shared<const MPV>([real](const char* name) -> void* {
        if (QLatin1String(name) == QLatin1String("mpv_create")) {
            return reinterpret_cast<void*>(+[]() -> mpv_handle* {
                ++creations;
                return nullptr;
            });
        }
        return real(name);
    });
    InitializerNativeCallable callable(refusing);
    const auto handler = [](mpv_event*) -> QCoro::Task<> { co_return; };
    // The second attempt would not reach mpv_create if the first failure were remembered.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            callable.create(handler, {{QStringLiteral("vo"), QStringLiteral("null")}});
            ADD_FAILURE() << "a handle from a null mpv_create";
        } catch (const MpvCreateError& e) {
            EXPECT_EQ(e.message(), QStringLiteral("mpv_create returned null"));
        }
    }
    EXPECT_EQ(creations, 2) << "every creation asks libmpv again";

    // The same table's other functions still serve a handle made elsewhere.
    InitializerNativeCallable working(std::make_shared<const MPV>(real));
    mpv_handle* handle = working.create(handler, {{QStringLiteral("vo"), QStringLiteral("null")}});
    ASSERT_NE(handle, nullptr);
    EXPECT_TRUE(working.isRegistered(handle));
    working.dispose(handle);
    EXPECT_FALSE(working.isRegistered(handle));
    // refusing holds the real mpv_terminate_destroy, since only mpv_create was replaced, so it can
    // end a handle that working made.
    refusing->mpv_terminate_destroy(handle);
}

} // namespace
} // namespace kestro::velune
