// MERGE. Its source is read once into a temporary table and paired with the target's rows by its ON
// condition, each pair marked with the clause that takes it; each clause is then one UPDATE, DELETE or INSERT
// of the statement's own forms, so that values, triggers and keys go as theirs do.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <sqlite3.h>

#include <algorithm>
#include <optional>

namespace dialect::detail {

namespace {

const char kSourceRows[] = "#tsql_merge_source";
const char kPairs[] = "#tsql_merge";

// The end of the part that begins at `from`: the first top-level word of `ends`, CASE ... END passed over.
size_t partEnd(const Toks& t, size_t from, size_t to, WordList ends)
{
    int depth = 0;
    int cases = 0;
    for (size_t k = from; k < to; ++k) {
        if (t[k].isOp("("))
            ++depth;
        else if (t[k].isOp(")"))
            --depth;
        else if (t[k].is("CASE"))
            ++cases;
        else if (t[k].is("END") && cases > 0)
            --cases;
        else if (depth == 0 && cases == 0)
            for (const ListedWord w : ends)
                if (t[k].is(w))
                    return k;
    }
    return to;
}

Toks nameToks(const QString& name)
{
    return {quotedToken(name, true)};
}

Toks tempToks(const char* name)
{
    return {tempNameToken(QLatin1String(name), true)};
}

// Tokens of a text the layer writes itself (names and words only, no literal).
Toks layerToks(const QString& text)
{
    return tokenize(text).tokens;
}

void appendToks(Toks& out, const Toks& more)
{
    out.insert(out.end(), more.begin(), more.end());
}

struct MergeClause {
    enum Kind { Matched, NotMatched, BySource } kind = Matched;
    Range condition{0, 0}; // AND ...
    Range action{0, 0};    // after THEN
};

// The statement's clause of its kind and number (1, 2 for MATCHED; 11, 12 for NOT MATCHED BY SOURCE).
int clauseMark(const std::vector<MergeClause>& clauses, size_t i)
{
    int n = 0;
    for (size_t j = 0; j <= i; ++j)
        if (clauses[j].kind == clauses[i].kind)
            ++n;
    return clauses[i].kind == MergeClause::BySource ? 10 + n : n;
}

// The column definitions of the source's rows: its columns' declared types, texts in the server's
// collation, as the rows compare where the source is a table.
bool makeSourceTable(Engine& e, const QString& select)
{
    const QByteArray utf8 = select.toUtf8();
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(e.handle(), utf8.constData(), int(utf8.size()), &raw, nullptr) != SQLITE_OK ||
        !raw) {
        sqlite3_finalize(raw);
        return e.fail(mapSqliteError(sqlite3_extended_errcode(e.handle()),
                                     QString::fromUtf8(sqlite3_errmsg(e.handle()))));
    }
    QStringList columns;
    for (int i = 0; i < sqlite3_column_count(raw); ++i) {
        const QString type = QString::fromUtf8(sqlite3_column_decltype(raw, i));
        const QString base = type.section(QLatin1Char('('), 0, 0).trimmed().toUpper();
        QString def = quoteIdent(QString::fromUtf8(sqlite3_column_name(raw, i))) + QLatin1Char(' ') + type;
        if (type.isEmpty() || isTextType(base))
            def += QLatin1String(" COLLATE ") + QLatin1String(kCollation);
        columns << def;
    }
    sqlite3_finalize(raw);
    const QString source = quoteIdent(QLatin1String(kSourceRows));
    const QString pairs = quoteIdent(QLatin1String(kPairs));
    return e.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(source)) &&
           e.exec(QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(pairs)) &&
           e.exec(
               QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(source, columns.join(QLatin1String(", ")))) &&
           e.exec(QStringLiteral("CREATE TEMP TABLE %1 (tsql_t INTEGER, tsql_s INTEGER, tsql_c INTEGER)")
                      .arg(pairs));
}

