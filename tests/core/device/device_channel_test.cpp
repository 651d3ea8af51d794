// The device channel's typed readings: a value of another type is a failure, never converted.
#include <gtest/gtest.h>

#include <vector>

#include "core/device/device_channel.h"
#include "support/run_task.h"
#include "support/test_device_service.h"

namespace kestro {
namespace {

using test::runTask;
using test::runTaskFailure;

// Tells whether the captured failure is an E or derived from it. A null pointer, meaning the task
// did not fail, and an exception of another type both answer false.
template <typename E> bool failsWith(std::exception_ptr error) {
    try {
        // Rethrowing a null exception pointer is undefined behaviour, so it has to be ruled out
        // first.
        if (error)
            std::rethrow_exception(error);
    } catch (const E&) {
        return true;
    } catch (...) {
    }
    return false;
}

TEST(DeviceChannelTest, StateFieldsAreReadByTheirExactType) {
    // The text "true" and the double 7.0 are values a QVariant conversion would turn into a bool
    // or an integer, so they reveal a reader that converts instead of checking the type.
    const QVariantMap state{{"bool", true},   {"text", "true"},        {"int", 7},
                            {"long", qint64(1) << 40}, {"double", 7.0}, {"null", QVariant()}};
    EXPECT_TRUE(deviceStateBool(state, "bool", false));
    // The fallback is true here, so the answer can only have come from the fallback and not from a
    // default false.
    EXPECT_TRUE(deviceStateBool(state, "absent", true));
    EXPECT_FALSE(deviceStateBool(state, "null", false));
    EXPECT_FALSE(deviceStateBool(std::nullopt, "bool", false));
    EXPECT_EQ(deviceStateText(state, "text"), QStringLiteral("true"));
    EXPECT_EQ(deviceStateText(state, "absent", "x"), QStringLiteral("x"));
    EXPECT_EQ(deviceStateInt(state, "int", 0), 7);
    // 2^40 does not fit in 32 bits, so a reader that narrowed to int would lose the value.
    EXPECT_EQ(deviceStateInt(state, "long", 0), qint64(1) << 40);
    EXPECT_EQ(deviceStateInt(state, "absent", -1), -1);

    // Each loop goes through keys that are present but hold another type. The fallback covers
    // absent and null fields, not wrong ones.
    for (const char* key : {"text", "int", "double"})
        EXPECT_THROW(deviceStateBool(state, key, false), DeviceReplyError) << key;
    for (const char* key : {"bool", "int", "double"})
        EXPECT_THROW(deviceStateText(state, key), DeviceReplyError) << key;
    for (const char* key : {"bool", "text", "double"})
        EXPECT_THROW(deviceStateInt(state, key, 0), DeviceReplyError) << key;
}

TEST(DeviceChannelTest, RepliesOfAnotherShapeFail) {
    // This call has to come before the test service is constructed, since it is the absence of a
    // service that it checks.
    const DeviceChannel channel;
    // No service: every call finds no implementation.
    EXPECT_TRUE(failsWith<MissingPluginException>(runTaskFailure(channel.getVideoPlaneState())));

    test::TestDeviceService service;
    service.reply("getVideoPlaneState", QVariantList{});
    EXPECT_TRUE(failsWith<DeviceReplyError>(runTaskFailure(channel.getVideoPlaneState())));
    // A null reply is a valid answer meaning no state, unlike the list above, which is a reply of
    // the wrong shape.
    service.reply("getVideoPlaneState", QVariant());
    EXPECT_EQ(runTask(channel.getVideoPlaneState()), std::nullopt);

    struct Case {
        QVariant reply;
        std::optional<VideoPlaneGrant> grant; // none: a DeviceReplyError
    };
    // Missing fields read as 0, so an empty map and a null reply both give the grant {0, 0}. A
    // field that is present must be an integer: "42" and 42.0 fail although both amount to 42, and
    // so does a bare 42 outside a map.
    for (const Case& c : std::vector<Case>{
             {QVariantMap{{"wid", 42}, {"gen", qint64(3)}}, VideoPlaneGrant{42, 3}},
             {QVariantMap{{"wid", 42}}, VideoPlaneGrant{42, 0}},
             {QVariantMap{}, VideoPlaneGrant{0, 0}},
             {QVariant(), VideoPlaneGrant{0, 0}},
             {QVariantMap{{"wid", "42"}}, std::nullopt},
             {QVariantMap{{"wid", 42.0}}, std::nullopt},
             {QVariantMap{{"wid", 42}, {"gen", true}}, std::nullopt},
             {QVariant(42), std::nullopt},
         }) {
        service.reply("videoPlaneAttach", c.reply);
        if (c.grant)
            EXPECT_EQ(runTask(channel.videoPlaneAttach(1920, 1080)), *c.grant);
        else
            EXPECT_TRUE(failsWith<DeviceReplyError>(
                runTaskFailure(channel.videoPlaneAttach(1920, 1080))));
    }
    // Every case attaches with the same size, so the first recorded call stands for them all.
    EXPECT_EQ(service.argumentsOf("videoPlaneAttach").first(),
              (QVariantMap{{"width", qint64(1920)}, {"height", qint64(1080)}}));

    service.reply("videoPlaneSetRect", QVariant());
    runTask(channel.videoPlaneSetRect(10, 20, 300, 200));
    // Compares the whole list of calls, so it also proves that exactly one was made. It has to
    // stay ahead of the refused call below.
    EXPECT_EQ(service.argumentsOf("videoPlaneSetRect"),
              (QList<QVariantMap>{{{"left", qint64(10)},
                                   {"top", qint64(20)},
                                   {"width", qint64(300)},
                                   {"height", qint64(200)}}}));
    // A service that refuses is reported differently from one that is absent or one that replies
    // in the wrong shape.
    service.refuse("videoPlaneSetRect");
    EXPECT_TRUE(failsWith<PlatformException>(
        runTaskFailure(channel.videoPlaneSetRect(0, 0, 1, 1))));
}

} // namespace
} // namespace kestro
