// The installation's settings procedure sp1_getCfg. Procedures are only recorded on the embedded
// engine, but programs of the family read settings through this one, so the layer answers it the
// way the installation's procedure does: the key's Valor and ValorAux in any group, no row when absent.

#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

std::optional<Step> answeredProcedure(const QString& name, const ExecArgs& args)
{
    if (name.compare(QLatin1String("sp1_getCfg"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    const QVariant key = args.get(0, "@campo");
    Step s = sqlStep(QStringLiteral("SELECT VALOR AS Valor, VALORAUX AS ValorAux FROM TA_CONFIGURACION "
                                    "WHERE CLAVE = %1 LIMIT 1")
                         .arg(key.isNull() ? QStringLiteral("NULL") : quoteLiteral(key.toString())));
    s.rows = true;
    return s;
}

} // namespace dialect::detail
