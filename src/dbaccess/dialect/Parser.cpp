#include "dbaccess/dialect/Translation.h"

namespace dialect::detail {

class Parser {
public:
    Parser(const Toks& t, const QString& src) : t_(t), src_(src) {}

    // One statement at i: a module definition (to the batch's end) or a simple statement; i moves past it.
    Node next(size_t& i)
    {
        i_ = i;
        Node n;
        if (!skipSeparators()) {
            i = i_;
            return n;
        }
        const size_t start = i_;
        if (moduleStart(i_)) {
            n.kind = Node::Module;
            while (i_ < t_.size() && !isGo(i_))
                n.toks.push_back(t_[i_++]);
        } else {
            simple(n);
        }
        n.source = sourceOf(start, i_);
        i = i_;
        return n;
    }

    bool goAt(size_t k) const { return isGo(k); }

    std::vector<Node> batch()
    {
        std::vector<Node> nodes;
        while (skipSeparators())
            nodes.push_back(statement());
        return nodes;
    }

private:
    bool isGo(size_t k) const
    {
        if (k >= t_.size() || !t_[k].is("GO") || !t_[k].lineStart)
            return false;
        if (k + 1 >= t_.size() || t_[k + 1].line != t_[k].line)
            return true;
        return t_[k + 1].kind == Token::Number && (k + 2 >= t_.size() || t_[k + 2].line != t_[k].line);
    }

    bool skipSeparators()
    {
        while (i_ < t_.size()) {
            if (t_[i_].isOp(";")) {
                ++i_;
            } else if (isGo(i_)) {
                ++i_;
                if (i_ < t_.size() && t_[i_].kind == Token::Number && t_[i_].line == t_[i_ - 1].line)
                    ++i_;
            } else {
                return true;
            }
        }
        return false;
    }

    QString sourceOf(size_t from, size_t to) const
    {
        if (from >= to || from >= t_.size())
            return QString();
        return src_.mid(t_[from].pos, t_[to - 1].end - t_[from].pos);
    }

    bool moduleStart(size_t k) const
    {
        if (k >= t_.size())
            return false;
        size_t j = k + 1;
        if (t_[k].is("CREATE")) {
            if (j + 1 < t_.size() && t_[j].is("OR") && t_[j + 1].is("ALTER"))
                j += 2;
        } else if (!t_[k].is("ALTER")) {
            return false;
        }
        return j < t_.size() && (t_[j].is("PROCEDURE") || t_[j].is("PROC") || t_[j].is("FUNCTION") ||
                                 t_[j].is("TRIGGER") || t_[j].is("VIEW"));
    }

    Node statement()
    {
        skipSeparators();
        Node n;
        if (i_ >= t_.size())
            return n;
        const size_t start = i_;
        if (t_[i_].is("IF")) {
            n.kind = Node::If;
            ++i_;
            int depth = 0;
            while (i_ < t_.size()) {
                const Token& t = t_[i_];
                if (depth == 0 && !n.toks.empty() && isKeyword(t, EndsCondition))
                    break;
                if (depth == 0 && (t.isOp(";") || isGo(i_)))
                    break;
                if (t.isOp("("))
                    ++depth;
                else if (t.isOp(")"))
                    --depth;
                n.toks.push_back(t);
                ++i_;
            }
            while (i_ < t_.size() && t_[i_].isOp(";"))
                ++i_;
            if (i_ < t_.size() && !isGo(i_) && !t_[i_].is("ELSE") && !t_[i_].is("END"))
                n.kids.push_back(statement());
            size_t save = i_;
            while (save < t_.size() && t_[save].isOp(";"))
                ++save;
            if (save < t_.size() && t_[save].is("ELSE")) {
                i_ = save + 1;
                n.kids.push_back(statement());
            }
            n.source = sourceOf(start, i_);
            return n;
        }
        // BEGIN DEFERRED/IMMEDIATE/EXCLUSIVE are SQLite's, and a BEGIN with nothing after it no block: both go
        // to the transaction statement, which refuses them.
        if (t_[i_].is("BEGIN") && i_ + 1 < t_.size() && !isGo(i_ + 1) && !t_[i_ + 1].isOp(";") &&
            !(t_[i_ + 1].is("TRAN") || t_[i_ + 1].is("TRANSACTION") || t_[i_ + 1].is("DISTRIBUTED") ||
              t_[i_ + 1].is("TRY") || t_[i_ + 1].is("CATCH") || t_[i_ + 1].is("DEFERRED") ||
              t_[i_ + 1].is("IMMEDIATE") || t_[i_ + 1].is("EXCLUSIVE"))) {
            n.kind = Node::Block;
            ++i_;
            while (skipSeparators() && !t_[i_].is("END"))
                n.kids.push_back(statement());
            if (i_ < t_.size() && t_[i_].is("END"))
                ++i_;
            n.source = sourceOf(start, i_);
            return n;
        }
        if (moduleStart(i_)) {
            n.kind = Node::Module;
            while (i_ < t_.size() && !isGo(i_))
                n.toks.push_back(t_[i_++]);
            n.source = sourceOf(start, i_);
            return n;
        }
        simple(n);
        n.source = sourceOf(start, i_);
        return n;
    }