// What the statement's text says, read before any statement is written.
struct MergeReading {
    Range top{0, 0}; // TOP (n) [PERCENT]
    Toks target;     // the target as written, hints left out
    QString targetRef;
    size_t using_ = 0;
    size_t on = 0;
    size_t firstWhen = 0;
    size_t sourceEnd = 0;
    QString sourceRef;
    Toks head; // a WITH before the MERGE, or the one a derived table's column list makes
    std::vector<MergeClause> clauses;
};

// TOP, the target with its hints and alias, up to USING.
std::optional<SqlError> readMergeTarget(const Toks& t, size_t& k, MergeReading& r, MergeParts* out)
{
    // TOP (n) [PERCENT]: how many of the rows a clause takes are changed
    if (k < t.size() && t[k].is("TOP")) {
        if (k + 1 >= t.size() || !t[k + 1].isOp("("))
            return errors::syntaxNear(t[k].text);
        r.top = {k + 1, matchParen(t, k + 1) + 1};
        k = r.top.second;
        if (k < t.size() && t[k].is("PERCENT"))
            r.top.second = ++k;
    }
    if (k < t.size() && t[k].is("INTO"))
        ++k;
    const size_t targetAt = k;
    QString targetSql;
    out->table = readObject(t, k, &targetSql);
    r.target = Toks(t.begin() + qsizetype(targetAt), t.begin() + qsizetype(k));
    if (k < t.size() && t[k].is("WITH") && k + 1 < t.size() && t[k + 1].isOp("("))
        k = matchParen(t, k + 1) + 1;
    if (k < t.size() && t[k].is("AS"))
        ++k;
    r.targetRef = out->table;
    if (k < t.size() && t[k].isName() && !t[k].is("USING"))
        r.targetRef = t[k++].text;
    if (k >= t.size() || !t[k].is("USING"))
        return errors::syntaxNear(k < t.size() ? t[k].text : QStringLiteral("MERGE"));
    return std::nullopt;
}

// The source and the name its rows go by, from USING to ON; a derived table's column list makes it a common
// table expression of that name.
std::optional<SqlError> readMergeSource(const Toks& t, size_t body, MergeReading& r)
{
    const size_t using_ = r.using_;
    const size_t on = partEnd(t, using_ + 1, t.size(), {"ON"});
    if (on >= t.size() || on == using_ + 1)
        return errors::syntaxNear(QStringLiteral("USING"));
    r.on = on;
    r.sourceEnd = on;
    r.head = Toks(t.begin(), t.begin() + qsizetype(body));
    const size_t listOpen = t[on - 1].isOp(")") ? matchParenBack(t, on - 1) : npos;
    if (listOpen != npos && listOpen > using_ + 2 && t[listOpen - 1].isName() && t[using_ + 1].isOp("(") &&
        matchParen(t, using_ + 1) < listOpen - 1) {
        if (body > 0)
            return errors::notOnEmbeddedEngine(
                QStringLiteral("MERGE after WITH from a derived table with a column list"));
        r.sourceRef = t[listOpen - 1].text;
        const size_t close = matchParen(t, using_ + 1);
        r.head = {word("WITH", false), quotedToken(r.sourceRef, true)};
        appendRange(r.head, t, listOpen, on);
        r.head.push_back(word("AS"));
        appendRange(r.head, t, using_ + 1, close + 1);
    } else if (on - using_ > 2 && t[on - 1].isName() &&
               (t[on - 2].is("AS") || t[on - 2].isOp(")") || t[on - 2].isName())) {
        r.sourceRef = t[on - 1].text;
        r.sourceEnd = t[on - 2].is("AS") ? on - 2 : on - 1;
    } else {
        size_t n = using_ + 1;
        r.sourceRef = readObject(t, n, nullptr);
        if (n != on)
            return errors::syntaxNear(t[on - 1].text);
    }
    return std::nullopt;
}

