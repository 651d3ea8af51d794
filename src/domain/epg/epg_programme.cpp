/*
 * Splits a channel's programmes, in one pass, into the one covering an instant and the nearest
 * later one.
 */
#include "domain/epg/epg_programme.h"

namespace kestro {

QString EpgProgramme::toString() const {
    return QStringLiteral("EpgProgramme(%1, %2 → %3)")
        .arg(title, start.toUtc().toIso8601(), end.toUtc().toIso8601());
}

const EpgNowNext& EpgNowNext::empty() {
    static const EpgNowNext none;
    return none;
}

EpgNowNext EpgNowNext::resolve(const std::vector<EpgProgramme>& programmes, Timestamp at) {
    EpgNowNext answer;
    for (const EpgProgramme& programme : programmes) {
        // The start is inclusive and the end exclusive: at 13:00 a programme of 12:30 to 13:00 is
        // over and one starting at 13:00 is on.
        if (programme.start <= at && at < programme.end)
            answer.now = programme;
        else if (programme.start > at && (!answer.next || programme.start < answer.next->start))
            answer.next = programme;
    }
    return answer;
}

} // namespace kestro
