// The five steps of the legacy import. Each filters its records as the legacy layouts require, looks the
// row up by its key (values quoted, so a quote in a code or a name is stored as it is) and writes it
// through the recordset with bound values.
#include "legacyimport/ImportSteps.h"

#include "dbaccess/SqlLiterals.h"
#include "dbaccess/ado/Recordset.h"
#include "platform/Operator.h"
#include "platform/Text.h"
#include "runtime/Session.h"
#include "sqltools/ScriptText.h"

#include <cmath>

namespace legacyimport {

namespace {

using dbaccess::sql::quoted;
using sqltools::trimBlanks;

const QString kUno = QStringLiteral("   1"); // code 1 in its stored form

// Assigns columns in order; the first failure stops the rest and is kept.
class Row {
public:
    explicit Row(ado::Recordset& rs) : rs_(rs) {}
    Row& set(const QString& column, const QVariant& value)
    {
        if (st_.ok())
            st_ = rs_.setValue(column, value);
        return *this;
    }
    // Reads from the recordset rather than from what was passed to set, so it returns the column
    // as the recordset now holds it.
    QVariant get(const QString& column) const { return rs_.value(column); }
    const ado::Status& status() const { return st_; }
    ado::Status update() { return st_.ok() ? rs_.Update() : st_; }

private:
    ado::Recordset& rs_;
    ado::Status st_;
};

// Edits the first row found, or adds one.
ado::Status editOrAdd(ado::Recordset& rs)
{
    // Bof and Eof together mean the lookup found no row, so a new row is started; otherwise the
    // cursor goes to the first match, and the following set calls edit that row in place.
    if (rs.Bof() && rs.Eof())
        return rs.AddNew();
    return rs.MoveFirst();
}

void cancel(ado::Recordset& rs)
{
    // Only an open recordset with a pending edit or addition is rolled back, so this does nothing
    // when the step never opened its recordset or has already updated.
    if (rs.State() == ado::adStateOpen && rs.EditMode() != ado::adEditNone)
        rs.CancelUpdate();
}

// A date-time at midnight: a plain date would come back from the embedded engine as a date-time and no
// longer find its row when the row is edited.
QVariant fecha(qint32 numero)
{
    const QDate d = FechaDesdeNumero(numero);
    // A number that FechaDesdeNumero cannot turn into a date is stored as null.
    return d.isValid() ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

QString categoryCode(qint16 id)
{
    // Category ids are stored as text padded to the unit code width, so the category lookup and
    // the articles' idRubro use the same form.
    return platform::text::padCode(QString::number(id), platform::text::UnitCodeWidth);
}

class Categories final : public ImportStep {
public:
    using ImportStep::ImportStep;
    // The five steps take boxes 0 to 4, in the order makeSteps builds them.
    int box() const override { return 0; }
    int recordLength() const override { return RegistroRubro::kLength; }
    QString noun() const override { return QStringLiteral("Rubros"); }
    std::vector<std::pair<QString, QStringList>> tables() const override
    {
        return {{QStringLiteral("V_ta_Rubros"), {QStringLiteral("idRubro"), QStringLiteral("Descripcion")}}};
    }
    // Category 0 is written as SIN RUBRO before any record is read, so it exists even though
    // records with id 0 are skipped.
    ado::Status begin() override { return write(0, QStringLiteral("SIN RUBRO")); }
    ado::Status record(qint64 i, const QByteArray& bytes) override
    {
        const RegistroRubro r = RegistroRubro::decode(bytes, run_.text());
        // detail is filled before the filter, so even a skipped record carries its text.
        detail = r.Descripcion;
        // The first 67 records of the legacy file are never categories of the company.
        if (i <= 67 || r.IdRubro <= 0)
            return {};
        return write(r.IdRubro, trimBlanks(r.Descripcion));
    }
    void cancelPending() override { cancel(rs_); }
    QString endNotice() const override { return QStringLiteral("finalizado Rubros"); }

private:
    ado::Status write(qint16 id, const QString& descripcion)
    {
        const QString code = categoryCode(id);
        ado::Status st =
            run_.open(rs_, QStringLiteral("Select * from V_ta_Rubros where IdRubro = ") + quoted(code), true);
        if (st.ok())
            st = editOrAdd(rs_);
        if (!st.ok())
            return st;
        Row row(rs_);
        row.set(QStringLiteral("idRubro"), code).set(QStringLiteral("Descripcion"), descripcion);
        return row.update();
    }
    ado::Recordset rs_;
};

class Articles final : public ImportStep {
public:
    using ImportStep::ImportStep;
    int box() const override { return 1; }
    int recordLength() const override { return RegistroArticulo::kLength; }
    QString noun() const override { return QStringLiteral("Articulos"); }
    std::vector<std::pair<QString, QStringList>> tables() const override
    {
        return {{QStringLiteral("v_ma_articulos"),
                 {QStringLiteral("IdArticulo"), QStringLiteral("Descripcion"), QStringLiteral("idRubro"),
                  QStringLiteral("CuentaProveedor"), QStringLiteral("IdUnidad"), QStringLiteral("idTipo"),
                  QStringLiteral("Precio1"), QStringLiteral("Precio2"), QStringLiteral("Precio3"),
                  QStringLiteral("Costo")}}};
    }
    ado::Status record(qint64 i, const QByteArray& bytes) override
    {
        const RegistroArticulo r = RegistroArticulo::decode(bytes, run_.text());
        detail = r.Descripcion;
        const QString codigo = trimBlanks(r.Codigo);
        // Skipped: the first 10 records, codes whose first character is 0xFF, and codes that are
        // blank once trimmed.
        if (i <= 10 || r.Codigo.startsWith(QChar(0xFF)) || codigo.isEmpty())
            return {};
        // The padded code serves both for the lookup and as the stored IdArticulo.
        const QString code = platform::text::padCode(codigo, platform::text::ArticleCodeWidth);
        ado::Status st = run_.open(
            rs_, QStringLiteral("Select * from v_ma_articulos where IdArticulo = ") + quoted(code), true);
        if (!st.ok())
            return st;
        // The import adds no article: only those of the master are brought up to date.
        if (rs_.Bof() && rs_.Eof())
            return {};
        if (!(st = rs_.MoveFirst()).ok())
            return st;
        // A record without a positive category stores null in both idRubro and CuentaProveedor,
        // clearing any earlier values; with a category, the supplier account is built from the
        // run's supplier title and the category id.
        const bool conRubro = r.IdRubro > 0;
        Row row(rs_);
        row.set(QStringLiteral("IdArticulo"), code)
            .set(QStringLiteral("Descripcion"), trimBlanks(r.Descripcion))
            .set(QStringLiteral("idRubro"), conRubro ? QVariant(categoryCode(r.IdRubro)) : QVariant())
            .set(QStringLiteral("CuentaProveedor"),
                 conRubro ? QVariant(cuentaProveedor(run_.tituloProveedor(), r.IdRubro)) : QVariant())
            .set(QStringLiteral("IdUnidad"), kUno)
            .set(QStringLiteral("idTipo"), kUno);
        // List price 1 is kept without its 21 % tax, as a number rounded to three decimals.
        if (r.Precio1 > 0)
            row.set(QStringLiteral("Precio1"), std::round(r.Precio1 / 1.21 * 1000.0) / 1000.0);
        // Traced: a Precio1 of 10 gives 10 / 1.21 = 8.26446…, times 1000 rounds to 8264, and 8.264
        // is stored; a zero or negative Precio1 leaves the stored price as it was. The next three
        // are written as read, even when zero.
        row.set(QStringLiteral("Precio2"), r.Precio2)
            .set(QStringLiteral("Precio3"), r.Precio3)
            .set(QStringLiteral("Costo"), r.Costo);
        return row.update();
    }
    void cancelPending() override { cancel(rs_); }
    QString endNotice() const override { return QStringLiteral("finalizado art"); }

private:
    ado::Recordset rs_;
};

class Movements final : public ImportStep {
public:
    using ImportStep::ImportStep;
    int box() const override { return 2; }
    int recordLength() const override { return RegistroMovimiento::kLength; }
    QString noun() const override { return QStringLiteral("Movimientos"); }
    std::vector<std::pair<QString, QStringList>> tables() const override
    {
        QStringList columns;
        for (const char* c : {"Tip", "Cli", "Nro", "Seq", "Itm", "Ca2", "pre", "tsi", "pci", "po1", "po2",
                              "cdt", "Cdti", "cdi", "tal", "fec", "PreBase", "PreBaseCI", "ImporteBaseCI"})
            columns << QString::fromLatin1(c);
        return {{QStringLiteral("mv_mli"), columns},
                {QStringLiteral("ma_articulos"), {QStringLiteral("codigo"), QStringLiteral("Precio1")}}};
    }
    ado::Status record(qint64 i, const QByteArray& bytes) override
    {
        // Only movements of these one-letter types are imported; C and M ones are stored with
        // negated quantities and amounts.
        static const QStringList kTipos = {QStringLiteral("V"), QStringLiteral("F"), QStringLiteral("C"),
                                           QStringLiteral("M"), QStringLiteral("D")};
        RegistroMovimiento r = RegistroMovimiento::decode(bytes, run_.text());
        const QString item = trimBlanks(r.Itm);
        detail = item;
        // Skipped: the first 8 records, other types, a non-positive Seq and blank items.
        if (i <= 8 || !kTipos.contains(r.tip) || r.Seq <= 0 || item.isEmpty())
            return {};
        // A movement row is identified by type, number, sequence, item and tal together; the text
        // parts are quoted and the numbers written as they are.
        const QString sql = QStringLiteral("Select * from mv_mli where tip = ") + quoted(trimBlanks(r.tip)) +
                            QStringLiteral(" and Nro = ") + QString::number(r.Nro) +
                            QStringLiteral(" and seq = ") + QString::number(r.Seq) +
                            QStringLiteral(" and Itm = ") + quoted(item) + QStringLiteral(" and Tal = ") +
                            QString::number(r.Tal);
        ado::Status st = run_.open(rs_, sql, true);
        if (st.ok())
            st = editOrAdd(rs_);
        if (!st.ok())
            return st;
        // Example: a C record with Ca2 3, cdt 10 and cdi 2 stores Ca2 -3, cdt -10, cdi -2 and Cdti
        // -12.
        const double sign = (r.tip == QLatin1String("C") || r.tip == QLatin1String("M")) ? -1 : 1;
        // With no quantity, tsi, pci, cdt and cdi are all stored as zero, whatever the file holds.
        if (r.Ca2 == 0)
            r.tsi = r.pci = r.cdt = r.cdi = 0;
        Row row(rs_);
        row.set(QStringLiteral("Tip"), trimBlanks(r.tip))
            .set(QStringLiteral("Cli"), trimBlanks(r.Cli))
            .set(QStringLiteral("Nro"), r.Nro)
            .set(QStringLiteral("Seq"), int(r.Seq))
            .set(QStringLiteral("Itm"), item)
            .set(QStringLiteral("Ca2"), r.Ca2 * sign)
            .set(QStringLiteral("pre"), r.pre)
            .set(QStringLiteral("tsi"), r.tsi * sign)
            .set(QStringLiteral("pci"), r.pci * sign)
            .set(QStringLiteral("po1"), r.po1)
            .set(QStringLiteral("po2"), r.po2)
            .set(QStringLiteral("cdt"), r.cdt * sign)
            .set(QStringLiteral("Cdti"), (r.cdt + r.cdi) * sign)
            .set(QStringLiteral("cdi"), r.cdi * sign)
            .set(QStringLiteral("tal"), int(r.Tal))
            .set(QStringLiteral("fec"), fecha(r.fec));
        // Checked before the article lookup, so a failed column is returned without running the
        // second query.
        if (!row.status().ok())
            return row.status();
        if (!(st = run_.open(articulo_,
                             QStringLiteral("Select * from ma_articulos where codigo = ") + quoted(item),
                             false))
                 .ok())
            return st;
        // An item missing from ma_articulos stores zero in all three base columns.
        if (articulo_.Bof() && articulo_.Eof()) {
            row.set(QStringLiteral("PreBase"), 0)
                .set(QStringLiteral("PreBaseCI"), 0)
                .set(QStringLiteral("ImporteBaseCI"), 0);
        } else {
            // The legacy price stands when it is below the list price or more than 11 % above it.
            const QVariant lista = articulo_.value(QStringLiteral("Precio1"));
            QVariant base = lista;
            if (!lista.isNull() &&
                (r.pre < lista.toDouble() || (r.pre > lista.toDouble() && r.pre / 1.11 > lista.toDouble())))
                base = r.pre;
            // Example with a list price of 100: a pre of 90 is kept because it is below; 105 gives
            // 105 / 1.11 ≈ 94.6, so the list price 100 is used; 120 gives ≈ 108.1, so 120 is kept.
            // A null list price is stored as null.
            row.set(QStringLiteral("PreBase"), base);
            // PreBaseCI copies PreBase as read back from the recordset, and ImporteBaseCI
            // multiplies it by the signed quantity: a base of 100 with Ca2 3 on a C record gives
            // -300.
            const QVariant baseCI = row.get(QStringLiteral("PreBase"));
            row.set(QStringLiteral("PreBaseCI"), baseCI);
            const QVariant ci = row.get(QStringLiteral("PreBaseCI"));
            row.set(QStringLiteral("ImporteBaseCI"),
                    ci.isNull() ? QVariant() : QVariant(ci.toDouble() * r.Ca2 * sign));
        }
        return row.update();
    }
    void cancelPending() override { cancel(rs_); }

private:
    ado::Recordset rs_;
    ado::Recordset articulo_;
};

class Receipts final : public ImportStep {
public:
    using ImportStep::ImportStep;
    int box() const override { return 3; }
    int recordLength() const override { return RegistroRecibo::kLength; }
    QString noun() const override { return QStringLiteral("Recibos"); }
    std::vector<std::pair<QString, QStringList>> tables() const override
    {
        QStringList columns;
        for (const char* c : {"Tip", "Nro", "tal", "Seq", "fec", "cup", "cta", "imp"})
            columns << QString::fromLatin1(c);
        return {{QStringLiteral("mv_rec"), columns}};
    }
    bool prepare() override
    {
        // The receipts are only ever added: a second run would store every line again.
        if (!run_.open(rs_, QStringLiteral("Select TOP 1 * from mv_rec"), true).ok())
            return true; // the first record meets the failure and asks about it
        // An empty table needs no question.
        if (rs_.Bof() && rs_.Eof())
            return true;
        // The run goes on only if the user answers Yes; No is the default button.
        return run_.session().op().message(
                   QStringLiteral(
                       "La tabla mv_rec ya tiene recibos. ¿Agrega de nuevo los recibos del archivo?"),
                   platform::style::YesNo | platform::style::Question, QStringLiteral("Atención"),
                   platform::No) == platform::Yes;
    }
    ado::Status record(qint64, const QByteArray& bytes) override
    {
        RegistroRecibo r = RegistroRecibo::decode(bytes, run_.text());
        detail = QString::number(r.Nro);
        // An account whose numeric value is not zero but that has no reference is replaced, so it
        // is stored as 0.
        if (valorNumerico(r.cta) != 0 && r.ref == 0)
            r.cta = QStringLiteral("0  ");
        // Unlike the other steps, no leading records are skipped by index.
        if ((r.Tip != QLatin1String("V") && r.Tip != QLatin1String("M")) || r.Seq >= 1000 || r.cup >= 1000)
            return {};
        ado::Status st;
        // The recordset stays open from record to record, and is reopened only after cancelPending
        // has closed it.
        if (rs_.State() != ado::adStateOpen &&
            !(st = run_.open(rs_, QStringLiteral("Select TOP 1 * from mv_rec"), true)).ok())
            return st;
        // Every accepted line becomes a new row and nothing is looked up, which is why prepare
        // asks before adding to a table that already has rows.
        if (!(st = rs_.AddNew()).ok())
            return st;
        // M receipts are stored with a negative amount.
        const double sign = r.Tip == QLatin1String("M") ? -1 : 1;
        Row row(rs_);
        row.set(QStringLiteral("Tip"), trimBlanks(r.Tip))
            .set(QStringLiteral("Nro"), r.Nro)
            .set(QStringLiteral("tal"), int(r.Tal))
            .set(QStringLiteral("Seq"), int(r.Seq))
            .set(QStringLiteral("fec"), fecha(r.fec))
            .set(QStringLiteral("cup"), double(r.cup))
            .set(QStringLiteral("cta"), trimBlanks(r.cta))
            .set(QStringLiteral("imp"), r.imp * sign);
        return row.update();
    }
    void cancelPending() override
    {
        cancel(rs_);
        // Reopened for the next line: the failed one may have left the recordset unusable.
        if (rs_.State() == ado::adStateOpen)
            rs_.Close();
    }

private:
    ado::Recordset rs_;
};

class Suppliers final : public ImportStep {
public:
    using ImportStep::ImportStep;
    int box() const override { return 4; }
    int recordLength() const override { return RegistroProveedor::kLength; }
    QString noun() const override { return QStringLiteral("Proveedores"); }
    std::vector<std::pair<QString, QStringList>> tables() const override
    {
        QStringList cuentas, adicionales;
        for (const char* c : {"codigo", "Descripcion", "TipoVista", "Titulo", "Libro_Iva_Compras",
                              "Libro_Iva_Ventas", "PideVencimiento", "Dada_De_Baja"})
            cuentas << QString::fromLatin1(c);
        for (const char* c : {"codigo", "Calle", "Localidad", "NUMERO_DOCUMENTO", "Provincia", "Pais",
                              "Documento_Tipo", "CPostal", "iva", "IdMotivoCpra", "clase"})
            adicionales << QString::fromLatin1(c);
        return {{QStringLiteral("MA_CUENTAS"), cuentas}, {QStringLiteral("MA_CUENTASAdic"), adicionales}};
    }
    ado::Status record(qint64 i, const QByteArray& bytes) override
    {
        const RegistroProveedor r = RegistroProveedor::decode(bytes, run_.text());
        detail = r.Descripcion;
        const QChar first = r.Codigo.isEmpty() ? QChar() : r.Codigo.at(0);
        // Codes whose first character is one of these markers are skipped outright; markers
        // elsewhere in the code are only stripped for the header check below.
        if (first == QChar(0xFE) || first == QChar(0xFF) || first == QChar(0x13))
            return {};
        QString sinMarcas = r.Codigo;
        sinMarcas.remove(QChar(0xFF)).remove(QChar(0xFE));
        // The legacy export's header record.
        if (trimBlanks(r.Codigo).isEmpty() || trimBlanks(sinMarcas) == QLatin1String("vd_tip"))
            return {};
        // A code whose numeric value is not above zero is skipped silently, and the negated test
        // skips a NaN as well. A positive value that numeroProveedor rejects is reported through
        // badRecord.
        const double valor = valorNumerico(r.Codigo);
        if (!(valor > 0))
            return {};
        const std::optional<qint64> numero = numeroProveedor(valor);
        if (!numero)
            return run_.badRecord(i, noun(),
                                  QStringLiteral("el código \"") + trimBlanks(r.Codigo) +
                                      QStringLiteral("\" no es un número entero de 1 a 99999999"));
        // The account code built from the run's supplier title and the number is the key of both
        // tables.
        const QString cuenta = cuentaProveedor(run_.tituloProveedor(), *numero);

        ado::Status st = run_.open(
            cuentas_, QStringLiteral("Select * from MA_CUENTAS where Codigo = ") + quoted(cuenta), true);
        if (st.ok())
            st = editOrAdd(cuentas_);
        if (!st.ok())
            return st;
        // The account row is updated first, so if the additional row then fails, the account row
        // stays saved.
        Row c(cuentas_);
        c.set(QStringLiteral("codigo"), cuenta)
            .set(QStringLiteral("Descripcion"), trimBlanks(r.Descripcion))
            .set(QStringLiteral("TipoVista"), QStringLiteral("PR"))
            .set(QStringLiteral("Titulo"), 0)
            .set(QStringLiteral("Libro_Iva_Compras"), 1)
            .set(QStringLiteral("Libro_Iva_Ventas"), 0)
            .set(QStringLiteral("PideVencimiento"), 0)
            .set(QStringLiteral("Dada_De_Baja"), 0);
        if (!(st = c.update()).ok())
            return st;

        st = run_.open(adicional_,
                       QStringLiteral("Select * from MA_CUENTASAdic where Codigo = ") + quoted(cuenta), true);
        if (st.ok())
            st = editOrAdd(adicional_);
        if (!st.ok())
            return st;
        // A blank street or locality is stored as a single dot; non-blank values are stored
        // untrimmed.
        const auto orDot = [](const QString& v) { return trimBlanks(v).isEmpty() ? QStringLiteral(".") : v; };
        Row a(adicional_);
        a.set(QStringLiteral("codigo"), cuenta)
            .set(QStringLiteral("Calle"), orDot(r.Calle))
            .set(QStringLiteral("Localidad"), orDot(r.Localidad))
            .set(QStringLiteral("NUMERO_DOCUMENTO"), r.NumeroDocumento)
            .set(QStringLiteral("Provincia"), kUno)
            .set(QStringLiteral("Pais"), kUno)
            .set(QStringLiteral("Documento_Tipo"), kUno)
            .set(QStringLiteral("CPostal"), 0)
            .set(QStringLiteral("iva"), kUno)
            .set(QStringLiteral("IdMotivoCpra"), kUno)
            .set(QStringLiteral("clase"), 1);
        return a.update();
    }
    void cancelPending() override
    {
        // Both recordsets are cancelled, since a failure can leave either one with a pending edit.
        cancel(cuentas_);
        cancel(adicional_);
    }
    QString endNotice() const override { return QStringLiteral("finalizado prov."); }

private:
    ado::Recordset cuentas_;
    ado::Recordset adicional_;
};

} // namespace

std::vector<std::unique_ptr<ImportStep>> makeSteps(ImportRun& run, const ImportSelection& s)
{
    // One step is added for each ticked box, so the order of these tests fixes the run order, and
    // an empty selection gives an empty vector.
    std::vector<std::unique_ptr<ImportStep>> steps;
    if (s.Rubros)
        steps.push_back(std::make_unique<Categories>(run));
    if (s.Articulos)
        steps.push_back(std::make_unique<Articles>(run));
    if (s.Movimientos)
        steps.push_back(std::make_unique<Movements>(run));
    if (s.Recibos)
        steps.push_back(std::make_unique<Receipts>(run));
    if (s.Proveedores)
        steps.push_back(std::make_unique<Suppliers>(run));
    return steps;
}

} // namespace legacyimport
