// A long batch (a data script of many thousand statements without GO) is run as it is read: its text is cut
// into tokens a piece at a time, and each statement translated, compiled and run before the next is read, so
// the batch never exists as tokens or steps all at once. SQL Server compiles a batch whole before any of it
// runs; the run keeps that rule by running inside a level it undoes when the batch turns out to need the
// whole reading (a compile error anywhere, procedural code, a module): then nothing stays done and the batch
// runs the usual way. A statement whose work the level cannot take back (a transaction statement, a native, a
// result set) has the rest of the batch compiled first, and the batch goes on without the level.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Door.h"
#include "dbaccess/dialect/procedural/Procedural.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <algorithm>
#include <optional>

namespace dialect {

namespace {

constexpr size_t kPieceTokens = 8192;
// The statement rules look a few tokens past where a statement ends: a statement is taken as whole only when
// the piece holds this many tokens after it.
constexpr size_t kLookahead = 64;

// The statements of a text, a piece at a time: only the tokens of the piece being read are held.
class StatementReader {
public:
    // `engine` gives names past ASCII the schema's spelling (Engine::respellNames) where the text has any.
    StatementReader(const QString& text, Engine& engine, const platform::sql::LexPosition& from = {})
        : text_(text),
          respelling_(std::any_of(text.begin(), text.end(), [](QChar c) { return c.unicode() >= 0x80; })
                          ? &engine
                          : nullptr),
          at_(from)
    {
    }

    // The next statements read whole, and where each begins; false at the text's end or when it leaves a
    // quote or comment open.
    bool next(std::vector<detail::Node>* nodes, std::vector<platform::sql::LexPosition>* places = nullptr)
    {
        nodes->clear();
        size_t count = kPieceTokens;
        while (!ended_) {
            bool ended = false;
            LexResult lex = platform::sql::tokenizeSome(text_, at_, count, &ended);
            if (respelling_)
                respelling_->respellNames(lex.tokens);
            if (lex.unterminated) {
                open_ = true;
                return false;
            }
            std::vector<size_t> starts;
            std::vector<detail::Node> read = detail::parseBatch(lex.tokens, text_, &starts);
            size_t whole = read.size();
            if (!ended) {
                whole = 0;
                while (whole + 1 < read.size() && starts[whole + 1] + kLookahead <= lex.tokens.size())
                    ++whole;
                if (whole == 0) {
                    // One statement longer than the piece: read on in steps that together cost little more
                    // than one reading of it (doubling read it about twice).
                    count *= 8;
                    continue;
                }
                at_ = platform::sql::positionOf(lex.tokens[starts[whole]]);
                read.erase(read.begin() + long(whole), read.end());
            }
            ended_ = ended;
            if (places) {
                places->clear();
                for (size_t k = 0; k < whole; ++k)
                    places->push_back(platform::sql::positionOf(lex.tokens[starts[k]]));
            }
            *nodes = std::move(read);
            return !nodes->empty();
        }
        return false;
    }

