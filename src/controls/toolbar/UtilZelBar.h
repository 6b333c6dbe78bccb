#pragma once

#include "controls/toolbar/ToolbarContext.h"
#include "controls/toolbar/ToolbarTypes.h"

#include <QString>

#include <optional>

namespace toolbar {

inline const QString FamilyIniName = QStringLiteral("qelvix.ini");

struct StylePalette {
    Colour normal;
    Colour active;
    Colour bar;
};

// The five numbered colour styles, and the editor scheme.
StylePalette paletaEstilo(int style); // style normalised first
StylePalette paletaVSCode();

int NormalizarEstilo(int n);
int MapearEstilo(int stored);
// Leading number of a text rounded to a 16-bit integer; 0 for none; nullopt when outside the range.
std::optional<int> leadingNumber16(const QString& text);

// The style module: style settings of the family INI, resolved from the user, database, computer, command
// line and environment. Nothing is remembered between calls.
class UtilZelBar {
public:
    explicit UtilZelBar(const ToolbarContext& context) : ctx_(context) {}

    // Trimmed; "\" appended unless it ends in "\" or "/"; blank stays blank.
    static QString AgregarBarra(const QString& path);
    QString RutaCompleta(const QString& fileName) const;
    QString LeerIni(const QString& fileName, const QString& section, const QString& key,
                    const QString& defaultValue) const;
    QString UsuarioEstilo() const;
    QString BaseEstilo() const;
    QString LeerParametroLinea(const QString& tag) const;
    int EstiloDeSeccion(const QString& fileName, const QString& section) const;
    QString BuscarSeccionEstilos(const QString& fileName) const;
    QString SeccionEstilos(const QString& fileName, const QString& user, const QString& db) const;
    // The candidate sections in the order they are tried (for the names given).
    QStringList candidateSections(const QString& user, const QString& db) const;
    int ObtenerEstiloBarra(const QString& user, const QString& db) const;
    int EstiloDeArchivoBarra(const QString& path) const;
    int EstiloDeArchivoEstilos(const QString& path) const;
    // Caption font of the user and database ("Segoe UI" when none).
    QString fuenteTitulos() const;

private:
    QString computerName() const;
    const ToolbarContext& ctx_;
};

} // namespace toolbar