// The WHEN clauses, each with its kind, condition and action; nothing but OUTPUT or OPTION may follow them.
std::optional<SqlError> readMergeClauses(const Toks& t, MergeReading& r)
{
    r.firstWhen = partEnd(t, r.on + 1, t.size(), {"WHEN"});
    if (r.firstWhen >= t.size())
        return errors::syntaxNear(t.back().text);
    size_t end = t.size();
    for (size_t w = r.firstWhen; w < end;) {
        MergeClause c;
        size_t j = w + 1;
        if (j < t.size() && t[j].is("MATCHED")) {
            ++j;
        } else if (j + 1 < t.size() && t[j].is("NOT") && t[j + 1].is("MATCHED")) {
            j += 2;
            c.kind = MergeClause::NotMatched;
            if (j + 1 < t.size() && t[j].is("BY") && t[j + 1].is("SOURCE"))
                c.kind = MergeClause::BySource;
            if (j + 1 < t.size() && t[j].is("BY") && (t[j + 1].is("SOURCE") || t[j + 1].is("TARGET")))
                j += 2;
        } else {
            return errors::syntaxNear(j < t.size() ? t[j].text : QStringLiteral("WHEN"));
        }
        const size_t then = partEnd(t, j, t.size(), {"THEN"});
        if (then >= t.size())
            return errors::syntaxNear(t.back().text);
        if (t[j].is("AND"))
            c.condition = {j + 1, then};
        else if (then != j)
            return errors::syntaxNear(t[j].text);
        const size_t next = partEnd(t, then + 1, t.size(), {"WHEN", "OUTPUT", "OPTION"});
        c.action = {then + 1, next};
        const Token& verb = t[then + 1];
        const bool fits =
            c.kind == MergeClause::NotMatched ? verb.is("INSERT") : (verb.is("UPDATE") || verb.is("DELETE"));
        if (!fits)
            return errors::mergeActionNotAllowed(
                verb.upper, QLatin1String(c.kind == MergeClause::Matched    ? "WHEN MATCHED"
                                          : c.kind == MergeClause::BySource ? "WHEN NOT MATCHED BY SOURCE"
                                                                            : "WHEN NOT MATCHED BY TARGET"));
        r.clauses.push_back(c);
        if (next < t.size() && !t[next].is("WHEN"))
            end = next;
        w = next;
    }
    if (end < t.size())
        return errors::syntaxNear(t[end].text);
    return std::nullopt;
}

// The name the source's rows read their row numbers by: one its columns leave free, whose columns they copy.
QString sourceRowNumber(const Toks& t, const MergeReading& r)
{
    return rowNumberOfSource(t, r.using_ + 1);
}

// Writes the statements a read MERGE runs as: its work tables filled, then one statement per clause.
class MergeWriter {
public:
    MergeWriter(const Toks& t, size_t body, const MergeReading& r, MergeParts* out)
        : t_(t), body_(body), r_(r), out_(out), sourceRef_(nameToks(r.sourceRef)),
          targetRef_(nameToks(r.targetRef)), aliased_(!sameName(r.targetRef, out->table)),
          targetRow_(rowNumberOf(out->table)), sourceRow_(sourceRowNumber(t, r))
    {
    }

    // The source's rows, read once (a WITH before the MERGE serves its source).
    void sourceRows()
    {
        const Toks& head = r_.head;
        Toks select = head;
        appendToks(select, {word("SELECT", !head.empty()), op("*", true), word("FROM")});
        if (head.size() > size_t(body_))
            appendToks(select, sourceRef_);
        else
            appendRange(select, t_, r_.using_ + 1, r_.sourceEnd);
        select.push_back(word("AS"));
        appendToks(select, sourceRef_);
        const QString selectSql = sqlText(select);
        out_->prepare = [selectSql](Engine& e) { return makeSourceTable(e, selectSql); };
        Toks fill = head;
        appendToks(fill, {word("INSERT", !head.empty()), word("INTO")});
        appendToks(fill, tempToks(kSourceRows));
        appendRange(fill, select, head.size(), select.size());
        add(std::move(fill), false);
    }

