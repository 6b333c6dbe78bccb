#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

namespace runtime {
struct ModuleGlobals;
}

namespace ModGlobal {

// One query mask: a lookup's title, the table it searches, its columns ("|A|B|") and a default filter.
// On disk a record of 1202 bytes: the four fields fixed-width (100, 100, 500, 500) in Windows-1252, blank
// filled, then CR LF.
struct MascaraConsulta {
    QString titulo;
    QString tabla;
    QString columnas;
    QString filtro;

    bool operator==(const MascaraConsulta&) const = default;
};

constexpr int kLargoRegistroMascara = 1202;
constexpr int kLargoTituloMascara = 100;
constexpr int kLargoTablaMascara = 100;
constexpr int kLargoColumnasMascara = 500;
constexpr int kLargoFiltroMascara = 500;

// The record's bytes; longer values are cut to their field.
QByteArray CodificaMascara(const MascaraConsulta& mascara);
// A record's fields, each ending at a NUL and without trailing blanks or 0xFF padding. A short record
// (the incomplete end of a file) gives what it holds.
MascaraConsulta DecodificaMascara(const QByteArray& registro);

// Every record of a mask file, the incomplete last one included. False (and *error) when it cannot be read.
bool LeeMascaras(const QString& path, QList<MascaraConsulta>* mascaras, QString* error = nullptr);
// Adds records after the last one, creating the file when missing. An incomplete last record is kept and
// completed with blanks and CR LF first, so the new records start on a record boundary.
bool AgregaMascaras(const QString& path, const QList<MascaraConsulta>& mascaras, QString* error = nullptr);

// The query masks file of a folder: "consultas.brq", the name the family's programs give it, found in any
// letter case (the update run wrote "CONSULTAS.BRQ", and Windows sees one file under both names).
QString RutaMascaraConsultas(const QString& folder);

// The eleven masks a new installation gets.
QList<MascaraConsulta> MascarasPorDefecto();

// Adds the default masks to the file at the lookup class's mask path. False (and *error) when the path is
// empty or the file cannot be written.
bool CreaMascaraConsultas(runtime::ModuleGlobals& g, QString* error = nullptr);

} // namespace ModGlobal
