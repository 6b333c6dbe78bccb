#include "runtime/CadenaParametros.h"

#include <QRegularExpression>

namespace ModGlobal {

namespace {
QString build(const CadenaParametros& c, const QString& password)
{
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
    for (const auto& [tag, value] : items)
        if (value->contains(QLatin1Char(';')) || value->contains(tagItem))
            return QString::fromLatin1(tag);
    return {};
}

std::optional<QString> ValorParametro(const QString& linea, const QString& tag)
{
    QString t = tag.trimmed();
    if (!t.startsWith(QLatin1Char('@')))
        t.prepend(QLatin1Char('@'));
    if (t.size() < 2)
        return std::nullopt;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = linea.indexOf(t, from, Qt::CaseInsensitive);
        if (at < 0)
            return std::nullopt;
        qsizetype p = at + t.size();
        while (p < linea.size() && linea.at(p) == QLatin1Char(' '))
            ++p;
        if (p < linea.size() && linea.at(p) == QLatin1Char('=')) {
            const qsizetype start = p + 1;
            const qsizetype end = linea.indexOf(QLatin1Char(';'), start);
            return linea.mid(start, end < 0 ? -1 : end - start).trimmed();
        }
        from = at + 1;
    }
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
