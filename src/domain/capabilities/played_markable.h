#pragma once

#include <QCoroTask>
#include <QString>

namespace kestro {

class PlayedMarkable {
public:
    virtual ~PlayedMarkable() = default;
    // True when the server accepted the change.
    virtual QCoro::Task<bool> setPlayed(QString itemId, bool played) = 0;
};

} // namespace kestro
