#pragma once

#include "toolkit/kestro_error.h"

namespace kestro {

// A configuration map lacks a required field, or a field's JSON type does not match.
class ConfigTypeError : public KestroError {
public:
    using KestroError::KestroError;
};

// A configuration field holds a text that names none of the field's values.
class ConfigArgumentError : public KestroError {
public:
    using KestroError::KestroError;
};

} // namespace kestro
