#pragma once

namespace kestro {

// The role of a dialog or form button; it picks the button's palette.
enum class DialogActionRole { neutral, primary, destructive };

} // namespace kestro
