#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

#include "domain/remote_flags/flag_catalogue.h"
#include "toolkit/text_map.h"

namespace kestro {

enum class RemoteFlagsChannel { v1, dev };
enum class RemoteFlagsPlatformFile { android, ios, macos, linux };

QString toWire(RemoteFlagsChannel channel);
QString toWire(RemoteFlagsPlatformFile file);

// The file one build reads: a channel and a platform file, "v1/linux".
struct RemoteFlagsTarget {
    RemoteFlagsChannel channel = RemoteFlagsChannel::v1;
    RemoteFlagsPlatformFile file = RemoteFlagsPlatformFile::linux;

    QString path() const;
    // The target whose path is exactly the text.
    static std::optional<RemoteFlagsTarget> tryParse(const QString& text);
    // The eight targets, v1 ones first, each channel in file order.
    static const std::array<RemoteFlagsTarget, 8>& all();
    bool operator==(const RemoteFlagsTarget&) const = default;
};

enum class RemoteRuleAction { block, enable, set };
enum class RemoteSeverity { hard, soft };

// One to four integers, "14.6.1".
using DottedVersion = QList<int>;
// Only "^\d{1,6}(\.\d{1,6}){0,3}$".
std::optional<DottedVersion> parseDottedVersion(const QString& text);
// Position by position, a missing one counting as 0: -1, 0 or 1.
int compareDottedVersions(const DottedVersion& a, const DottedVersion& b);

// Both bounds inclusive; an absent one does not limit.
struct IntRange {
    std::optional<qint64> min;
    std::optional<qint64> max;
    bool contains(qint64 value) const;
    bool operator==(const IntRange&) const = default;
};

struct VersionRange {
    std::optional<DottedVersion> min;
    std::optional<DottedVersion> max;
    bool contains(const DottedVersion& version) const;
    bool operator==(const VersionRange&) const = default;
};

// The conditions a rule puts on a device; absent ones hold for every device. An invalid
// match (a condition that could not be read) matches no device.
struct RemoteMatch {
    std::optional<QSet<QString>> platform;
    std::optional<QSet<QString>> engine;
    std::optional<QSet<QString>> abi;
    std::optional<QSet<QString>> socBoard;
    std::optional<QSet<QString>> socHardware;
    std::optional<QSet<QString>> vo;
    std::optional<IntRange> build;
    std::optional<IntRange> sdk;
    std::optional<IntRange> ramMb;
    std::optional<VersionRange> os;
    bool invalid = false;
    bool operator==(const RemoteMatch&) const = default;
};

struct RemoteRule {
    QString id;
    RemoteMatch match;
    RemoteRuleAction action = RemoteRuleAction::block;
    std::optional<RemoteSeverity> severity;
    TextMap options; // whitelisted engine options; only for set
    std::optional<QString> reason;
    bool operator==(const RemoteRule&) const = default;
};

struct RemoteFlagsDocument {
    int rev = 0;
    // Flag name to its accepted rules, in document order; unknown flag names are kept too.
    QMap<QString, QList<RemoteRule>> flags;

    QList<RemoteRule> rulesFor(const QString& name) const { return flags.value(name); }
    bool operator==(const RemoteFlagsDocument&) const = default;
};

// A document, or the one reason it was refused; warnings name each part skipped, in document
// order (none when refused).
struct RemoteFlagsParseResult {
    std::optional<RemoteFlagsDocument> document;
    std::optional<QString> fatal;
    QStringList warnings;
};

inline constexpr qsizetype kRemoteFlagsMaxBytes = 65'536;

// Reads verified document bytes for the reading client's target. Never throws: what an older
// build does not understand is skipped with a warning, so that it can read a newer document.
RemoteFlagsParseResult parseRemoteFlags(const QByteArray& bytes, const RemoteFlagsTarget& target);

// The catalogue flag of that name.
std::optional<RemoteFlag> remoteFlagNamed(const QString& name);

} // namespace kestro
