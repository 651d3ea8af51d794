#pragma once

#include <memory>

namespace kestro::test {

// A shared_ptr to an object the test owns, for a registry entry that must not delete it.
template <typename T> std::shared_ptr<T> unowned(T& value) {
    return std::shared_ptr<T>(&value, [](T*) {});
}

} // namespace kestro::test
