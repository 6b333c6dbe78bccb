#include "runtime/SentenciasSQL.h"

#include "platform/Text.h"
#include "runtime/ConfigStore.h"

#include <QDate>
#include <QStringList>

namespace ModGlobal {

QString LiteralSQL(const QString& valor, const QString& tipo)
{
    if (tipo == QLatin1String("@")) {
        bool ok = false;
        valor.trimmed().toDouble(&ok);
        if (ok || valor.trimmed().isEmpty())
            return dbaccess::DB_Dll::SQLValue(valor.trimmed(), tipo);
    }
    return dbaccess::DB_Dll::SQLValue(valor, QStringLiteral("'"));
}

bool AgregaCampoValor(runtime::CamposValores& lista, const QString& campo, QString& valor,
                      const QString& tipo, bool nuevaLista)
{
    if (!nuevaLista && lista.isEmpty())
        return false;
    if (nuevaLista)
        lista.clear();
    valor.remove(QLatin1Char('\''));
    runtime::CampoValor entrada;
    entrada.Campo = campo;
    entrada.Valor = valor.compare(QLatin1String("NULL"), Qt::CaseInsensitive) == 0 ? QStringLiteral("Null")
                                                                                   : LiteralSQL(valor, tipo);
    lista.append(entrada);
    return true;
}

namespace {
QString columnas(const runtime::CamposValores& lista)
{
    QStringList c;
    QStringList v;
    for (const runtime::CampoValor& e : lista) {
        c << e.Campo;
        v << e.Valor;
    }
    return QLatin1Char('(') + c.join(QLatin1Char(',')) + QStringLiteral(") VALUES (") +
           v.join(QLatin1Char(',')) + QLatin1Char(')');
}
} // namespace

bool ArmaSentenciaSQL(runtime::CamposValores& lista, QStringList& sentencias, const QString& tabla,
                      bool actualizar, QString& condicion, bool mantenerLista)
{
    if (lista.isEmpty())
        return false;
    QString sql;
    if (!actualizar) {
        sql = QStringLiteral("INSERT INTO ") + tabla + QLatin1Char(' ') + columnas(lista);
    } else {
        QStringList asignaciones;
        for (const runtime::CampoValor& e : lista)
            asignaciones << e.Campo + QStringLiteral(" = ") + e.Valor;
        if (!condicion.contains(QLatin1String("WHERE"), Qt::CaseInsensitive))
            condicion = QStringLiteral(" WHERE ") + condicion;
        sql = QStringLiteral("UPDATE ") + tabla + QStringLiteral(" SET ") +
              asignaciones.join(QLatin1Char(',')) + QLatin1Char(' ') + condicion;
    }
    sentencias.append(sql);
    if (!mantenerLista)
        lista = {runtime::CampoValor{}};
    return true;
}

bool ArmaInsertSQL(QString& sentencia, runtime::CamposValores& lista, bool vaciarLista)
{
    if (lista.isEmpty())
        return false;
    sentencia += columnas(lista);
    if (vaciarLista)
        lista.clear();
    return true;
}

std::optional<QString> LimitarFilasSQL(runtime::Session& session, const QString& sentencia)
{
    if (!session.gBaseDatos().gConnString.contains(QLatin1String("oracle"), Qt::CaseInsensitive))
        return sentencia;
    if (platform::text::wordCount(sentencia) < 2) {
        if (sentencia.compare(QLatin1String("LEN"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("LENGTH");
        return sentencia;
    }
    if (!sentencia.contains(QLatin1String("top "), Qt::CaseInsensitive))
        return sentencia;
    const int p = sentencia.indexOf(QLatin1String("top"), 0, Qt::CaseInsensitive);
    const QString cabeza = sentencia.left(p);
    const QString resto = sentencia.mid(p + 3);
    const int estrella = resto.indexOf(QLatin1Char('*'));
    if (estrella < 0)
        return std::nullopt;
    const QString filas = resto.left(estrella);
    const QString cola = resto.mid(estrella + 1);
    return cabeza + QStringLiteral(" * ") + cola + QStringLiteral(" WHERE ROWNUM <= ") + filas;
}

QDateTime LeeFechaHora(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return {};
    if (value.typeId() == QMetaType::QDateTime)
        return value.toDateTime();
    if (value.typeId() == QMetaType::QDate)
        return value.toDate().startOfDay();
    const QString t = value.toString().trimmed();
    static const char* const formatos[] = {
        "d/M/yyyy H:mm:ss",        "d/M/yyyy H:mm",       "d/M/yyyy",
        "yyyy-MM-dd HH:mm:ss.zzz", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-ddTHH:mm:ss.zzz",
        "yyyy-MM-ddTHH:mm:ss",     "yyyy-MM-dd"};
    for (const char* f : formatos) {
        const QDateTime d = QDateTime::fromString(t, QLatin1String(f));
        if (d.isValid())
            return d;
    }
    return {};
}

QDateTime FechaServidor(runtime::Session& session)
{
    dbaccess::DB_Dll& db = session.gBaseDatos();
    QDateTime out;
    if (db.gOpenFlag) {
        ado::Recordset rs;
        db.AbrirRecordset(QStringLiteral("select  getDate() as fecha"), rs, nullptr, 0, 1, -1, true);
        if (rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof()))
            out = LeeFechaHora(rs.value(QStringLiteral("fecha")));
        db.CierraRecordset(rs);
    }
    if (out.isValid()) {
        const QTime t = out.time();
        out.setTime(QTime(t.hour(), t.minute(), t.second()));
        return out;
    }
    if (session.gUtilizarFechaDia) {
        const QDateTime d = LeeFechaHora(Cfg(session, QStringLiteral("FECHAOPERHASTA")));
        if (d.isValid())
            return d;
    }
    const QDateTime now = QDateTime::currentDateTime();
    return QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
}

} // namespace ModGlobal
