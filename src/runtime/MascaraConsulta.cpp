/*
 * Reads and writes the query-mask file, a sequence of fixed-width 1202-byte records.
 * CodificaMascara and DecodificaMascara convert one record at the offsets 0, 100, 200 and 700.
 * LeeMascaras splits the whole file into records. AgregaMascaras first completes an incomplete
 * tail and then appends, so new records stay aligned. CreaMascaraConsultas appends the default
 * masks to the path held in ModuleGlobals.
 */
#include "runtime/MascaraConsulta.h"

#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "runtime/ModuleGlobals.h"

#include <QFile>

namespace ModGlobal {

namespace {

QByteArray campo(const QString& value, int width)
{
    // The text is converted to Windows-1252 before it is cut, so the width counts bytes: "ABC" in
    // width 5 gives "ABC  ".
    QByteArray b = platform::toWindows1252(value).left(width);
    if (b.size() < width)
        b.append(QByteArray(width - b.size(), ' '));
    return b;
}

QString leeCampo(const QByteArray& registro, int offset, int width)
{
    QByteArray b = registro.mid(offset, width);
    // A NUL ends the field before trimming. Only trailing blanks and 0xFF bytes are removed; inner
    // blanks stay.
    const int nul = b.indexOf('\0');
    if (nul >= 0)
        b.truncate(nul);
    while (!b.isEmpty() && (b.back() == ' ' || static_cast<unsigned char>(b.back()) == 0xFF))
        b.chop(1);
    return platform::fromWindows1252(b);
}

void fallo(QString* error, const QString& text)
{
    if (error)
        *error = text;
}

// Byte `i` of a record that a completion adds.
char relleno(qint64 i)
{
    // Bytes 1200 and 1201 are the record's CR LF; every other added byte is a blank.
    if (i == kLargoRegistroMascara - 2)
        return '\r';
    if (i == kLargoRegistroMascara - 1)
        return '\n';
    return ' ';
}

} // namespace

QByteArray CodificaMascara(const MascaraConsulta& m)
{
    QByteArray r;
    r.reserve(kLargoRegistroMascara);
    // Widths 100+100+500+500 plus CR LF make the 1202 bytes, and each field starts where the
    // previous one ends.
    r += campo(m.titulo, kLargoTituloMascara);
    r += campo(m.tabla, kLargoTablaMascara);
    r += campo(m.columnas, kLargoColumnasMascara);
    r += campo(m.filtro, kLargoFiltroMascara);
    r += "\r\n";
    return r;
}

MascaraConsulta DecodificaMascara(const QByteArray& registro)
{
    MascaraConsulta m;
    m.titulo = leeCampo(registro, 0, kLargoTituloMascara);
    // These offsets are the running sums of the preceding widths and must change with them.
    m.tabla = leeCampo(registro, 100, kLargoTablaMascara);
    m.columnas = leeCampo(registro, 200, kLargoColumnasMascara);
    m.filtro = leeCampo(registro, 700, kLargoFiltroMascara);
    return m;
}

bool LeeMascaras(const QString& path, QList<MascaraConsulta>* mascaras, QString* error)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        fallo(error, f.errorString());
        return false;
    }
    const QByteArray all = f.readAll();
    mascaras->clear();
    // A 2500-byte file gives records at 0, 1202 and 2404; the last one decodes from only 96 bytes,
    // and mid() returns what is there.
    for (qint64 at = 0; at < all.size(); at += kLargoRegistroMascara)
        mascaras->append(DecodificaMascara(all.mid(at, kLargoRegistroMascara)));
    return true;
}

bool AgregaMascaras(const QString& path, const QList<MascaraConsulta>& mascaras, QString* error)
{
    if (path.isEmpty()) {
        fallo(error, QStringLiteral("Nombre de archivo incorrecto"));
        return false;
    }
    QFile f(path);
    if (!f.open(QIODevice::ReadWrite)) {
        fallo(error, f.errorString());
        return false;
    }
    const qint64 size = f.size();
    QByteArray out;
    // A 1300-byte file has a remainder of 98, so bytes 98 to 1201 are added (the last two are CR
    // LF) and the file reaches 2404 before the new records. A remainder of 0 adds nothing.
    for (qint64 i = size % kLargoRegistroMascara; i != 0 && i < kLargoRegistroMascara; ++i)
        out += relleno(i);
    for (const MascaraConsulta& m : mascaras)
        out += CodificaMascara(m);
    // Writing starts at the current end. A short write or a failed flush reports the device's
    // error text.
    if (!f.seek(size) || f.write(out) != out.size() || !f.flush()) {
        fallo(error, f.errorString());
        return false;
    }
    return true;
}

QString RutaMascaraConsultas(const QString& folder)
{
    const QString path = platform::withTrailingSeparator(folder) + QStringLiteral("consultas.brq");
    const QString found = platform::findFileIgnoringCase(path);
    // When no file matches in any case, the constructed path is returned so the caller can create
    // the file.
    return found.isEmpty() ? path : found;
}

QList<MascaraConsulta> MascarasPorDefecto()
{
    // Default masks carry no filter.
    const auto m = [](const char* t, const char* tabla, const char* cols) {
        return MascaraConsulta{
            QString::fromLatin1(t), QString::fromLatin1(tabla), QString::fromLatin1(cols), {}};
    };
    return {m("ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"),
            m("CLIENTES", "VT_CLIENTES", "|RAZON_SOCIAL|CODIGO|CONTACTO|"),
            m("PROVEEDORES", "VT_PROVEEDORES", "|RAZON_SOCIAL|CODIGO|"),
            m("CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"),
            m("VENDEDORES", "V_TA_VENDEDORES", "|NOMBRE|IDVENDEDOR|"),
            m("TECNICOS", "V_TA_TECNICOS", "|NOMBRE|IDTECNICO|"),
            m("MANTENIMIENTOS", "V_MA_MANTENIMIENTOS", "|DESCRIPCION|CODIGO|"),
            m("CUENTAS", "MA_CUENTAS", "|DESCRIPCION|CODIGO|"),
            m("TAREAS", "V_TA_Tareas", "|Descripcion|IdTarea|"),
            m("UnidadNegocio", "V_TA_UnidadNegocio", "|Descripcion|Codigo|"),
            m("DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|")};
}

bool CreaMascaraConsultas(runtime::ModuleGlobals& g, QString* error)
{
    QList<MascaraConsulta> mascaras = MascarasPorDefecto();
    for (MascaraConsulta& m : mascaras) {
        m.titulo = m.titulo.trimmed();
        m.columnas = m.columnas.trimmed();
    }
    // An empty mask path fails inside AgregaMascaras with "Nombre de archivo incorrecto".
    return AgregaMascaras(g.gConsultas.gRutaMascaraConsultas, mascaras, error);
}

} // namespace ModGlobal
