#pragma once

#include "presentation/theme/app_theme_data.h"
#include "toolkit/state/notifier.h"

namespace kestro {

struct ThemeState {
    AppThemeId themeId = AppThemeId::defaultTheme;
    AppThemeData themeData = kDefaultAppThemeData;

    bool operator==(const ThemeState&) const = default;
};

// Holds the app's one theme. It never changes while the process runs, so there is no
// operation that publishes a new state.
class ThemeNotifier : public Notifier<ThemeState> {
public:
    explicit ThemeNotifier(QObject* parent = nullptr)
        : Notifier<ThemeState>(ThemeState{}, parent) {}

    // Both registry readings that depend on the theme: the data, and that the theme is dark.
    const AppThemeData& appThemeData() const { return state().themeData; }
    bool isDarkMode() const { return true; }
};

} // namespace kestro
