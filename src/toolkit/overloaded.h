#pragma once

namespace kestro {

// A visitor made of lambdas, one per alternative of a std::variant.
template <typename... Ts> struct Overloaded : Ts... {
    using Ts::operator()...;
};
template <typename... Ts> Overloaded(Ts...) -> Overloaded<Ts...>;

} // namespace kestro
