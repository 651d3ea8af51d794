#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <functional>
#include <optional>

#include "core/network/cancel_token.h"

namespace kestro {

// Called with (received bytes, total bytes).
using ByteProgress = std::function<void(qint64 received, qint64 total)>;

// A source that serves a file's bytes directly, without going through a playback URL.
class ByteReadable {
public:
    virtual ~ByteReadable() = default;

    virtual QCoro::Task<QByteArray> readBytes(QString path,
                                              std::optional<CancelToken> cancelToken = {}) = 0;
    // Streams the file into `localPath`.
    virtual QCoro::Task<> downloadToFile(QString path, QString localPath,
                                         std::optional<CancelToken> cancelToken = {},
                                         ByteProgress onProgress = {}) = 0;
};

} // namespace kestro