    // Each matched pair with the clause that takes it.
    void matchedPairs()
    {
        Toks pairs{word("INSERT", false), word("INTO")};
        appendToks(pairs, tempToks(kPairs));
        pairs.push_back(word("SELECT"));
        appendToks(pairs, rowidOf(targetRef_, targetRow_));
        pairs.push_back(op(","));
        appendToks(pairs, rowidOf(sourceRef_, sourceRow_));
        pairs.push_back(op(","));
        appendToks(pairs, marks(MergeClause::Matched));
        pairs.push_back(word("FROM"));
        appendToks(pairs, sourceFrom());
        pairs.push_back(word("JOIN"));
        appendToks(pairs, targetFrom());
        pairs.push_back(word("ON"));
        appendRange(pairs, t_, r_.on + 1, r_.firstWhen);
        add(std::move(pairs), false);
    }

    // The target's rows no source row matches, when a clause takes them.
    void unmatchedTargetRows()
    {
        if (!hasClause(MergeClause::BySource))
            return;
        Toks unmatched{word("INSERT", false), word("INTO")};
        appendToks(unmatched, tempToks(kPairs));
        unmatched.push_back(word("SELECT"));
        appendToks(unmatched, rowidOf(targetRef_, targetRow_));
        appendToks(unmatched, layerToks(QStringLiteral(", NULL,")));
        appendToks(unmatched, marks(MergeClause::BySource));
        unmatched.push_back(word("FROM"));
        appendToks(unmatched, targetFrom());
        unmatched.push_back(word("WHERE"));
        appendToks(unmatched, rowidOf(targetRef_, targetRow_));
        appendToks(unmatched, layerToks(QStringLiteral("NOT IN (SELECT tsql_t FROM")));
        appendToks(unmatched, tempToks(kPairs));
        appendToks(unmatched, layerToks(QStringLiteral(")")));
        add(std::move(unmatched), false);
    }

    // The source's rows no target row matches, with the clause that takes them.
    void unmatchedSourceRows()
    {
        const auto inserting = std::find_if(r_.clauses.begin(), r_.clauses.end(), [](const MergeClause& c) {
            return c.kind == MergeClause::NotMatched;
        });
        if (inserting == r_.clauses.end())
            return;
        Toks unmatched{word("INSERT", false), word("INTO")};
        appendToks(unmatched, tempToks(kPairs));
        appendToks(unmatched, layerToks(QStringLiteral("SELECT NULL,")));
        appendToks(unmatched, rowidOf(sourceRef_, sourceRow_));
        appendToks(unmatched, layerToks(QStringLiteral(", CASE WHEN")));
        appendCondition(unmatched, *inserting);
        appendToks(unmatched, layerToks(QStringLiteral("THEN 21 ELSE 0 END FROM")));
        appendToks(unmatched, sourceFrom());
        unmatched.push_back(word("WHERE"));
        appendToks(unmatched, rowidOf(sourceRef_, sourceRow_));
        appendToks(unmatched, layerToks(QStringLiteral("NOT IN (SELECT tsql_s FROM")));
        appendToks(unmatched, tempToks(kPairs));
        appendToks(unmatched, layerToks(QStringLiteral("WHERE tsql_s IS NOT NULL)")));
        add(std::move(unmatched), false);
    }

    // TOP: the pairs past its count are left as no clause's.
    void topTrim()
    {
        const Range top = r_.top;
        if (top.first >= top.second)
            return;
        const bool percent = t_[top.second - 1].is("PERCENT");
        Toks trim{word("UPDATE", false)};
        appendToks(trim, tempToks(kPairs));
        appendToks(trim,
                   layerToks(QStringLiteral(
                       "SET tsql_c = 0 WHERE rowid IN (SELECT tsql_r FROM (SELECT tsql_p.rowid AS tsql_r, "
                       "ROW_NUMBER() OVER (ORDER BY tsql_p.rowid) AS tsql_n, COUNT(*) OVER () AS tsql_a "
                       "FROM")));
        appendToks(trim, tempToks(kPairs));
        appendToks(trim,
                   layerToks(QStringLiteral("AS tsql_p WHERE tsql_p.tsql_c <> 0) AS tsql_x WHERE tsql_n >")));
        if (percent)
            appendToks(trim, layerToks(QStringLiteral("CEILING(")));
        appendRange(trim, t_, top.first, top.second - (percent ? 1 : 0));
        if (percent)
            appendToks(trim, layerToks(QStringLiteral("* tsql_a / 100.0)")));
        trim.push_back(op(")"));
        add(std::move(trim), false);
    }

