/*
 * Renders the outcome of a vault read as text without the secret: an opened value shows only its
 * kind, while a lost or unavailable one shows its reason or error. std::visit needs a handler for
 * each alternative, so one added to SecretReadResult stops this from compiling until it is handled
 * here.
 */
#include "domain/security/secret_read_result.h"

#include "toolkit/overloaded.h"

namespace kestro {

QString toString(const SecretReadResult& result) {
    return std::visit(
        Overloaded{[](const SecretReadOk& ok) {
                       return std::holds_alternative<QString>(ok.value)
                                  ? QStringLiteral("SecretReadOk(<String>)")
                                  : QStringLiteral("SecretReadOk(<Map<String, String>>)");
                   },
                   [](const SecretReadLost& lost) {
                       return QStringLiteral("SecretReadLost(") + nameOf(lost.reason) +
                              QLatin1Char(')');
                   },
                   [](const SecretReadUnavailable& unavailable) {
                       return QStringLiteral("SecretReadUnavailable(") +
                              (unavailable.error ? unavailable.error->toString()
                                                 : QStringLiteral("null")) +
                              QLatin1Char(')');
                   },
                   [](const SecretReadPending&) { return QStringLiteral("SecretReadPending()"); }},
        result);
}

} // namespace kestro
