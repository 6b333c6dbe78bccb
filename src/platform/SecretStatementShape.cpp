// The shape of a text's statements as the secrets masker reads them: where each begins and ends, which word
// is a column, a type or a key's name, where a value ends.
#include "platform/SecretsInternal.h"
#include "platform/SqlKeywords.h"
#include "platform/SqlStatements.h"

#include <QRegularExpression>

#include <algorithm>

namespace platform::secrets {

using sql::Token;

namespace {

// Clause keys (and column names) whose value is a secret when an "=" follows them.
const QSet<QString> kSecretKeys = {QStringLiteral("PASSWORD"),      QStringLiteral("OLD_PASSWORD"),
                                   QStringLiteral("MEDIAPASSWORD"), QStringLiteral("SECRET"),
                                   QStringLiteral("PWD"),           QStringLiteral("KEY_SOURCE"),
                                   QStringLiteral("IDENTITY_VALUE")};

// Procedures whose arguments are names of objects and columns, never values.
const QSet<QString> kNamingProcedures = {QStringLiteral("SP_RENAME"),   QStringLiteral("SP_HELP"),
                                         QStringLiteral("SP_HELPTEXT"), QStringLiteral("SP_DEPENDS"),
                                         QStringLiteral("SP_COLUMNS"),  QStringLiteral("SP_REFRESHVIEW")};

} // namespace

bool isSecretKeyName(const QString& text)
{
    static const QRegularExpression oneWord(QStringLiteral("^\\s*[A-Za-z_][A-Za-z0-9_.]*\\s*$"));
    if (!text.contains(QLatin1Char('%')) && !text.contains(QLatin1Char('[')))
        return namesASecret(text) && oneWord.match(text).hasMatch();
    QString name = text;
    name.remove(QLatin1Char('%')).remove(QLatin1Char('[')).remove(QLatin1Char(']'));
    return !name.isEmpty() && namesASecret(name) && oneWord.match(name).hasMatch();
}

bool isSecretKey(const QString& upper)
{
    return kSecretKeys.contains(upper);
}

StatementShape::StatementShape(const QString& text)
    : text_(text), tokens_(sql::tokenize(text).tokens), n_(int(tokens_.size()))
{
    statements_ = sql::statementSpans(tokens_);
    joinMergeActions();
    joinCommonTableExpressions();
    statementEnd_.assign(tokens_.size(), 0);
    for (int i = 0; i < n_; ++i)
        statementEnd_[i] = i + 1;
    for (const auto& [from, to] : statements_)
        for (int i = from; i < to; ++i)
            statementEnd_[i] = to;
}

void StatementShape::joinMergeActions()
{
    std::vector<std::pair<int, int>> joined;
    for (const auto& span : statements_) {
        if (!joined.empty() && joined.back().second == span.first && wordAt(span.first - 1, "THEN"))
            joined.back().second = span.second;
        else
            joined.push_back(span);
    }
    statements_ = std::move(joined);
}

void StatementShape::joinCommonTableExpressions()
{
    std::vector<std::pair<int, int>> joined;
    bool open = false; // the last span ends with a common table expression
    for (const auto& span : statements_) {
        if (open && joined.back().second == span.first)
            joined.back().second = span.second;
        else
            joined.push_back(span);
        open = false;
        const auto& [from, to] = joined.back();
        if (!opAt(to - 1, ")"))
            continue;
        int depth = 0;
        for (int i = from; i < to && !open; ++i) {
            depth += tokens_[i].isOp("(") ? 1 : tokens_[i].isOp(")") ? -1 : 0;
            open = depth == 0 && startsCommonTableExpression(i);
        }
    }
    statements_ = std::move(joined);
}

bool StatementShape::startsCommonTableExpression(int i) const
{
    return wordAt(i, "WITH") && i + 2 < n_ && tokens_[i + 1].isName() &&
           (opAt(i + 2, "(") || wordAt(i + 2, "AS"));
}

bool StatementShape::isSecretProcedure(const Token& t)
{
    if (!t.isName())
        return false;
    return isSecretProcedureName(t.kind == Token::Word ? t.upper : t.text.toUpper());
}

bool StatementShape::isSecretAssignment(int i) const
{
    const Token& t = tokens_[i];
    return t.isName() && opAt(i + 1, "=") &&
           ((t.kind == Token::Word && kSecretKeys.contains(t.upper)) || namesASecret(t.text));
}

bool StatementShape::namesAColumn(int k) const
{
    static const QSet<QString> notColumns = {
        QStringLiteral("NULL"),    QStringLiteral("CASE"),    QStringLiteral("WHEN"),
        QStringLiteral("THEN"),    QStringLiteral("ELSE"),    QStringLiteral("END"),
        QStringLiteral("AND"),     QStringLiteral("OR"),      QStringLiteral("NOT"),
        QStringLiteral("IS"),      QStringLiteral("IN"),      QStringLiteral("LIKE"),
        QStringLiteral("AS"),      QStringLiteral("BETWEEN"), QStringLiteral("ESCAPE"),
        QStringLiteral("COLLATE"), QStringLiteral("MAX")};
    const Token& t = tokens_[k];
    if (!t.isName() || opAt(k + 1, "("))
        return false;
    if (t.kind == Token::Word && notColumns.contains(t.upper))
        return false;
    // A type (CAST(x AS varchar), CONVERT(int, x)) or a collation's name.
    return !wordAt(k - 1, "AS") && !wordAt(k - 1, "COLLATE") &&
           !(opAt(k - 1, "(") && (wordAt(k - 2, "CONVERT") || wordAt(k - 2, "TRY_CONVERT")));
}

int StatementShape::operandEnd(int from) const
{
    static const QSet<QString> clauses = {
        QStringLiteral("WHERE"), QStringLiteral("FROM"),   QStringLiteral("GROUP"),
        QStringLiteral("ORDER"), QStringLiteral("HAVING"), QStringLiteral("OPTION"),
        QStringLiteral("UNION"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT"),
        QStringLiteral("AND"),   QStringLiteral("OR"),     QStringLiteral("WHEN"),
        QStringLiteral("THEN"),  QStringLiteral("ELSE"),   QStringLiteral("END"),
        QStringLiteral("ON"),    QStringLiteral("OUTPUT"), QStringLiteral("JOIN"),
        QStringLiteral("INNER"), QStringLiteral("LEFT"),   QStringLiteral("RIGHT"),
        QStringLiteral("FULL"),  QStringLiteral("CROSS")};
    const int end = from < n_ ? statementEnd_[from] : n_;
    int depth = 0;
    int cases = 0;
    for (int j = from; j < end; ++j) {
        const Token& t = tokens_[j];
        if (t.isOp("(")) {
            ++depth;
        } else if (t.isOp(")")) {
            if (depth-- == 0)
                return j;
        } else if (depth > 0) {
            continue;
        } else if (t.isOp(",") || t.isOp(";")) {
            return j;
        } else if (t.is("CASE")) {
            ++cases;
        } else if (cases > 0) {
            cases -= t.is("END") ? 1 : 0;
        } else if (t.kind == Token::Word && clauses.contains(t.upper)) {
            return j;
        }
    }
    return end;
}

bool StatementShape::insertsRows(int from) const
{
    if (!wordAt(from, "INSERT"))
        return false;
    int j = wordAt(from + 1, "INTO") ? from + 2 : from + 1;
    const auto isTable = [&](int k) {
        return k < n_ && (tokens_[k].isName() || tokens_[k].kind == Token::Variable ||
                          tokens_[k].kind == Token::TempName);
    };
    if (!isTable(j))
        return j >= n_;
    for (++j; opAt(j, ".");) {
        ++j;
        if (isTable(j))
            ++j;
    }
    return j >= n_ || opAt(j, "(") || wordAt(j, "VALUES") || wordAt(j, "SELECT") || wordAt(j, "EXEC") ||
           wordAt(j, "EXECUTE") || wordAt(j, "DEFAULT") || wordAt(j, "OUTPUT") || wordAt(j, "WITH");
}

bool StatementShape::startsAStatement(int from) const
{
    const Token& t = tokens_[from];
    return isSecretProcedure(t) ||
           sql::isKeyword(t,
                          sql::Keyword(sql::StartsStatement | sql::BeginsStatement | sql::EndsCondition)) ||
           t.is("INSERT") || t.is("DELETE") || t.is("MERGE") || t.is("DECLARE") || t.is("WITH") ||
           t.is("IF") || t.is("EXEC") || t.is("EXECUTE");
}

bool StatementShape::callsANamingProcedure(int from) const
{
    int j = from;
    if (wordAt(j, "EXEC") || wordAt(j, "EXECUTE"))
        ++j;
    if (j < n_ && tokens_[j].kind == Token::Variable && opAt(j + 1, "="))
        j += 2;
    while (j + 1 < n_ && opAt(j + 1, "."))
        j += opAt(j + 2, ".") ? 3 : 2;
    if (j >= n_ || !tokens_[j].isName())
        return false;
    return kNamingProcedures.contains(tokens_[j].kind == Token::Word ? tokens_[j].upper
                                                                     : tokens_[j].text.toUpper());
}

bool StatementShape::writesAfterWith(int from, int to) const
{
    int depth = 0;
    bool with = false;
    for (int i = from; i < to; ++i) {
        if (tokens_[i].isOp("("))
            ++depth;
        else if (tokens_[i].isOp(")"))
            --depth;
        else if (depth == 0 && startsCommonTableExpression(i))
            with = true;
        else if (with && depth == 0 && (tokens_[i].is("INSERT") || tokens_[i].is("MERGE")))
            return true;
    }
    return false;
}

bool StatementShape::isCall(int from) const
{
    return wordAt(from, "EXEC") || wordAt(from, "EXECUTE") || isSecretProcedure(tokens_[from]);
}

bool StatementShape::isComparedKeyName(int i) const
{
    if (!isSecretKeyName(tokens_[i].text))
        return false;
    if (wordAt(i - 1, "LIKE"))
        return true;
    int k = i - 1;
    while (k >= 0 && (opAt(k, ",") || isLiteral(tokens_[k])))
        --k;
    if (opAt(k, "(") && wordAt(k - 1, "IN"))
        return true;
    if (!opAt(i - 1, "=") && !opAt(i - 1, "<>") && !opAt(i - 1, "!="))
        return false;
    int column = i - 2;
    if (column < 0 || !tokens_[column].isName() || namesASecret(tokens_[column].text))
        return false;
    while (column >= 2 && opAt(column - 1, ".") && tokens_[column - 2].isName())
        column -= 2;
    return wordAt(column - 1, "WHERE") || wordAt(column - 1, "AND") || wordAt(column - 1, "OR") ||
           wordAt(column - 1, "ON") || wordAt(column - 1, "WHEN") || wordAt(column - 1, "NOT") ||
           wordAt(column - 1, "HAVING") || opAt(column - 1, "(");
}

bool StatementShape::isCharacterCall(int i) const
{
    if (!wordAt(i, "CHAR") && !wordAt(i, "NCHAR"))
        return false;
    if (i == 0)
        return true;
    const Token& prev = tokens_[i - 1];
    if (prev.isName() || prev.kind == Token::Variable)
        return false;
    return !(prev.isOp("(") && (wordAt(i - 2, "CONVERT") || wordAt(i - 2, "TRY_CONVERT")));
}

int StatementShape::nameArgument(int from, int to) const
{
    int at = from;
    while (at < to && !isSecretProcedure(tokens_[at]))
        ++at;
    if (at == to)
        return -1;
    const Token& name = tokens_[at];
    const SecretProcedure* known =
        secretProceduresByName().value(name.kind == Token::Word ? name.upper : name.text.toUpper());
    if (!known || known->namePosition == 0)
        return -1;
    int position = 1;
    int depth = 0;
    bool named = false; // the argument is given by its parameter's name
    for (int i = at + 1; i < to; ++i) {
        if (tokens_[i].isOp("("))
            ++depth;
        else if (tokens_[i].isOp(")"))
            --depth;
        else if (depth == 0 && tokens_[i].isOp(","))
            ++position;
        else if (depth == 0 && tokens_[i].kind == Token::Variable && opAt(i + 1, "="))
            named = true;
        else if (depth == 0 && isLiteral(tokens_[i]) &&
                 (named ? isParameterNamed(i - 2, known->nameParameter) : position == known->namePosition))
            return i;
    }
    return -1;
}

bool StatementShape::isParameterNamed(int i, const char* name) const
{
    return name && i >= 0 && tokens_[i].kind == Token::Variable &&
           tokens_[i].text.compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

int StatementShape::assignmentAt(int i) const
{
    static constexpr OpText assign[] = {"=", "+=", "-=", "*=", "/="};
    for (const OpText op : assign)
        if (opAt(i + 1, op))
            return i + 1;
    if (!wordAt(i - 1, "DECLARE") && !opAt(i - 1, ",") && !opAt(i - 1, "(") && !isFirstParameter(i))
        return -1;
    int j = i + 1;
    if (wordAt(j, "AS"))
        ++j;
    if (j < n_ && tokens_[j].isName())
        ++j;
    // A type's length or precision: (30), (max), (18, 4).
    if (opAt(j, "(")) {
        const int last = std::min(n_, j + 6);
        while (j < last && !tokens_[j].isOp(")"))
            ++j;
        ++j;
    }
    return opAt(j, "=") ? j : -1;
}

bool StatementShape::isFirstParameter(int i) const
{
    int j = i - 1;
    while (j >= 1 && tokens_[j].isName() && opAt(j - 1, "."))
        j -= 2;
    return j >= 1 && tokens_[j].isName() &&
           (wordAt(j - 1, "PROCEDURE") || wordAt(j - 1, "PROC") || wordAt(j - 1, "FUNCTION"));
}

bool StatementShape::readElsewhere(int i) const
{
    const auto in = std::upper_bound(statements_.begin(), statements_.end(), i,
                                     [](int at, const auto& s) { return at < s.first; });
    const int first = in == statements_.begin() ? 0 : std::prev(in)->first;
    return wordAt(first, "FETCH") || (wordAt(first, "UPDATE") && opAt(i + 1, "=")) ||
           wordAt(first, "MERGE") || wordAt(i + 1, "OUTPUT") || wordAt(i + 1, "OUT");
}

} // namespace platform::secrets
