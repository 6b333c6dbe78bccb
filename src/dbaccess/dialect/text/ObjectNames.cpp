// Stored names of the objects of schemas other than dbo.

#include "dbaccess/dialect/text/ObjectNames.h"

namespace dialect::detail {

namespace {

bool isDefaultSchema(const QString& schema)
{
    return schema.isEmpty() || sameName(schema, QStringLiteral("dbo"));
}

// The stored name of written parts, the last the object's; the database part, if any, into `database`.
QString storedOfParts(QStringList parts, QString* database)
{
    while (parts.size() > 3)
        parts.removeFirst(); // the server's
    if (database)
        *database = parts.size() == 3 ? parts[0] : QString();
    return storedName(parts.size() >= 2 ? parts[parts.size() - 2] : QString(), parts.last());
}

} // namespace

QString storedName(const QString& schema, const QString& name)
{
    return isDefaultSchema(schema) ? name : schema + QLatin1Char('.') + name;
}

QString functionSqlName(const QString& stored)
{
    return stored.contains(QLatin1Char('.')) ? stored : QLatin1String("dbo.") + stored;
}

QString schemaOfStored(const QString& stored)
{
    const qsizetype dot = stored.indexOf(QLatin1Char('.'));
    return dot > 0 ? stored.left(dot) : QStringLiteral("dbo");
}

QString nameOfStored(const QString& stored)
{
    const qsizetype dot = stored.indexOf(QLatin1Char('.'));
    return dot > 0 ? stored.mid(dot + 1) : stored;
}

QString readStoredName(const Toks& t, size_t& k, QString* database)
{
    QStringList parts;
    bool expectName = true;
    while (k < t.size()) {
        if (expectName && (t[k].isName() || t[k].kind == Token::TempName)) {
            parts << t[k].text;
            expectName = false;
        } else if (t[k].isOp(".") && parts.size() < 4) {
            if (expectName)
                parts << QString(); // db..name
            expectName = true;
        } else {
            break;
        }
        ++k;
    }
    if (parts.isEmpty())
        return QString();
    return storedOfParts(parts, database);
}

QString storedNameOfText(const QString& written, QString* database)
{
    QStringList parts;
    QString part;
    bool bracket = false;
    for (QChar c : written.trimmed()) {
        if (c == QLatin1Char('[') && !bracket) {
            bracket = true;
        } else if (c == QLatin1Char(']') && bracket) {
            bracket = false;
        } else if (c == QLatin1Char('.') && !bracket) {
            parts << part.trimmed();
            part.clear();
        } else if (c != QLatin1Char('"')) {
            part += c;
        }
    }
    parts << part.trimmed();
    return storedOfParts(parts, database);
}

QStringList namePartsOfText(const QString& written)
{
    QStringList parts;
    bool dot = true;
    for (const Token& x : tokenize(written).tokens) {
        if (x.isOp(".")) {
            if (dot)
                parts << QString();
            dot = true;
        } else if (dot) {
            parts << x.text;
            dot = false;
        } else {
            return {};
        }
    }
    return parts;
}

} // namespace dialect::detail
