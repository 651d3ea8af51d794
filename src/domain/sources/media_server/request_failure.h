#pragma once

#include <QString>
#include <exception>

namespace kestro {

// A failed request in a few words for log lines: "HTTP 404" for a refused status, the failure's
// kind ("receiveTimeout", "cancel") otherwise, and the type name of any other error. Never a
// URL, a token or an answer.
QString describeRequestFailure(std::exception_ptr error);

} // namespace kestro
