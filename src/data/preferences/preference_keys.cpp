/*
 * Builds preference keys from fixed prefixes. Changing a prefix would leave values stored under
 * the old key unread. No prefix begins with another, so keys of two kinds can't collide, whatever
 * the id.
 */
#include "data/preferences/preference_keys.h"

namespace kestro {

QString PreferenceKeys::iptvLastChannelName(const QString& sourceId) {
    return QStringLiteral("iptv_last_channel_name_") + sourceId;
}

QString PreferenceKeys::iptvLastGroupName(const QString& sourceId) {
    return QStringLiteral("iptv_last_group_name_") + sourceId;
}

QString PreferenceKeys::iptvLineMemory(const QString& sourceId) {
    // Source id "7" gives "iptv_line_memory_7".
    return QStringLiteral("iptv_line_memory_") + sourceId;
}

QString PreferenceKeys::iptvLastSourceIndex(const QString& sourceId) {
    return QStringLiteral("iptv_last_source_index_") + sourceId;
}

QString PreferenceKeys::apkUpdateChannelsRev(const QString& targetWireName) {
    return QStringLiteral("apk_update_channels_rev_") + targetWireName;
}

QString PreferenceKeys::apkUpdateChannelsVeto(const QString& targetWireName) {
    return QStringLiteral("apk_update_channels_veto_") + targetWireName;
}

} // namespace kestro
