#include "controls/codesearch/Catalogue.h"

#include "dbaccess/SqlLiterals.h"

#include <QRegularExpression>

#include <vector>

namespace codesearch {

namespace {

// How an entry recognises a name.
enum class Rule {
    Names,     // one of `names`
    TaPrefix,  // "TA_" first, or as characters 5 to 7
    MaPrefix,  // "MA_" first
    BracketMa, // "[MA" first
    MvPrefix,  // "MV_" first
};

enum class Effect { None, Phone, Articles, Calendar, FisPrefix, MaColumns, BracketMaColumns, MvColumns };

struct Exception {
    const char* name;
    const char* value;
};

struct Entry {
    Rule rule;
    std::vector<const char*> names;
    const char* description = nullptr; // nullptr: unchanged
    const char* key = nullptr;         // nullptr: unchanged (or derived)
    int derivedFrom = -1;              // key is "ID" and the name from this position, without a final S
    std::vector<Exception> keys = {};  // names whose key is not derived
    std::vector<Exception> descriptions = {};
    const char* searched = nullptr;   // the table searched instead of the name
    const char* callerName = nullptr; // the caller's text becomes this
    Effect effect = Effect::None;
};

// In matching order: the first entry that matches is applied.
const std::vector<Entry>& entries()
{
    static const std::vector<Entry> kEntries = {
        {Rule::Names, {"vt_clientes"}, "Razon_Social", "Codigo"},
        {Rule::Names, {"vt_proveedores"}, "Razon_Social", "Codigo"},
        {Rule::Names, {"VT_CLIENTES_TEL"}, "TELEFONO", "CODIGO", -1, {}, {}, nullptr, nullptr, Effect::Phone},
        {Rule::Names,
         {"V_TA_Cpte", "TA_COMPROBANTES"},
         "Descripcion",
         "Codigo",
         -1,
         {},
         {},
         nullptr,
         "VT_TA_Cpte"},
        {Rule::Names, {"V_TA_PERCEPCION"}, "DESCRIPCION", "IDPERCEPCION"},
        {Rule::Names, {"V_TA_RETENCIONES"}, "DESCRIPCION", "IDRETENCION"},
        {Rule::Names, {"V_TA_UNIDADNEGOCIO"}, "DESCRIPCION", "CODIGO"},
        {Rule::Names, {"V_ta_PoliticaPrecios"}, "Descripcion", "codigo"},
        {Rule::Names, {"V_TA_CATEGORIAARTICULO"}, "DESCRIPCION", "idcategoria"},
        // sales parameter family
        {Rule::Names,
         {"V_TA_ORIGEN", "V_TA_DESTINO", "V_TA_CATEGORIA", "V_TA_MotivoStock", "V_TA_Rubros", "V_TA_Unidad",
          "V_TA_Tareas", "V_TA_Tecnicos", "V_TA_Deposito", "V_TA_MotivoCpra", "V_TA_MotivoVta", "V_TA_Bancos",
          "V_TA_CPRA_VTA", "V_TA_TipoArticulo", "V_TA_Cajas"},
         "DESCRIPCION",
         nullptr,
         5,
         {{"V_TA_CPRA_VTA", "IDCOND_CPRA_VTA"}, {"V_TA_TipoArticulo", "IDTIPO"}, {"V_TA_Cajas", "IDCajas"}},
         {{"V_TA_Tecnicos", "NOMBRE"}}},
        // personnel family
        {Rule::Names,
         {"P_TA_EstadoCivil", "P_TA_Parentesco", "P_TA_ESTADOPOSTULANTE", "P_TA_TITULOs", "P_TA_IDIOMAS",
          "P_TA_EstadoBusqueda", "P_TA_Grupos", "P_TA_MotivoEgreso", "P_TA_ObraSocial", "P_TA_ZONARESIDENCIA",
          "P_MA_Empresas", "P_TA_FormasDePago", "P_TA_CentroMedico", "P_TA_Categorizacion",
          "P_TA_CONOCIMIENTOS", "P_TA_NIVELESTUDIO", "P_TA_Areas"},
         "Descripcion",
         nullptr,
         5,
         {{"P_TA_Areas", "IDAreas"}},
         {{"P_MA_Empresas", "NombreEmpresa"}}},
        {Rule::Names, {"P_SINDICATOS"}, "Descripcion", "IdSindicato"},
        {Rule::Names, {"P_TA_Funciones"}, "DESCRIPCION", "IDFunciones"},
        // stock parameter family
        {Rule::Names,
         {"TA_Rubros", "TA_MotivoStock", "TA_Deposito", "TA_Categoria", "TA_TipoArticulo"},
         "DESCRIPCION",
         nullptr,
         3,
         {{"TA_TipoArticulo", "IDTIPO"}}},
        {Rule::Names, {"P_MA_Clientes"}, "RAZON_SOCIAL", "IDCLIENTE"},
        {Rule::Names, {"TA_Cpte"}, "DESCRIPCION", "CODIGO"},
        {Rule::Names, {"V_MA_MANTENIMIENTOS"}, "DESCRIPCION", "CODIGO"},
        {Rule::Names, {"V_TA_VENDEDORES"}, "NOMBRE", "idvendedor"},
        {Rule::Names,
         {"V_MA_ARTICULOS"},
         "DESCRIPCION",
         nullptr,
         5,
         {},
         {},
         nullptr,
         nullptr,
         Effect::Articles},
        {Rule::Names, {"V_MV_COTIZAR"}, "COT_OBSERVACIONES", "IDARTICULO"},
        {Rule::Names, {"MA_ARTICULOS"}, "DESCRIPCION", nullptr, 3},
        {Rule::Names, {"MA_MODELOS"}, "NOMBRE", "NOMBRE"},
        {Rule::Names, {"MA_CHOFERES"}, "APELLIDO", "CODIGO"},
        {Rule::Names, {"MA_DESTINATARIOS"}, "NOMBRE", "CODIGO"},
        {Rule::Names, {"MA_VEHICULOS"}, "PATENTE,TIPO_VEHICULO,MARCA,MODELO,TIPO", "PATENTE"},
        {Rule::Names, {"MV_EJERCICIOS"}, "DESCRIPCION", "PERIODO"},
        {Rule::Names, {"TA_USUARIOS"}, "NOMBRE", "NOMBRE"},
        {Rule::TaPrefix, {}, "DESCRIPCION", "CODIGO", -1, {}, {}, nullptr, nullptr, Effect::FisPrefix},
        {Rule::MaPrefix, {}, nullptr, "Codigo", -1, {}, {}, nullptr, nullptr, Effect::MaColumns},
        {Rule::BracketMa, {}, nullptr, nullptr, -1, {}, {}, nullptr, nullptr, Effect::BracketMaColumns},
        {Rule::MvPrefix, {}, nullptr, nullptr, -1, {}, {}, nullptr, nullptr, Effect::MvColumns},
        {Rule::Names, {"SERIE", "MPAGO"}, "Descripcion", "CodigoOpcional", -1, {}, {}, "VT_MP_PAGOS"},
        {Rule::Names, {"TC"}, "DESCRIPCION", "CODIGO", -1, {}, {}, "TA_COMPROBANTES", "TA_COMPROBANTES"},
        {Rule::Names, {"V_TA_MOTIVOS"}, "DESCRIPCION", "CODIGO"},
        {Rule::Names, {"FECHA"}, nullptr, nullptr, -1, {}, {}, nullptr, nullptr, Effect::Calendar},
    };
    return kEntries;
}

bool same(const QString& a, const char* b)
{
    return a.compare(QLatin1String(b), Qt::CaseInsensitive) == 0;
}

bool startsWith(const QString& name, const char* prefix)
{
    return name.startsWith(QLatin1String(prefix), Qt::CaseInsensitive);
}

bool matches(const Entry& e, const QString& tb)
{
    switch (e.rule) {
    case Rule::Names:
        for (const char* n : e.names)
            if (same(tb, n))
                return true;
        return false;
    case Rule::TaPrefix:
        return startsWith(tb, "TA_") || same(tb.mid(4, 3), "TA_");
    case Rule::MaPrefix:
        return startsWith(tb, "MA_");
    case Rule::BracketMa:
        return startsWith(tb, "[MA");
    case Rule::MvPrefix:
        return startsWith(tb, "MV_");
    }
    return false;
}

const char* exceptionFor(const std::vector<Exception>& list, const QString& tb)
{
    for (const Exception& x : list)
        if (same(tb, x.name))
            return x.value;
    return nullptr;
}

// "ID" and the name from `from` on, in the caller's letter case, without a final S.
QString derivedKey(const QString& tb, int from)
{
    QString part = tb.mid(from);
    if (part.endsWith(QLatin1Char('S'), Qt::CaseInsensitive))
        part.chop(1);
    return QStringLiteral("ID") + part;
}

QString upperFirstSix(const QString& tb)
{
    return tb.left(6).toUpper();
}

void applyEffect(const Entry& e, const QString& tb, const QString& phoneTable, SearchDefinition& def,
                 CatalogueMatch& m)
{
    switch (e.effect) {
    case Effect::None:
        break;
    case Effect::Phone:
        m.phone = true;
        def.tabla = phoneTable;
        m.callerName = phoneTable;
        break;
    case Effect::Articles:
        m.articles = true;
        break;
    case Effect::Calendar:
        m.calendar = true;
        break;
    case Effect::FisPrefix:
        m.openName = true;
        if (startsWith(def.tabla, "FIS_")) {
            def.tabla = def.tabla.mid(4);
            m.callerName = def.tabla;
        }
        if (same(def.tabla, "TA_COMPROBANTES_1")) {
            def.tabla = QStringLiteral("TA_COMPROBANTES");
            m.callerName = def.tabla;
        }
        break;
    case Effect::MaColumns: {
        m.openName = true;
        static const QStringList kCompanies = {"MA_PRO", "MA_VEN", "MA_TRA", "MA_CON", "MA_AGE", "MA_CLI"};
        def.campoDescripcion = kCompanies.contains(upperFirstSix(tb)) ? QStringLiteral("Razon_Social")
                                                                      : QStringLiteral("Descripcion");
        break;
    }
    case Effect::BracketMaColumns:
        m.openName = true;
        if (upperFirstSix(tb) == QLatin1String("[MA_CA")) {
            def.campoDescripcion = QStringLiteral("nombre");
            def.campoCodigo = QStringLiteral("Codigo");
        }
        break;
    case Effect::MvColumns:
        m.openName = true;
        if (upperFirstSix(tb) == QLatin1String("MV_PRO")) {
            def.campoDescripcion = QStringLiteral("ASUNTO");
            def.campoCodigo = QStringLiteral("ID");
        }
        break;
    }
}

} // namespace

CatalogueMatch applyCatalogue(const QString& tb, const QString& phoneTable, SearchDefinition& def)
{
    CatalogueMatch m;
    for (const Entry& e : entries()) {
        if (!matches(e, tb))
            continue;
        m.found = true;
        if (const char* d = exceptionFor(e.descriptions, tb))
            def.campoDescripcion = QLatin1String(d);
        else if (e.description)
            def.campoDescripcion = QLatin1String(e.description);
        if (const char* k = exceptionFor(e.keys, tb))
            def.campoCodigo = QLatin1String(k);
        else if (e.key)
            def.campoCodigo = QLatin1String(e.key);
        else if (e.derivedFrom >= 0)
            def.campoCodigo = derivedKey(tb, e.derivedFrom);
        if (e.searched)
            def.tabla = QLatin1String(e.searched);
        if (e.callerName)
            m.callerName = QLatin1String(e.callerName);
        applyEffect(e, tb, phoneTable, def, m);
        return m;
    }
    return m;
}

namespace {

struct ClosingEntry {
    std::vector<const char*> names;
    const char* filter;
    const char* searched = nullptr; // the table searched instead
    const char* description = nullptr;
    const char* key = nullptr;
    bool searchesCallerName = false; // `tabla` becomes the caller's name
    bool makesFound = true;
    bool salesperson = false;
    const char* columnsOnlyFor = nullptr; // the columns apply to this name of the entry alone
};

// Compared with `tabla` as the catalogue left it; the first that matches is applied.
const std::vector<ClosingEntry>& closingEntries()
{
    static const std::vector<ClosingEntry> kClosing = {
        {{"MA_CUENTAS_CAJAYBANCO"},
         "and (MEDIODEPAGO='' or MEDIODEPAGO IS NULL) and titulo = 0 AND CAJAYBANCO = 1",
         "MA_CUENTAS"},
        {{"MA_CUENTAS"}, " and Dada_De_Baja = 0 "},
        {{"MA_CUENTAS/SOLOIMPUTABLES"},
         " and (TIPOVISTA IS NULL OR TIPOVISTA = '') AND (MEDIODEPAGO IS NULL OR MEDIODEPAGO = '' OR "
         "MEDIODEPAGO = 'RI' OR MEDIODEPAGO = 'RG' OR MEDIODEPAGO = 'RB')  AND TITULO = 0 AND Dada_De_Baja = "
         "0 ",
         "MA_CUENTAS"},
        {{"VT_PROVEEDORES", "VT_CLIENTES"},
         "and Dada_De_Baja = 0",
         nullptr,
         nullptr,
         nullptr,
         false,
         false,
         true},
        // the catalogue names no columns for the view: it has those of the article table
        {{"V_MA_ARTICULOS", "VT_MA_ARTICULOS"},
         "and SUSPENDIDO = 0",
         nullptr,
         "DESCRIPCION",
         "IDARTICULO",
         false,
         true,
         false,
         "VT_MA_ARTICULOS"},
        {{"MA_CONTACTOS"}, "", nullptr, "Nombre_y_Apellido", "IdContacto"},
        {{"V_TA_FAMILIAS"}, "", nullptr, "DESCRIPCION", "IDFAMILIA", true},
    };
    return kClosing;
}

} // namespace

ClosingMatch applyClosing(const QString& tb, SearchDefinition& def)
{
    for (const ClosingEntry& e : closingEntries()) {
        bool hit = false;
        for (const char* n : e.names)
            hit = hit || same(def.tabla, n);
        if (!hit)
            continue;
        def.filtroAdicional = QLatin1String(e.filter);
        if (e.searched)
            def.tabla = QLatin1String(e.searched);
        if (e.searchesCallerName)
            def.tabla = tb;
        if (!e.columnsOnlyFor || same(def.tabla, e.columnsOnlyFor)) {
            if (e.description)
                def.campoDescripcion = QLatin1String(e.description);
            if (e.key)
                def.campoCodigo = QLatin1String(e.key);
        }
        return {e.makesFound, e.salesperson};
    }
    return {};
}

CatalogueTally catalogueTally()
{
    const std::vector<Entry>& e = entries();
    // the families are entries 10, 11 and 14
    return {int(e.size()), int(e[9].names.size()), int(e[10].names.size()), int(e[13].names.size()),
            int(closingEntries().size())};
}

QString salespersonQuery(const QString& usuario)
{
    return QStringLiteral("SELECT * FROM ta_USUARIOS where LTRIM(RTRIM(NOMBRE)) = ") +
           dbaccess::sql::quoted(usuario);
}

QString salespersonClause(const QString& idVendedor)
{
    return QStringLiteral(" and IDVENDEDOR = ") + dbaccess::sql::quoted(idVendedor);
}

bool isSearchableName(const QString& name)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\[[A-Za-z_][A-Za-z0-9_]*\\]|[A-Za-z_][A-Za-z0-9_]*)$"));
    return re.match(name).hasMatch();
}

} // namespace codesearch
