#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <functional>
#include <ostream>
#include <vector>

#include "kestro_keystore/types.h"
#include "toolkit/binary_messenger.h"
#include "toolkit/method_channel.h"

namespace kestro {
// Results in failure messages, through their log forms.
inline void PrintTo(const KeyReadResult& result, std::ostream* os) {
    *os << toString(result).toStdString();
}
inline void PrintTo(const KeyWriteResult& result, std::ostream* os) {
    *os << toString(result).toStdString();
}
inline void PrintTo(const KeyDeleteResult& result, std::ostream* os) {
    *os << toString(result).toStdString();
}
inline void PrintTo(const KeyListResult& result, std::ostream* os) {
    *os << toString(result).toStdString();
}
} // namespace kestro

namespace kestro::test {

// A native side made of script: it records every call on "com.kestro.keystore" of a private
// messenger and answers each with whatever `answer` does (by default the value `reply`).
class ScriptedKeystoreChannel {
public:
    ScriptedKeystoreChannel() {
        messenger.setMethodCallHandler(QStringLiteral("com.kestro.keystore"),
                                       [this](const MethodCall& call, MethodResult result) {
                                           calls.push_back(call);
                                           if (answer)
                                               answer(call, std::move(result));
                                           else
                                               result.success(reply);
                                       });
    }

    BinaryMessenger messenger;
    std::vector<MethodCall> calls;
    QVariant reply;
    std::function<void(const MethodCall&, MethodResult)> answer;
};

inline QByteArray keyBytes(char seed, int length = 32) {
    QByteArray bytes(length, Qt::Uninitialized);
    for (int i = 0; i < length; ++i)
        bytes[i] = char(seed * 11 + i * 7);
    return bytes;
}

inline KeyStoreError ksError(KeyStoreErrorCode code, std::optional<qint64> platformCode = {},
                             std::optional<QString> detail = {}) {
    return KeyStoreError{code, platformCode, std::move(detail)};
}

} // namespace kestro::test