    // The clauses: the target's changes first, then the rows the source adds.
    std::optional<SqlError> clauses()
    {
        for (const MergeClause::Kind kind :
             {MergeClause::Matched, MergeClause::BySource, MergeClause::NotMatched})
            for (size_t i = 0; i < r_.clauses.size(); ++i) {
                if (r_.clauses[i].kind != kind)
                    continue;
                if (kind != MergeClause::NotMatched)
                    changeClause(i);
                else if (std::optional<SqlError> e = insertClause(r_.clauses[i]))
                    return e;
            }
        return std::nullopt;
    }

private:
    void add(Toks tokens, bool counted, bool eachInsertedRow = false)
    {
        out_->statements.push_back({std::move(tokens), counted, eachInsertedRow});
    }

    bool hasClause(MergeClause::Kind kind) const
    {
        return std::any_of(r_.clauses.begin(), r_.clauses.end(),
                           [kind](const MergeClause& c) { return c.kind == kind; });
    }

    Toks targetFrom() const
    {
        Toks x = r_.target;
        if (aliased_) {
            x.push_back(word("AS"));
            appendToks(x, targetRef_);
        }
        return x;
    }

    Toks sourceFrom() const
    {
        Toks x = tempToks(kSourceRows);
        x.push_back(word("AS"));
        appendToks(x, sourceRef_);
        return x;
    }

    static Toks rowidOf(const Toks& ref, const QString& row)
    {
        Toks x = ref;
        x.push_back(op("."));
        x.push_back(madeToken(Token::Word, row, false));
        return x;
    }

    // A clause's AND condition in brackets, or a condition always true.
    void appendCondition(Toks& x, const MergeClause& c) const
    {
        if (c.condition.first < c.condition.second) {
            x.push_back(op("(", true));
            appendRange(x, t_, c.condition.first, c.condition.second);
            x.push_back(op(")"));
        } else {
            appendToks(x, layerToks(QStringLiteral("1 = 1")));
        }
    }

    // The mark of the first clause of `kind` whose condition a pair meets, 0 for none.
    Toks marks(MergeClause::Kind kind) const
    {
        Toks x{word("CASE")};
        bool any = false;
        for (size_t i = 0; i < r_.clauses.size(); ++i) {
            if (r_.clauses[i].kind != kind)
                continue;
            any = true;
            x.push_back(word("WHEN"));
            appendCondition(x, r_.clauses[i]);
            x.push_back(word("THEN"));
            x.push_back(numberToken(QString::number(clauseMark(r_.clauses, i))));
        }
        appendToks(x, layerToks(QStringLiteral("ELSE 0 END")));
        return any ? x : layerToks(QStringLiteral("0"));
    }

    // INSERT [(columns)] VALUES (values) | DEFAULT VALUES, for the source rows the clause takes.
    std::optional<SqlError> insertClause(const MergeClause& c)
    {
        size_t v = c.action.first + 1;
        Toks columns;
        if (v < c.action.second && t_[v].isOp("(")) {
            const size_t close = matchParen(t_, v);
            appendRange(columns, t_, v, close + 1);
            v = close + 1;
        }
        Toks s{word("INSERT", false), word("INTO")};
        appendToks(s, r_.target);
        if (columns.empty() && v + 2 == c.action.second && t_[v].is("DEFAULT") && t_[v + 1].is("VALUES")) {
            // a row of the table's defaults for each source row the clause takes
            appendToks(s, layerToks(QStringLiteral("DEFAULT VALUES")));
            add(std::move(s), true, true);
            return std::nullopt;
        }
        if (v + 1 >= c.action.second || !t_[v].is("VALUES") || !t_[v + 1].isOp("("))
            return errors::syntaxNear(t_[std::min(v, c.action.second - 1)].text);
        appendToks(s, columns);
        s.push_back(word("SELECT"));
        appendRange(s, t_, v + 2, matchParen(t_, v + 1));
        s.push_back(word("FROM"));
        appendToks(s, sourceFrom());
        s.push_back(word("WHERE"));
        appendToks(s, rowidOf(sourceRef_, sourceRow_));
        appendToks(s, layerToks(QStringLiteral("IN (SELECT tsql_s FROM")));
        appendToks(s, tempToks(kPairs));
        appendToks(s, layerToks(QStringLiteral("WHERE tsql_c = 21)")));
        add(std::move(s), true);
        return std::nullopt;
    }

