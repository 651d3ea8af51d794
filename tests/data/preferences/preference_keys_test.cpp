/*
 * Checks the exact strings that the `PreferenceKeys` builders return for a given id. A value
 * stored under one key is not found under another, so a changed prefix would cut users off from
 * what they saved.
 */
#include <QString>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "data/preferences/preference_keys.h"

using namespace kestro;

namespace {

struct KeyCase {
    // Used only in the failure message, since a std::function cannot tell which builder it holds.
    std::string builder;
    std::function<QString(const QString&)> build;
    QString id;
    QString key;
};

TEST(PreferenceKeysTest, EachBuilderJoinsItsPrefixAndTheIdVerbatim) {
    // The prefixes end in an underscore themselves. An empty id therefore yields the bare prefix,
    // and an id starting with an underscore yields two in a row.
    const std::vector<KeyCase> cases = {
        {"iptvLastChannelName", PreferenceKeys::iptvLastChannelName, QStringLiteral("s1"),
         QStringLiteral("iptv_last_channel_name_s1")},
        {"iptvLastGroupName", PreferenceKeys::iptvLastGroupName, QString(),
         QStringLiteral("iptv_last_group_name_")},
        {"iptvLineMemory", PreferenceKeys::iptvLineMemory, QStringLiteral("a1b2"),
         QStringLiteral("iptv_line_memory_a1b2")},
        {"iptvLastSourceIndex", PreferenceKeys::iptvLastSourceIndex, QStringLiteral("9f2c-44_x"),
         QStringLiteral("iptv_last_source_index_9f2c-44_x")},
        {"apkUpdateChannelsRev", PreferenceKeys::apkUpdateChannelsRev, QStringLiteral("production"),
         QStringLiteral("apk_update_channels_rev_production")},
        {"apkUpdateChannelsVeto", PreferenceKeys::apkUpdateChannelsVeto, QStringLiteral("staging"),
         QStringLiteral("apk_update_channels_veto_staging")},
        // No separator is added and nothing is escaped.
        {"iptvLineMemory", PreferenceKeys::iptvLineMemory, QStringLiteral("_a b/%"),
         QStringLiteral("iptv_line_memory__a b/%")},
    };
    for (const KeyCase& c : cases) {
        EXPECT_EQ(c.build(c.id), c.key) << c.builder << "(" << c.id.toStdString() << ")";
    }
}

} // namespace