    void simple(Node& n)
    {
        int depth = 0;
        int caseDepth = 0;
        bool seenSet = false;
        bool seenSelect = false;
        n.toks.push_back(t_[i_++]);
        while (i_ < t_.size()) {
            const Token& t = t_[i_];
            if (depth == 0 && caseDepth == 0) {
                if (t.isOp(";")) {
                    ++i_;
                    break;
                }
                if (isGo(i_) || t.is("END") || t.is("ELSE"))
                    break;
                const Token* next = i_ + 1 < t_.size() ? &t_[i_ + 1] : nullptr;
                if (t.kind == Token::Word && startsStatement(n.toks, t, next, seenSet, seenSelect))
                    break;
                if (t.is("SET"))
                    seenSet = true;
                if (t.is("SELECT") || t.is("VALUES") ||
                    (n.toks.front().is("WITH") && (t.is("UPDATE") || t.is("DELETE"))))
                    seenSelect = true;
            }
            if (t.isOp("("))
                ++depth;
            else if (t.isOp(")"))
                --depth;
            else if (t.is("CASE"))
                ++caseDepth;
            else if (t.is("END") && caseDepth > 0)
                --caseDepth;
            n.toks.push_back(t);
            ++i_;
        }
    }

    // Whether the statement so far is ALTER TABLE and its table's name: the one place where ALTER, DROP, SET,
    // DISABLE and ENABLE belong to it.
    static bool rightAfterAlteredTable(const Toks& stmt)
    {
        if (stmt.size() < 3 || !stmt[0].is("ALTER") || !stmt[1].is("TABLE"))
            return false;
        for (size_t k = 2; k < stmt.size(); ++k)
            if ((k - 2) % 2 == 0 ? !(stmt[k].isName() || stmt[k].kind == Token::TempName)
                                 : !stmt[k].isOp("."))
                return false;
        return (stmt.size() - 2) % 2 == 1;
    }

    // The words after DROP that make it a statement of its own rather than a part of ALTER TABLE.
    static bool dropsAnObject(const Token* next)
    {
        static const QSet<QString> kObjects = {
            QStringLiteral("TABLE"),    QStringLiteral("VIEW"),       QStringLiteral("PROCEDURE"),
            QStringLiteral("PROC"),     QStringLiteral("FUNCTION"),   QStringLiteral("TRIGGER"),
            QStringLiteral("INDEX"),    QStringLiteral("STATISTICS"), QStringLiteral("DATABASE"),
            QStringLiteral("TYPE"),     QStringLiteral("SYNONYM"),    QStringLiteral("SCHEMA"),
            QStringLiteral("DEFAULT"),  QStringLiteral("RULE"),       QStringLiteral("USER"),
            QStringLiteral("LOGIN"),    QStringLiteral("ROLE"),       QStringLiteral("SEQUENCE"),
            QStringLiteral("ASSEMBLY"), QStringLiteral("FULLTEXT"),   QStringLiteral("XML")};
        return next && next->kind == Token::Word && kObjects.contains(next->upper);
    }