    // UPDATE target SET ... | DELETE target, from the pairs clause `i` takes.
    void changeClause(size_t i)
    {
        const MergeClause& c = r_.clauses[i];
        Toks s;
        if (t_[c.action.first].is("UPDATE")) {
            s = {word("UPDATE", false)};
            appendToks(s, targetRef_);
            appendRange(s, t_, c.action.first + 1, c.action.second);
        } else {
            s = {word("DELETE", false)};
            appendToks(s, targetRef_);
        }
        s.push_back(word("FROM"));
        appendToks(s, tempToks(kPairs));
        appendToks(s, layerToks(QStringLiteral("AS tsql_m JOIN")));
        appendToks(s, targetFrom());
        s.push_back(word("ON"));
        appendToks(s, rowidOf(targetRef_, targetRow_));
        appendToks(s, layerToks(QStringLiteral("= tsql_m.tsql_t")));
        if (c.kind == MergeClause::Matched) {
            s.push_back(word("JOIN"));
            appendToks(s, sourceFrom());
            s.push_back(word("ON"));
            appendToks(s, rowidOf(sourceRef_, sourceRow_));
            appendToks(s, layerToks(QStringLiteral("= tsql_m.tsql_s")));
        }
        s.push_back(word("WHERE"));
        appendToks(s, layerToks(QStringLiteral("tsql_m.tsql_c =")));
        s.push_back(numberToken(QString::number(clauseMark(r_.clauses, i))));
        add(std::move(s), true);
    }

    const Toks& t_;
    const size_t body_;
    const MergeReading& r_;
    MergeParts* out_;
    const Toks sourceRef_;
    const Toks targetRef_;
    const bool aliased_;
    const QString targetRow_; // the names the target's and the source's row numbers are read by
    const QString sourceRow_;
};

} // namespace

bool readMerge(const Toks& t, size_t body, Ctx& ctx, MergeParts* out)
{
    MergeReading r;
    size_t k = body + 1;
    std::optional<SqlError> error = readMergeTarget(t, k, r, out);
    if (!error) {
        r.using_ = k;
        error = readMergeSource(t, body, r);
    }
    if (!error)
        error = readMergeClauses(t, r);
    if (!error) {
        MergeWriter w(t, body, r, out);
        w.sourceRows();
        w.matchedPairs();
        w.unmatchedTargetRows();
        w.unmatchedSourceRows();
        w.topTrim();
        out->checkMatches = std::any_of(r.clauses.begin(), r.clauses.end(),
                                        [](const MergeClause& c) { return c.kind == MergeClause::Matched; });
        error = w.clauses();
    }
    return !error || ctx.fail(*error);
}

bool mergeMatchesOnce(Engine& e)
{
    QVariant twice;
    return e.value(QStringLiteral("SELECT 1 FROM temp.%1 WHERE tsql_c BETWEEN 1 AND 2 GROUP BY tsql_t HAVING "
                                  "COUNT(*) > 1 LIMIT 1")
                       .arg(quoteIdent(QLatin1String(kPairs))),
                   {}, &twice) &&
           (!twice.isValid() || e.fail(errors::mergeChangesRowTwice()));
}

bool mergeInsertedRows(Engine& e, qint64* count)
{
    QVariant n;
    if (!e.value(QStringLiteral("SELECT COUNT(*) FROM temp.%1 WHERE tsql_c = 21")
                     .arg(quoteIdent(QLatin1String(kPairs))),
                 {}, &n))
        return false;
    *count = n.toLongLong();
    return true;
}

QStringList mergeTables()
{
    return {QLatin1String(kSourceRows), QLatin1String(kPairs)};
}

} // namespace dialect::detail
