/*
 * Reads one user's and database's font, size and theme from the ini file and styles a window with
 * them. It always colours the window background, then either the main window's MDI area or every
 * control of any other window, then any toolbar controls that expose a theme property or method.
 * The theme number read from the file is kept across calls; a theme passed in overrides it for one
 * call only.
 */
#include "dialogs/StyleService.h"

#include "dialogs/Styling.h"
#include "dialogs/WindowChrome.h"
#include "platform/Ini.h"

#include <QMainWindow>
#include <QMdiArea>
#include <QMetaObject>
#include <QWidget>

namespace dialogs {

StyleService::StyleService(StyleEnvironment env) : env_(std::move(env)) {}

QString StyleService::sectionFor(const QString& key) const
{
    // Empty callbacks give empty parts: user "adm", no database yet and key "Font" make
    // "ADM_Font".
    const QString user = env_.userIdentity ? env_.userIdentity().toUpper() : QString();
    const QString db = env_.databaseName ? env_.databaseName().toUpper() : QString();
    return user + QLatin1Char('_') + db + key;
}

StyleSettings StyleService::readSettings() const
{
    const platform::IniFile ini(env_.iniPath);
    auto read = [&](const QString& key, const QString& def) {
        return ini.read(sectionFor(key), key, def).trimmed();
    };
    StyleSettings s;
    s.font.name = read(QStringLiteral("Font"), QStringLiteral("Segoe UI"));
    // Sizes go through leadingNumber, so "10pt" reads as 10. A theme that does not fit in 16 bits
    // is left empty.
    s.font.size = leadingNumber(read(QStringLiteral("FontSize"), QStringLiteral("9")));
    s.theme = leadingInt16(read(QStringLiteral("Styles"), QStringLiteral("4")));
    return s;
}

void StyleService::AplicarEstilo(QWidget* window, bool& flatStyle, qint16 theme)
{
    if (!window)
        return;
    const StyleSettings settings = readSettings();
    // A theme that fails to convert leaves the stored number as it was.
    if (settings.theme)
        theme_ = *settings.theme;
    const int current = theme >= 0 ? theme : theme_;
    lastToolbarStyle_ = IndiceTema(current);
    const bool mainWindow = isMainWindow(window);
    lastPalette_ = paletteForTheme(current, mainWindow);

    MostrarEstadoInicio(QStringLiteral("Aplicando estilo liviano..."), true, env_.pump);

    QPalette wp = window->palette();
    wp.setColor(QPalette::Window, toQColor(lastPalette_.windowBackground));
    window->setPalette(wp);
    window->setAutoFillBackground(true);
    if (mainWindow) {
        if (auto* main = qobject_cast<QMainWindow*>(window))
            if (auto* mdi = qobject_cast<QMdiArea*>(main->centralWidget()))
                mdi->setBackground(toQColor(lastPalette_.windowBackground));
    } else {
        for (QWidget* control : controlsOf(window))
            applyControlStyle(control, styleFor(factsOf(control), lastPalette_, settings.font, flatStyle));
    }

    for (QWidget* bar : toolbarControlsOf(window)) {
        if (bar->metaObject()->indexOfProperty("Theme") >= 0)
            bar->setProperty("Theme", lastToolbarStyle_);
        // The direct connection runs the toolbar's method before this call returns.
        if (bar->metaObject()->indexOfMethod("ApplyColorStyle(int)") >= 0)
            QMetaObject::invokeMethod(bar, "ApplyColorStyle", Qt::DirectConnection,
                                      Q_ARG(int, lastToolbarStyle_));
    }
}

} // namespace dialogs
