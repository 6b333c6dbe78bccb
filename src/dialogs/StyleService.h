#pragma once

#include "dialogs/StyleRules.h"

#include <QString>

#include <functional>

class QWidget;

namespace platform {
class EventPump;
}

namespace dialogs {

// Where the look of the windows comes from.
struct StyleEnvironment {
    QString iniPath;                       // the family's "qelvix.ini"
    std::function<QString()> userIdentity; // the identity object's user name
    std::function<QString()> databaseName; // the main connection's database; empty before it opens
    platform::EventPump* pump = nullptr;   // run once while a window is being styled
};

// The three settings of one user and database.
struct StyleSettings {
    StyleFont font;
    std::optional<qint16> theme; // empty when "Styles" does not convert
};

// Colour themes and form styling; keeps the theme number for the program's life.
class StyleService {
public:
    explicit StyleService(StyleEnvironment env);

    // Styles a window in its Load: theme -1 takes the configured one, 0 or more replaces it for this call.
    void AplicarEstilo(QWidget* window, bool& flatStyle, qint16 theme = -1);

    StyleSettings readSettings() const;
    // "<USER>_<DATABASE>" followed by the key: the section of each setting.
    QString sectionFor(const QString& key) const;
    qint16 themeNumber() const { return theme_; }
    // The palette and toolbar style the last call used.
    const ThemePalette& lastPalette() const { return lastPalette_; }
    int lastToolbarStyle() const { return lastToolbarStyle_; }

private:
    StyleEnvironment env_;
    qint16 theme_ = 0;
    ThemePalette lastPalette_ = paletteForTheme(4, false);
    int lastToolbarStyle_ = 2;
};

} // namespace dialogs
