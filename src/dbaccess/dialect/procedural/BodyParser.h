#pragma once

// The reader of procedural T-SQL, shared by its statements (ProcParse.cpp) and its declarations, assignments
// and cursors (ProcParseDeclare.cpp).

#include "dbaccess/dialect/procedural/Tree.h"

namespace dialect::procedural {

class BodyParser {
public:
    BodyParser(const detail::Toks& t, size_t from, const QString& src, const QString& currentDb,
               DateOrder order)
        : t_(t), src_(src), i_(from)
    {
        tr_.currentDb = currentDb;
        tr_.dateOrder = order;
        tr_.variablesBound = true;
    }

    std::optional<SqlError> error;
    QHash<QString, QString> declared; // the variables met so far and their types (lower case)
    QString triggerName;
    // A module's body: what the layer cannot run is refused where it runs, not when the module is made.
    bool module = false;
    bool cursorVariables = false;

    std::vector<Stmt> all();

private:
    // Statements, control flow and EXEC (ProcParse.cpp)
    bool skip();
    void syntax(const QString& near);
    bool refusedWhenRun(const Step& s) const;

    bool at(ListedWord w, size_t k) const { return k < t_.size() && t_[k].is(w); }

    // The tokens of the plain statement at i_, as the layer's parser cuts it.
    detail::Node plainNode() { return detail::parseStatementAt(t_, src_, i_); }

    void checkVariables(const detail::Toks& toks);
    void translated(Program& p);
    detail::Node typed(const detail::Node& n) const;
    QStringList valueTypeParts(const detail::Toks& t, size_t from, size_t to) const;
    Program translate(const detail::Node& n);
    Query query(const detail::Toks& toks);
    Query selectOf(const detail::Toks& expressions);
    // Marks a query of the values written in [from, to) read once when it is one row: no table, no subquery
    // (as its translation reads too).
    static void markOneRow(Query* q, detail::Toks::const_iterator from, detail::Toks::const_iterator to);
    detail::Toks conditionTokens();
    Stmt block(ListedWord closer, bool direct = false);
    Stmt statement();
    Stmt statementAt(bool direct);
    Stmt tryCatch();
    Stmt conditional();
    Stmt plain();
    Stmt jump();
    Stmt label();
    void jumpsReachTheirLabels();
    Stmt insertExec(const detail::Node& n, size_t at);
    Stmt withValues();
    bool printsConverted(const detail::Toks& t, size_t from, size_t to) const;
    void arguments(const detail::Toks& t, size_t k, Stmt& s);
    Stmt execOf(const detail::Toks& t);

    // Declarations, assignments and cursors (ProcParseDeclare.cpp)
    void currentOf(detail::Toks& t);
    Stmt tableVariable(const detail::Node& n);
    Stmt tableOfType(const detail::Node& n);

    static size_t afterTop(const detail::Toks& t, size_t k);
    // Whether the SELECT at k assigns variables (SELECT [TOP n] @v = ...).
    static bool assigningSelectAt(const detail::Toks& t, size_t k);
    Stmt assign();
    // The assigning SELECT at `select` of the statement `n` (after its common tables when it has any).
    Stmt selectAssign(const detail::Node& n, size_t select);
    Stmt declare();
    Stmt declareCursor();
    Stmt cursorOf(const detail::Toks& t, size_t k);
    void keyedQueries(const detail::Toks& t, Stmt& s);
    QString cursorName(size_t& k, QString* variable = nullptr, bool* global = nullptr);
    Stmt cursorVerb();
    Stmt fetch();

    const detail::Toks& t_;
    const QString& src_;
    size_t i_;
    detail::Translator tr_;
    // Statement lists met so far: the one around each (-1: none) and whether it is a BEGIN ... END standing
    // in it; list 0 is the body's.
    std::vector<std::pair<int, bool>> lists_{{-1, false}};
    int list_ = 0;
    bool direct_ = false; // the statement being read stands in a list
    int depth_ = 0;       // statements read in one another now
    QHash<QString, int> labels_;
    struct Jump {
        QString label;
        QString written;
        int list;
    };
    std::vector<Jump> jumps_;
};

} // namespace dialect::procedural
