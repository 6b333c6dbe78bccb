// Restricted views, the Oracle dialect and scripts on Oracle.
#include "dbaccess/DB_Dll.h"

#include "dbaccess/OracleDialect.h"
#include "dbaccess/OracleScripts.h"
#include "dbaccess/RestrictedViews.h"
#include "platform/Services.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace dbaccess {

namespace {

QStringList programList(const platform::Settings& settings, const QString& key, const QStringList& fallback)
{
    const QString text =
        settings.text(QStringLiteral("RestrictedViews"), key, fallback.join(QLatin1Char(',')));
    return text.split(QLatin1Char(','), Qt::SkipEmptyParts);
}

// The script runner's calls on the class's connection, through its link.
class ConnectionTarget : public OracleScriptTarget {
public:
    ConnectionTarget(ado::Connection& cnn, ConnectionLink& link) : cnn_(cnn), link_(link) {}
    ado::Status beginTrans() override { return cnn_.BeginTrans(); }
    ado::Status commitTrans() override { return cnn_.CommitTrans(); }
    ado::Status rollbackTrans() override { return cnn_.RollbackTrans(); }
    ado::Status execute(const QString& statement, qint64* recordsAffected) override
    {
        return link_.execute(cnn_, statement, recordsAffected, nullptr);
    }
    ado::Status hasRows(const QString& query, bool* rows) override
    {
        ado::Recordset rs;
        const ado::Status st =
            link_.openRecordset(rs, query, cnn_, ado::adOpenForwardOnly, ado::adLockReadOnly, -1);
        *rows = st.ok() && rs.State() == ado::adStateOpen && !rs.Eof();
        return st;
    }
    ado::Errors& errors() override { return cnn_.Errors(); }

private:
    ado::Connection& cnn_;
    ConnectionLink& link_;
};

} // namespace

QString DB_Dll::removeAdminMarker(const QString& SentenciaSQL)
{
    // Most statements have no "@" at all, which is found far more cheaply than the marker.
    if (!SentenciaSQL.contains(QLatin1Char('@')))
        return SentenciaSQL;
    QString out = SentenciaSQL;
    out.replace(QStringLiteral("@Admin_"), QString(), Qt::CaseInsensitive);
    return out;
}

QString DB_Dll::SS_TSinonimos(const QString& SentenciaSQL)
{
    if (!viewRules_ || viewRulesRevision_ != services_.settings.revision()) {
        auto rules = std::make_shared<RestrictedViewRules>();
        rules->executable = QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
        rules->depositoExempt =
            programList(services_.settings, QStringLiteral("DepositoPrograms"), defaultDepositoExempt());
        rules->familiasExempt =
            programList(services_.settings, QStringLiteral("FamiliasPrograms"), defaultFamiliasExempt());
        viewRules_ = std::move(rules);
        viewRulesRevision_ = services_.settings.revision();
    }
    // The two flags change during a session and cost nothing to read.
    RestrictedViewRules rules = *viewRules_;
    rules.esAdmin = gEsAdmin;
    rules.confidencialidad = confidencialidad_ && *confidencialidad_;
    return restrictedViews(SentenciaSQL, rules);
}

QString DB_Dll::ORACLE_Dicc(const QString& SentenciaSQL)
{
    if (!gConnString.contains(QLatin1String("ORACLE"), Qt::CaseInsensitive))
        return SentenciaSQL;
    return oracleDialect(SentenciaSQL);
}

QString DB_Dll::OmiteSentenciaNoOracle(QString& TextoSentencia)
{
    return dbaccess::OmiteSentenciaNoOracle(TextoSentencia);
}

void DB_Dll::EjecutaScriptOracle(QString& SentenciaSQL, qint64* RecordsAffected)
{
    ConnectionTarget target(gCnn, *link_);
    qint64 count = RecordsAffected ? *RecordsAffected : 0;
    const ado::Status st = dbaccess::EjecutaScriptOracle(target, SentenciaSQL, count,
                                                         [this](const QString& s) { return ORACLE_Dicc(s); });
    if (RecordsAffected)
        *RecordsAffected = count;
    // A guard that could not be read leaves its error where the callers look for errors.
    if (!st.ok() && gCnn.Errors().isEmpty())
        gCnn.Errors().replace({st.error()});
}

} // namespace dbaccess