    bool leftOpen() const { return open_; }
    // Whether the statements last read are the text's last.
    bool atEnd() const { return ended_; }

private:
    const QString& text_;
    Engine* respelling_;
    platform::sql::LexPosition at_;
    bool ended_ = false;
    bool open_ = false;
};

// Whether what a statement does is undone with the level around the batch: its rows and tables are, and SET
// options come back from the settings kept before. Transactions, natives, other databases and result sets
// (already handed to the caller) are not.
bool undoable(const detail::Node& n, const Program& program)
{
    if (n.kind != detail::Node::Simple)
        return false;
    if (n.toks.empty())
        return true;
    const Token& first = n.toks.front();
    if (first.is("SET"))
        return true;
    if (!first.is("INSERT") && !first.is("UPDATE") && !first.is("DELETE") && !first.is("SELECT") &&
        !first.is("CREATE") && !first.is("PRINT"))
        return false;
    for (const Step& s : program) {
        if (s.kind == Step::Native || s.kind == Step::If)
            return false;
        if (s.kind == Step::Sql && (s.rows || !s.attach.isEmpty() || s.catalogViews || s.serverCatalogue))
            return false;
    }
    return true;
}

// A statement of a long batch through the door; empty when it has to be read with the whole batch (so is one
// the gate turns away: the whole reading gives its answer).
Admitted<Program> admittedStatement(detail::Translator& tr, const detail::Node& n, bool first)
{
    using dialect::Door;
    return Door::admit<Program>(Origin::Batch, n.toks, [&] {
               std::optional<Program> program = detail::translateStatement(tr, n, first);
               return Door::Reading<Program>{
                   program ? std::make_shared<const Program>(std::move(*program)) : nullptr, std::nullopt};
           })
        .admitted;
}

} // namespace

bool Engine::loneSql(const Program& program)
{
    const Step* lone = nullptr;
    for (const Step& step : program) {
        if (step.kind == Step::NoOp)
            continue;
        if (lone)
            return false;
        lone = &step;
    }
    return lone && lone->kind == Step::Sql;
}

// Where a long batch's run stands as its statements come.
struct Engine::LongRun {
    detail::Translator tr;
    quint64 guard = 0; // the level around the batch; 0 once the batch goes on without it
    bool first = true;
    bool running = true; // after an error that ended the batch, the rest is only compiled
    bool whole = false;  // the batch has to be read whole: nothing of this run stays
    // A statement the level cannot take back has the rest of the batch compiled first; from there the batch
    // runs without the level, as a batch compiled whole runs.
    bool compiled = false;
};

bool Engine::runLongBatch(const QString& tsql, bool* ok)
{
    // Trigger bodies run procedural code, whose state the level would not take back; a text read under other
    // reading options is read whole (readAsSession).
    if ((procedural_ && procedural::hasTriggers(*procedural_)) || !options_->reading.isDefault())
        return false;
    const SessionOptions before = *options_;
    const int lastErrorBefore = lastStatementError_;
    LongRun r;
    r.guard = beginGuard();
    if (r.guard == 0) {
        error_ = SqlError{};
        return false;
    }
    r.tr.currentDb = context_.databaseName;
    r.tr.dateOrder = options_->dateOrder;
    StatementReader reader(tsql, *this);
    std::vector<detail::Node> nodes;
    std::vector<platform::sql::LexPosition> places;
    try {
        while (!r.whole && !(r.compiled && !r.running) && reader.next(&nodes, &places)) {
            if (!r.compiled && procedural::isProcedural(nodes)) {
                r.whole = true;
                break;
            }
            for (size_t i = 0; i < nodes.size(); ++i) {
                const bool lastOfText = reader.atEnd() && i + 1 == nodes.size();
                if (!runLongStatement(tsql, nodes[i], places[i], lastOfText, r))
                    break;
            }
        }
    } catch (const std::exception& x) {
        // Once statements ran without the level, the batch ends here as a batch compiled whole would.
        r.whole = !r.compiled;
        r.running = r.compiled ? fail(errors::layerFailure(x.what())) : r.running;
    } catch (...) {
        r.whole = !r.compiled;
        r.running = r.compiled ? fail(errors::layerFailure("unknown")) : r.running;
    }
    r.whole = r.whole || (!r.compiled && reader.leftOpen());
    if (r.whole) {
        undoLongBatch(r.guard, before, lastErrorBefore);
        return false;
    }
    if (r.guard != 0 && !endGuard(r.guard, true) && r.running) {
        error_ = lastSqliteError(0);
        r.running = false;
        failedRunning_ = true;
    }
    *ok = r.running;
    return true;
}

bool Engine::runLongStatement(const QString& tsql, const detail::Node& n,
                              const platform::sql::LexPosition& place, bool lastOfText, LongRun& r)
{
    const detail::Translator at = r.tr;
    const Admitted<Program> program = admittedStatement(r.tr, n, r.first);
    const bool wasFirst = r.first;
    r.first = false;
    if (!program) {
        // Compiled ahead, the rest reads as it read then: only the layer's own fault comes here.
        r.whole = !r.compiled;
        r.running = r.whole && r.running;
        if (r.compiled)
            fail(errors::layerFailure("statement read otherwise"));
        return false;
    }
    if (!r.compiled && r.running && !undoable(n, *program)) {
        // A lone statement is compiled at its turn, which is the same moment (as compileBatch has it):
        // nothing ran before it and nothing follows it.
        const bool lone = wasFirst && lastOfText && loneSql(*program);
        r.whole = !lone && !longBatchCompilesOn(tsql, place, at, wasFirst);
        if (r.whole)
            return false;
        r.compiled = true;
        const bool kept = endGuard(r.guard, true);
        r.guard = 0;
        if (!kept) {
            error_ = lastSqliteError(0);
            r.running = false;
            failedRunning_ = true;
            return false;
        }
    }
    if (r.compiled) {
        r.running = run(program);
        return r.running;
    }
    r.whole = !compileSteps(*program);
    if (!r.whole && r.running)
        r.running = run(program);
    kept_.clear();
    return !r.whole;
}

bool Engine::longBatchCompilesOn(const QString& tsql, const platform::sql::LexPosition& from,
                                 detail::Translator reading, bool first)
{
    StatementReader ahead(tsql, *this, from);
    std::vector<detail::Node> nodes;
    while (ahead.next(&nodes)) {
        if (procedural::isProcedural(nodes))
            return false;
        for (const detail::Node& n : nodes) {
            const Admitted<Program> program = admittedStatement(reading, n, first);
            first = false;
            const bool compiles = program && compileSteps(*program);
            kept_.clear();
            if (!compiles)
                return false;
        }
    }
    return !ahead.leftOpen();
}

void Engine::undoLongBatch(quint64 guard, const SessionOptions& before, int lastErrorBefore)
{
    endGuard(guard, false);
    *options_ = before;
    lastStatementError_ = lastErrorBefore;
    statementErrors_.clear();
    error_ = SqlError{};
    recordsAffected_ = -1;
    failedRunning_ = false;
    boundStatements_.clear();
}

} // namespace dialect
