#pragma once

#include <QString>

namespace kestro {

// Keys of the values kept once per source or once per update target: a fixed prefix joined
// directly with the id, so that the writer and the reader of a value always agree on its key.
class PreferenceKeys {
public:
    PreferenceKeys() = delete;

    // The name of the channel watched last on an IPTV source.
    static QString iptvLastChannelName(const QString& sourceId);
    // The group of that channel.
    static QString iptvLastGroupName(const QString& sourceId);
    // The remembered working line per channel of an IPTV source (JSON text).
    static QString iptvLineMemory(const QString& sourceId);
    // The line index an earlier version kept per source; read once and removed.
    static QString iptvLastSourceIndex(const QString& sourceId);
    // The highest accepted revision of an update target's channels document.
    static QString apkUpdateChannelsRev(const QString& targetWireName);
    // The saved veto of an update target (JSON text).
    static QString apkUpdateChannelsVeto(const QString& targetWireName);
};

} // namespace kestro
