/*
 * Runs a lookup. finalQuery turns what the caller passed into the statement to show: a full
 * statement, a table name with a configured mask, an optional statement or a bare table name.
 * ConsultaSearch shows that statement in a grid or a tree window and copies the chosen values
 * back. show_ displays the window and runs it modally by default. Each search clears the previous
 * answer first; at the end it clears CampoDevuelto and the caller's list of returned fields.
 */
#include "lookup/Lib_ClsCons3.h"

#include "dbaccess/DB_Dll.h"
#include "lookup/Lib_FrmCons3.h"
#include "lookup/Lib_FrmCons3Tree.h"
#include "lookup/LookupQuery.h"
#include "runtime/ConfigStore.h"
#include "runtime/Session.h"

namespace lookup {

Lib_ClsCons3::Lib_ClsCons3(runtime::Session& session, dialogs::StyleService* style)
    : session_(session), style_(style), show_([](QDialog& window) { window.exec(); })
{
}

std::optional<QString> Lib_ClsCons3::finalQuery(const QString& sql, const QString& Where,
                                                const QString& SentenciaOpcional, QString& campoBusqueda)
{
    // The row limit is read before any branch, even when the statement comes back unchanged.
    const int rowLimit = RowLimit(ModGlobal::Cfg(session_, QStringLiteral("TopConsArt")));
    // Any text containing SELECT, in any case, counts as a full statement and skips the masks and
    // the name check.
    if (sql.contains(QLatin1String("SELECT"), Qt::CaseInsensitive))
        return sql;

    const runtime::Lib_ClsCons3& config = session_.gConsultas;
    if (config.gUsarMascarasConsultas) {
        // A matching mask decides the result on its own. Needing configuration shows a notice, a
        // bad table name is refused, and both give no query.
        if (const std::optional<MaskRecord> mask = findMask(config.gRutaMascaraConsultas, sql)) {
            const BuiltQuery q = queryFromMask(*mask, Where, campoBusqueda, rowLimit);
            if (q.outcome == BuiltQuery::Outcome::NeedsConfiguration)
                session_.op().message(QStringLiteral("Debe configurar la consulta para esta tabla"),
                                      platform::style::Information | platform::style::OkOnly,
                                      QStringLiteral("Aviso al operador"), platform::OK);
            if (q.outcome == BuiltQuery::Outcome::BadTableName)
                refusedTableName(mask->tabla.trimmed());
            if (q.outcome != BuiltQuery::Outcome::Ready)
                return std::nullopt;
            campoBusqueda = q.campoBusqueda;
            return q.sql;
        }
    }

    // The optional statement wins only when no mask matched.
    if (!SentenciaOpcional.isEmpty())
        return SentenciaOpcional;
    // A text that is not a table name is refused before it is put into any statement.
    if (!isTableName(sql.trimmed())) {
        refusedTableName(sql.trimmed());
        return std::nullopt;
    }
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    ado::Recordset probe;
    // The probe is opened only to learn the column names; when it does not open, defaultQuery gets
    // an empty list.
    db.AbrirRecordset(probeQuery(sql), probe, nullptr, 0, 1, -1, true);
    QStringList names;
    if (probe.State() == ado::adStateOpen)
        for (int i = 0; i < probe.Fields().Count(); ++i)
            names << probe.Fields().Item(i)->Name();
    db.CierraRecordset(probe);
    const BuiltQuery q = defaultQuery(sql, names, campoBusqueda, rowLimit);
    campoBusqueda = q.campoBusqueda;
    return q.sql;
}

void Lib_ClsCons3::refusedTableName(const QString& name)
{
    session_.op().message(QStringLiteral("Nombre de tabla no valido: ") + name,
                          platform::style::Exclamation | platform::style::OkOnly,
                          QStringLiteral("Aviso al operador"), platform::OK);
}

void Lib_ClsCons3::ConsultaSearch(const QString& sql, QStringList* CmpsDevueltosArg, const QString& Clave,
                                  QString* CampoBusqueda, const QString& Where,
                                  const QString& SentenciaOpcional, bool TreeView)
{
    // A search that stops before the window must not leave the previous search's answer to be read as its
    // own.
    ValorDevuelto = QVariant();
    // Works on a copy, so the caller's field changes only when a query is found; with no query,
    // ValorDevuelto stays empty.
    QString campo = CampoBusqueda ? *CampoBusqueda : QString();
    const std::optional<QString> query = finalQuery(sql, Where, SentenciaOpcional, campo);
    if (!query)
        return;
    if (CampoBusqueda)
        *CampoBusqueda = campo;
    lastQuery_ = *query;

    if (TreeView) {
        Lib_FrmCons3Tree tree(session_, style_);
        tree.sql = *query;
        tree.CampoDevuelto = CampoDevuelto;
        tree.Form_Load();
        show_(tree);
        ValorDevuelto = tree.ValorDevuelto;
        tree.Form_Unload();
    } else {
        Lib_FrmCons3 grid(session_, style_);
        // The grid's settings are all set before Form_Load.
        grid.OrdenarPorLwv = listSortsRows(*query);
        grid.FiltroInicial = Clave;
        grid.CampoBusqueda = campo;
        grid.sql = *query;
        grid.gConnString = session_.gConsultas.gConnString;
        grid.CampoDevuelto = CampoDevuelto;
        grid.CheckBoxes = Checks;
        grid.UsaCantidades = UsaCantidades;
        // Cleared before the window, then replaced with the grid's values after it closes.
        Valores.reset();
        Cantidades.reset();
        grid.CmpsDevueltos = CmpsDevueltosArg;
        grid.Form_Load();
        show_(grid);
        // Checkboxes last for one grid search only; the tree branch leaves Checks as it was.
        Checks = false;
        Valores = grid.Valores;
        Cantidades = grid.Cantidades;
        ValorDevuelto = grid.ValorDevuelto;
        grid.CampoDevuelto.clear();
        grid.Valores.reset();
        grid.Cantidades.reset();
        grid.Form_Unload();
    }
    // CampoDevuelto must be set again before each search, and the caller's list of returned fields
    // is left empty.
    CampoDevuelto.clear();
    if (CmpsDevueltosArg)
        CmpsDevueltosArg->clear();
}

} // namespace lookup
