/*
 * Turns the connection fields into the parameter line the programs pass one another, and reads
 * such a line back. build lays out the items in one fixed order; texto and textoSeguro differ only
 * in the password they hand it. valorNoPermitido lets a caller refuse values that would split or
 * add items before writing. ValorParametro, which LeeParametros uses for each start-up item, finds
 * values through the same item finder the log masking uses.
 */
#include "runtime/CadenaParametros.h"

#include "platform/Text.h"

#include <QRegularExpression>

namespace ModGlobal {

namespace {
QString build(const CadenaParametros& c, const QString& password)
{
    // Tags are written here in their own case ("@server"), while readers ask for "@Server";
    // ValorParametro compares names without case, so both meet.
    return QStringLiteral(" ; @server=") + c.server + QStringLiteral("; @dbname=") + c.dbName +
           QStringLiteral("; @usuario=") + c.usuario + QStringLiteral("; @Password=") + password +
           QStringLiteral("; @ParametroAdicional=") + c.parametroAdicional +
           QStringLiteral("; druv@ ; @UsuarioLogeado = ") + c.usuarioLogeado + QStringLiteral("; @Caja=") +
           c.caja + QStringLiteral(";");
}
} // namespace

QString CadenaParametros::texto() const
{
    return build(*this, password);
}

QString CadenaParametros::textoSeguro() const
{
    // An empty password stays empty, so a masked line still shows that none was given.
    return build(*this, password.isEmpty() ? QString() : QStringLiteral("***"));
}

QString CadenaParametros::valorNoPermitido() const
{
    const std::pair<const char*, const QString*> items[] = {
        {"@server", &server},
        {"@dbname", &dbName},
        {"@usuario", &usuario},
        {"@Password", &password},
        {"@ParametroAdicional", &parametroAdicional},
        {"@UsuarioLogeado", &usuarioLogeado},
        {"@Caja", &caja},
    };
    // A lone "@" (an address, "p@ss1") reads back unchanged; only a tag followed by "=" would be taken
    // for an item of its own.
    static const QRegularExpression tagItem(QStringLiteral("@\\w+\\s*="));
    // Values are checked in the order listed, so only the first offending tag is reported.
    for (const auto& [tag, value] : items)
        if (value->contains(QLatin1Char(';')) || value->contains(tagItem))
            return QString::fromLatin1(tag);
    return {};
}

std::optional<QString> ValorParametro(const QString& linea, const QString& tag)
{
    QString t = tag.trimmed();
    if (t.startsWith(QLatin1Char('@')))
        t.remove(0, 1);
    if (t.isEmpty())
        return std::nullopt;
    // The finder the log masking uses too, so a password read here is always one masked there.
    for (auto item = platform::text::nextParameterItem(linea); item;
         item = platform::text::nextParameterItem(linea, item->at + 1))
        if (item->name.compare(t, Qt::CaseInsensitive) == 0)
            return item->value(linea);
    return std::nullopt;
}

ParametrosInicio LeeParametros(const QString& linea)
{
    auto v = [&](const char* tag) {
        return ValorParametro(linea, QString::fromLatin1(tag)).value_or(QString());
    };
    ParametrosInicio p;
    p.server = v("@Server");
    p.dbName = v("@DbName");
    p.usuario = v("@Usuario");
    p.password = v("@Password");
    p.parametroAdicional = v("@ParametroAdicional");
    p.menu = v("@Menu");
    p.caja = v("@Caja");
    p.usuarioLogeado = v("@UsuarioLogeado");
    return p;
}

} // namespace ModGlobal
