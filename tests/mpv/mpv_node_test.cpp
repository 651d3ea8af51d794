// Node building and reading both ways, and a tree that libmpv itself reads and fills.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <stdexcept>

#include "mpv/mpv.h"
#include "mpv/mpv_node.h"
#include "mpv/native_library.h"

namespace kestro::velune {
namespace {

// A binary value is a kind of its own and does not equal an array of the same numbers, so the
// tests can tell the two apart.
MpvValue bytes(std::vector<std::uint8_t> data) {
    return MpvValue::binary(std::move(data));
}

TEST(MpvNodeTest, EveryKindOfValueSurvivesTheWayThroughANodeAndBack) {
    // The values sit where a conversion could slip: flags that must not turn into the numbers 1
    // and 0, the ends of the int64 range, which a detour through double would round at the top,
    // empty containers that must not become null, and bytes starting with 0, whose length cannot
    // be found by looking for a terminator.
    const std::vector<std::pair<const char*, MpvValue>> cases = {
        {"none", MpvValue()},
        {"string", "h264"},
        {"utf-8 string", "Grüße 字幕"},
        {"empty string", ""},
        {"flag true", true},
        {"flag false", false},
        {"int64 max", std::numeric_limits<std::int64_t>::max()},
        {"int64 min", std::numeric_limits<std::int64_t>::min()},
        {"double", 23.976},
        {"empty array", MpvValue::array()},
        {"empty map", MpvValue::object()},
        {"array", MpvValue::array({"a", 1, 2.5, false})},
        {"map in entry order", MpvValue::object({{"z", 1}, {"a", "x"}, {"m", true}})},
        {"nested",
         MpvValue::object(
             {{"tracks", MpvValue::array({MpvValue::object({{"id", 1}, {"type", "video"}}),
                                          MpvValue::object({{"id", 2}, {"lang", nullptr}})})},
              {"sizes", MpvValue::array({MpvValue::array({1920, 1080})})}})},
        {"byte array", bytes({0, 1, 2, 255})},
        {"empty byte array", bytes({})},
    };
    for (const auto& [name, value] : cases) {
        const MpvNodeTree tree(value);
        const MpvValue back = mpvNodeToValue(*tree.node());
        EXPECT_EQ(back, value) << name;
        // Equality alone is too weak, because the JSON library holds 1 and 1.0 equal. Their texts
        // differ, so an integer that came back as a double shows up here, as would keys z, a, m
        // coming back sorted.
        EXPECT_EQ(back.dump(-1, ' ', false, MpvValue::error_handler_t::strict),
                  value.dump(-1, ' ', false, MpvValue::error_handler_t::strict))
            << name << ": entry order and number kinds";
    }
}

TEST(MpvNodeTest, BuiltNodesHaveLibmpvsFormatsAndLayouts) {
    const MpvNodeTree list = MpvNodeTree::stringList({QStringLiteral("a"), QStringLiteral("b")});
    ASSERT_EQ(list.node()->format, MPV_FORMAT_NODE_ARRAY);
    ASSERT_EQ(list.node()->u.list->num, 2);
    // Arrays and maps share one list struct, and only a map has keys.
    EXPECT_EQ(list.node()->u.list->keys, nullptr);
    EXPECT_EQ(list.node()->u.list->values[1].format, MPV_FORMAT_STRING);
    EXPECT_STREQ(list.node()->u.list->values[1].u.string, "b");

    const MpvNodeTree map =
        MpvNodeTree::stringMap({{QStringLiteral("name"), QStringLiteral("screenshot-raw")},
                                {QStringLiteral("flags"), QStringLiteral("video")}});
    ASSERT_EQ(map.node()->format, MPV_FORMAT_NODE_MAP);
    ASSERT_EQ(map.node()->u.list->num, 2);
    // Keys and values are parallel arrays: keys[0] belongs to values[0].
    EXPECT_STREQ(map.node()->u.list->keys[0], "name");
    EXPECT_STREQ(map.node()->u.list->values[0].u.string, "screenshot-raw");

    // No headers: an array of nothing, with nothing allocated for values.
    const MpvNodeTree empty = MpvNodeTree::stringList({});
    ASSERT_EQ(empty.node()->format, MPV_FORMAT_NODE_ARRAY);
    EXPECT_EQ(empty.node()->u.list->num, 0);
    EXPECT_EQ(empty.node()->u.list->values, nullptr);

    const MpvNodeTree flag(true);
    EXPECT_EQ(flag.node()->format, MPV_FORMAT_FLAG);
    // A flag travels as a C int, so true has to be exactly 1.
    EXPECT_EQ(flag.node()->u.flag, 1);
    EXPECT_EQ(MpvNodeTree(MpvValue()).node()->format, MPV_FORMAT_NONE);
    // A node holds signed 64-bit integers only. The largest unsigned value, 2^64 - 1, is above
    // 2^63 - 1 and has to throw, where a plain cast would give -1.
    EXPECT_THROW(MpvNodeTree(MpvValue(std::numeric_limits<std::uint64_t>::max())),
                 std::out_of_range);
}

TEST(MpvNodeTest, NodesAsLibmpvMayHandThemOverReadSafely) {
    // A map without its list, and a map with a null key and a repeated key.
    mpv_node listless{};
    // The braces zeroed the node, so its list pointer is null while the format promises a list.
    // The reader has to give an empty container without following it.
    listless.format = MPV_FORMAT_NODE_MAP;
    EXPECT_EQ(mpvNodeToValue(listless), MpvValue::object());
    listless.format = MPV_FORMAT_NODE_ARRAY;
    EXPECT_EQ(mpvNodeToValue(listless), MpvValue::array());

    mpv_node values[3]{};
    char first[] = "first";
    char second[] = "second";
    values[0].format = MPV_FORMAT_INT64;
    values[0].u.int64 = 1;
    values[1].format = MPV_FORMAT_STRING;
    values[1].u.string = first;
    values[2].format = MPV_FORMAT_STRING;
    values[2].u.string = second;
    char key[] = "k";
    char* keys[3] = {nullptr, key, key};
    // The node, list, keys and strings all live on the test's stack, so reading them must neither
    // free nor keep anything.
    mpv_node_list list{3, values, keys};
    mpv_node map{};
    map.format = MPV_FORMAT_NODE_MAP;
    map.u.list = &list;
    // Three entries become two: the null key reads as an empty key with 1, and the second "k"
    // replaces the value "first" of the first.
    EXPECT_EQ(mpvNodeToValue(map), MpvValue::object({{"", 1}, {"k", "second"}}));

    mpv_node nullString{};
    nullString.format = MPV_FORMAT_STRING;
    // A null string pointer reads as null, which stays distinct from the empty string.
    EXPECT_TRUE(mpvNodeToValue(nullString).is_null());

    // The literal is split because a hex escape takes every hex digit that follows, and b is one:
    // unsplit, it would read as \xffb.
    char malformed[] = "a\xff"
                       "b";
    mpv_node text{};
    text.format = MPV_FORMAT_OSD_STRING;
    text.u.string = malformed;
    // The stray byte ff is replaced by U+FFFD, which is ef bf bd in UTF-8, and the letters around
    // it stay. The OSD string format is read as text like the plain one.
    EXPECT_EQ(mpvNodeToValue(text), "a\xef\xbf\xbd"
                                    "b");

    // The size claims 16 bytes behind a null pointer. Trusting the size alone would read from
    // address zero, so the expected value is an empty byte array.
    mpv_byte_array noData{nullptr, 16};
    mpv_node byteArray{};
    byteArray.format = MPV_FORMAT_BYTE_ARRAY;
    byteArray.u.ba = &noData;
    EXPECT_EQ(mpvNodeToValue(byteArray), bytes({}));

    mpv_node nodeInNode{};
    nodeInNode.format = MPV_FORMAT_NODE;
    // A node whose own format is NODE has no value to read, so it gives null.
    EXPECT_TRUE(mpvNodeToValue(nodeInNode).is_null());
}

TEST(MpvNodeTest, TheTemporaryNodesGiveTheBodyTheirAddressAndPassItsOutcomeOn) {
    const std::vector<std::pair<QString, QString>> args = {
        {QStringLiteral("name"), QStringLiteral("stop")}};
    // The body turns the node into a value of its own before returning, so nothing that comes out
    // points into the temporary node.
    EXPECT_EQ(withStringMapNode(args, [](mpv_node* node) { return mpvNodeToValue(*node); }),
              MpvValue::object({{"name", "stop"}}));
    EXPECT_EQ(withStringArrayNode({QStringLiteral("x")},
                                  [](mpv_node* node) { return node->u.list->num; }),
              1);
    // The return type is spelled out because a lambda that only throws would otherwise return
    // void, unlike the other bodies here.
    EXPECT_THROW(
        withStringMapNode(args, [](mpv_node*) -> int { throw std::runtime_error("body"); }),
        std::runtime_error);
}

TEST(MpvNodeTest, LibmpvReadsOurTreeAndFillsOneThatGoesBackToIt) {
    NativeLibrary::ensureInitialized();
    const std::unique_ptr<MPV> mpv = MPV::open(NativeLibrary::path());
    mpv_handle* handle = mpv->mpv_create();
    ASSERT_NE(handle, nullptr);
    // The null outputs are chosen before mpv_initialize, so the player starts without opening a
    // window or a sound device. The expand-text step below also relies on this value of vo.
    mpv->mpv_set_option_string(handle, "vo", "null");
    mpv->mpv_set_option_string(handle, "ao", "null");
    ASSERT_GE(mpv->mpv_initialize(handle), 0);

    const QStringList headers = {QStringLiteral("Authorization: Bearer abc"),
                                 QStringLiteral("X-Client: Kestro")};
    EXPECT_EQ(withStringArrayNode(headers,
                                  [&](mpv_node* node) {
                                      return mpv->mpv_set_property(handle, "http-header-fields",
                                                                   node);
                                  }),
              0);
    {
        // The result gets the function table because memory that libmpv allocated for a node has
        // to be released by libmpv. The block ends its life before the property is set again.
        MpvNodeResult read(*mpv);
        ASSERT_EQ(mpv->mpv_get_property(handle, "http-header-fields", MPV_FORMAT_NODE, read.node()),
                  0);
        EXPECT_EQ(read.value(), MpvValue::array({"Authorization: Bearer abc", "X-Client: Kestro"}));
    }
    // An empty list has to clear the two headers set above, and then read back as an empty array,
    // not as null.
    EXPECT_EQ(withStringArrayNode({},
                                  [&](mpv_node* node) {
                                      return mpv->mpv_set_property(handle, "http-header-fields",
                                                                   node);
                                  }),
              0);
    {
        MpvNodeResult read(*mpv);
        ASSERT_EQ(mpv->mpv_get_property(handle, "http-header-fields", MPV_FORMAT_NODE, read.node()),
                  0);
        EXPECT_EQ(read.value(), MpvValue::array());
    }
    // A command's result node: libmpv's map, read and handed back.
    {
        MpvNodeResult result(*mpv);
        MpvNodeTree command(MpvValue::array({"expand-text", "${vo}"}));
        ASSERT_EQ(mpv->mpv_command_node(handle, command.node(), result.node()), 0);
        // libmpv replaces ${vo} with the property's value, so this is the four-letter text "null"
        // set at the start, not a null value.
        EXPECT_EQ(result.value(), "null");
    }
    // A failed read leaves the node empty; nothing goes back to libmpv.
    {
        MpvNodeResult missing(*mpv);
        // libmpv reports errors as negative codes.
        EXPECT_LT(
            mpv->mpv_get_property(handle, "no-such-property", MPV_FORMAT_NODE, missing.node()), 0);
        EXPECT_EQ(missing.node()->format, MPV_FORMAT_NONE);
    }
    mpv->mpv_terminate_destroy(handle);
}

} // namespace
} // namespace kestro::velune
