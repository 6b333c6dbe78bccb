#pragma once

#include "dialogs/Theme.h"

#include <QIcon>
#include <QString>
#include <QVariant>
#include <QVersionNumber>

#include <array>
#include <functional>

class QLabel;
class QStatusBar;
class QWidget;

namespace platform {
class EventPump;
}

namespace dialogs {

// What the status bar shows of the connection and the session.
struct StatusBarContext {
    QString servidor;        // the connection's server
    QString usuario;         // the connection's login user
    QString baseDeDatos;     // the connection's database
    QString nombreUsuario;   // the user typed into the connection dialog; empty after a command-line start
    QString* caja = nullptr; // the session's till number; becomes "1" when empty
    // A column of the row whose key column equals the key, as trimmed text; empty when there is none
    // or the read fails. Tables named "@Admin_..." bypass the user-restricted views.
    std::function<QString(const QString& table, const QString& keyColumn, const QString& key,
                          const QString& column)>
        datosTabla;
    // Runs one statement; failures are the caller's to swallow.
    std::function<void(const QString& sql)> ejecutaConsultaSQL;
    QVersionNumber version; // the program's own
};

// Keys of the status bar's panels, in order; the date panel has none.
extern const std::array<QString, 7> kStatusPanelKeys;
// Panel widths in twips for a bar of the given width.
std::array<int, 7> statusPanelWidths(int barWidthTwips);
// "V.1.0.2248".
QString versionPanelText(const QVersionNumber& version);
// The till's statement when it has no row (code right-aligned in 4 characters).
QString tillInsertStatement(const QString& caja);

// Panel widths from the bar as it is now: each panel its share of the bar, and never less than its text
// needs; the message panel gives up its share first when the bar is short. Call again on every resize.
void sizeStatusPanels(QStatusBar* bar);

// Fills the main window's status bar the first time; later calls only change the message panel.
void InicializaBarraEstado(QStatusBar* bar, const QString& message, StatusBarContext& context);
// The panel with that key ("" for the date panel), or null.
QLabel* statusPanel(QStatusBar* bar, const QString& key);

// Shows a start-up text in the splash window and the main window where they have a place for it.
void MostrarEstadoInicio(const QString& text, bool runPump, platform::EventPump* pump);

// The family icon ("ICONBRISCO"), drawn in the sizes window managers ask for.
QIcon familyIcon();

// Gives a window the family icon (`familyIcon`, else "brisco.ico" of the current folder when the window
// has none) and the flat-toolbar setting to its toolbar controls.
void AsignarIconoYBarras(QWidget* window, const QIcon& familyIcon, const QVariant& flatToolbars,
                         platform::EventPump* pump);

// "Grabando 45%"; the number as the "###" format writes it (nothing for zero).
QString progressBarText(const QString& caption, double value);
// Draws a percentage bar (0 to 100 fills the box) with its text, inverted where the bar covers it.
void DibujaBarraProgreso(QLabel* pictureBox, double value, OleColor colour, const QString& caption);

} // namespace dialogs
