#include "dbaccess/RestrictedViews.h"

#include "platform/Text.h"

#include <QRegularExpression>

namespace dbaccess {

namespace {

QString removeMarker(QString text)
{
    if (!text.contains(QLatin1Char('@')))
        return text;
    text.replace(QStringLiteral("@Admin_"), QString(), Qt::CaseInsensitive);
    return text;
}

bool isBefore(QChar c, bool braces)
{
    return c.isSpace() || c == QLatin1Char('(') || c == QLatin1Char(',') || (braces && c == QLatin1Char('{'));
}

bool isAfter(QChar c)
{
    return c.isSpace() || c == QLatin1Char('.') || c == QLatin1Char(',') || c == QLatin1Char(')');
}

// Every delimited occurrence of name (any case) replaced by target, left to right.
QString replaceName(const QString& text, const QString& name, const QString& target, bool braces)
{
    QString out;
    out.reserve(text.size() + 16);
    int from = 0;
    for (;;) {
        const int at = text.indexOf(name, from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        const int end = at + int(name.size());
        const bool before = at == 0 || isBefore(text.at(at - 1), braces);
        const bool after = end == text.size() || isAfter(text.at(end));
        out += text.mid(from, at - from);
        out += before && after ? target : text.mid(at, name.size());
        from = end;
    }
    out += text.mid(from);
    return out;
}

// CREATE, ALTER or DROP as a word outside quoted literals.
bool isDefinition(const QString& sql)
{
    static const QRegularExpression ddl(QStringLiteral("\\b(CREATE|ALTER|DROP)\\b"),
                                        QRegularExpression::CaseInsensitiveOption);
    QString outside = sql;
    bool inLiteral = false;
    for (QChar& c : outside) {
        if (c == QLatin1Char('\'')) {
            inLiteral = !inLiteral;
            c = QLatin1Char(' ');
        } else if (inLiteral) {
            c = QLatin1Char(' ');
        }
    }
    return ddl.match(outside).hasMatch();
}

// The names the rewrite looks for (each of the seven objects holds one of them), with where their first
// "_" is.
struct RestrictedName {
    QLatin1StringView text;
    qsizetype underscore;
};
const RestrictedName kRestrictedNames[] = {
    {QLatin1StringView("MA_CUENTAS"), 2},  {QLatin1StringView("V_TA_DEPOSITO"), 1},
    {QLatin1StringView("MV_ASIENTOS"), 2}, {QLatin1StringView("V_TA_FAMILIAS"), 1},
    {QLatin1StringView("V_TA_CAJAS"), 1},  {QLatin1StringView("AC_CUENTASDIARIO"), 2},
};

// Whether the search of the rewrite would find one of the names. Nothing but "_" matches "_" without
// regard to case, so every place where it would is found from a "_" of the text.
bool namesARestrictedObject(QStringView sql)
{
    for (qsizetype at = sql.indexOf(u'_'); at >= 0; at = sql.indexOf(u'_', at + 1)) {
        for (const RestrictedName& name : kRestrictedNames) {
            const qsizetype from = at - name.underscore;
            if (from < 0 || from + name.text.size() > sql.size())
                continue;
            // A first letter that cannot be the name's turns the place down at once.
            const char16_t c = sql[from].unicode();
            if (c < 0x80 && char16_t(c | 0x20) != char16_t(name.text[0].unicode() | 0x20))
                continue;
            if (platform::text::containsCi(sql.mid(from, name.text.size()), name.text))
                return true;
        }
    }
    return false;
}

bool listed(const QStringList& list, const QString& exe)
{
    for (const QString& name : list)
        if (name.trimmed().compare(exe.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QStringList defaultDepositoExempt()
{
    return {QStringLiteral("BQFICHASTOCK"), QStringLiteral("BQINFSTOCK")};
}

QStringList defaultFamiliasExempt()
{
    return {QStringLiteral("BQTRANS"), QStringLiteral("BQLISTAPRECIOS")};
}

QString restrictedViews(const QString& sql, const RestrictedViewRules& rules)
{
    // A statement naming none of the objects (most of them) has nothing to rewrite.
    if (rules.esAdmin || !namesARestrictedObject(sql))
        return removeMarker(sql);
    if (sql.contains(QLatin1String("MV_ASIENTOS"), Qt::CaseInsensitive) && !rules.confidencialidad)
        return removeMarker(sql);
    if (isDefinition(sql))
        return removeMarker(sql);

    QString text = replaceName(sql, QStringLiteral("MA_CUENTAS"), QStringLiteral("SS_MA_CUENTAS"), true);
    if (text.contains(QLatin1String("@admin_"), Qt::CaseInsensitive)) {
        text.replace(QStringLiteral("@Admin_MA_CUENTAS"), QStringLiteral("MA_CUENTAS"), Qt::CaseInsensitive);
        text.replace(QStringLiteral("SS_MA_CUENTAS"), QStringLiteral("MA_CUENTAS"), Qt::CaseInsensitive);
    }
    if (!listed(rules.depositoExempt, rules.executable))
        text = replaceName(text, QStringLiteral("V_TA_DEPOSITO"), QStringLiteral("SS_V_TA_DEPOSITO"), false);
    text = replaceName(text, QStringLiteral("MV_ASIENTOS"), QStringLiteral("SS_MV_ASIENTOS"), false);
    if (!listed(rules.familiasExempt, rules.executable))
        text = replaceName(text, QStringLiteral("V_TA_FAMILIAS"), QStringLiteral("SS_V_TA_FAMILIAS"), false);
    text = replaceName(text, QStringLiteral("V_TA_CAJAS"), QStringLiteral("SS_V_TA_CAJAS"), false);
    text =
        replaceName(text, QStringLiteral("AC_CUENTASDIARIO"), QStringLiteral("SS_AC_CUENTASDIARIO"), false);
    text = replaceName(text, QStringLiteral("AC_CUENTASDIARIO_CCOSTO"),
                       QStringLiteral("SS_AC_CUENTAS_DIARIO_CCOSTO"), false);
    return removeMarker(text);
}

} // namespace dbaccess
