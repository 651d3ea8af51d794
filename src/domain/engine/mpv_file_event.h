#pragma once

#include <QMetaType>
#include <QString>
#include <QtGlobal>
#include <variant>

namespace kestro {

// libmpv started a file of its playlist.
struct MpvFileStarted {
    // libmpv's playlist entry id of the file.
    qint64 entryId = 0;

    bool operator==(const MpvFileStarted&) const = default;
    // "START_FILE(<entry id>)"
    QString toString() const;
};

// libmpv ended a file of its playlist.
struct MpvFileEnded {
    qint64 entryId = 0;
    // libmpv's end-file reasons (0 end of file, 2 stopped, 3 quit) and the one error code the
    // player tells apart.
    static constexpr int kReasonError = 4;
    static constexpr int kReasonRedirect = 5;
    static constexpr int kErrorNothingToPlay = -16;

    int reason = 0;
    // libmpv's error code when the reason is error.
    int error = 0;

    bool operator==(const MpvFileEnded&) const = default;
    // "END_FILE(<entry id>, reason=<reason>, error=<error>)"
    QString toString() const;
};

using MpvFileEvent = std::variant<MpvFileStarted, MpvFileEnded>;

qint64 entryIdOf(const MpvFileEvent& event);
QString toString(const MpvFileEvent& event);

} // namespace kestro

Q_DECLARE_METATYPE(kestro::MpvFileEvent)