    static bool startsStatement(const Toks& stmt, const Token& t, const Token* next, bool seenSet,
                                bool seenSelect)
    {
        const Token& prev = stmt.back();
        if (prev.isOp("."))
            return false;
        auto prevIs = [&](std::initializer_list<const char*> words) {
            for (const char* w : words)
                if (prev.is(w))
                    return true;
            return false;
        };
        const bool grantLike =
            stmt.front().is("GRANT") || stmt.front().is("REVOKE") || stmt.front().is("DENY");
        // WITH name AS (...) [, ...] and the statement the expressions are for
        if ((t.is("SELECT") || t.is("INSERT") || t.is("UPDATE") || t.is("DELETE")) &&
            stmt.front().is("WITH") && prev.isOp(")") && !seenSelect)
            return false;
        if (t.is("SELECT")) {
            if (prevIs({"UNION", "ALL", "EXCEPT", "INTERSECT", "FOR", "AS"}) || grantLike)
                return false;
            if ((stmt.front().is("INSERT") ||
                 (stmt.front().is("WITH") &&
                  std::any_of(stmt.begin(), stmt.end(), [](const Token& w) { return w.is("INSERT"); }))) &&
                !seenSelect)
                return false;
            return true;
        }
        if (t.is("INSERT") || t.is("UPDATE") || t.is("DELETE")) {
            const bool ddl = stmt.front().is("CREATE") || stmt.front().is("ALTER");
            if ((ddl && (prevIs({"ON", "FOR", "AFTER", "OF", "INSTEAD"}) || prev.isOp(","))) || grantLike)
                return false;
            return true;
        }
        const bool alterTable = stmt.front().is("ALTER") && stmt.size() > 1 && stmt[1].is("TABLE");
        if (t.is("SET")) {
            if (alterTable && (rightAfterAlteredTable(stmt) || (next && next->isOp("("))))
                return false;
            if ((stmt.front().is("UPDATE") ||
                 (stmt.front().is("WITH") &&
                  std::any_of(stmt.begin(), stmt.end(), [](const Token& w) { return w.is("UPDATE"); }))) &&
                !seenSet)
                return false;
            if (prevIs({"DELETE", "UPDATE"}))
                return false;
            if (stmt.front().is("ALTER") && stmt.size() > 1 && stmt[1].is("DATABASE"))
                return false;
            return true;
        }
        if (t.is("CREATE") || !stmt.front().is("ALTER"))
            if (t.is("CREATE") || t.is("DROP") || t.is("ALTER"))
                return true;
        // Inside ALTER TABLE: its ALTER COLUMN and DROP come right after the table's name, and a DROP of a
        // column's property (ROWGUIDCOL, PERSISTED) after ALTER COLUMN; any other ALTER or DROP begins the
        // next statement, as SQL Server reads a batch without semicolons.
        if (t.is("ALTER")) {
            if (alterTable)
                return !rightAfterAlteredTable(stmt);
            return next && next->kind == Token::Word && !next->is("COLUMN");
        }
        if (t.is("DROP")) {
            if (alterTable && rightAfterAlteredTable(stmt))
                return false;
            return dropsAnObject(next);
        }
        // Procedural statements, read in full by the procedural parser; FETCH also ends OFFSET ... ROWS.
        if (t.is("OPEN") || t.is("CLOSE") || t.is("DEALLOCATE") || t.is("BREAK") || t.is("CONTINUE") ||
            t.is("THROW") || t.is("GOTO"))
            return !grantLike;
        if (t.is("FETCH"))
            return !prevIs({"ROWS", "ROW"}) && !grantLike;
        if (t.is("EXEC") || t.is("EXECUTE"))
            return !stmt.front().is("INSERT") && !grantLike;
        if (t.is("IF"))
            return !prevIs(
                {"TABLE", "VIEW", "PROCEDURE", "PROC", "FUNCTION", "TRIGGER", "INDEX", "DATABASE"});
        if (t.is("DISABLE") || t.is("ENABLE"))
            return !stmt.front().is("ALTER") || (alterTable && !rightAfterAlteredTable(stmt));
        if (isKeyword(t, StartsStatement))
            return !(grantLike && t.is("GRANT"));
        return false;
    }

    const Toks& t_;
    const QString& src_;
    size_t i_ = 0;
};

Node parseStatementAt(const Toks& t, const QString& source, size_t& i)
{
    Parser parser(t, source);
    return parser.next(i);
}

bool isGoAt(const Toks& t, size_t k)
{
    Parser parser(t, QString());
    return parser.goAt(k);
}

std::vector<Node> parseBatch(const Toks& t, const QString& source)
{
    Parser parser(t, source);
    return parser.batch();
}

} // namespace dialect::detail
