// BEGIN, COMMIT, ROLLBACK and SAVE TRANSACTION read into the engine's steps (exec/Transactions.cpp runs
// them).

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect {

namespace detail {

// BEGIN [DISTRIBUTED] TRAN[SACTION] [name [WITH MARK ['text']]], COMMIT [TRAN[SACTION] [name]] or COMMIT
// WORK, ROLLBACK [TRAN[SACTION] [name]] or ROLLBACK WORK, SAVE TRAN[SACTION] name.
void transactionStatement(const Toks& in, Program& out)
{
    const Token& verb = in[0];
    size_t k = 1;
    const auto at = [&](ListedWord word) { return k < in.size() && in[k].is(word); };
    if (verb.is("BEGIN") && (at("TRY") || at("CATCH"))) {
        out.push_back(failStep(errors::notOnEmbeddedEngine(QStringLiteral("BEGIN ") + in[k].upper)));
        return;
    }
    if (verb.is("BEGIN") && at("DISTRIBUTED"))
        ++k;
    const bool tranWord = at("TRAN") || at("TRANSACTION");
    const bool work = !tranWord && !verb.is("BEGIN") && !verb.is("SAVE") && at("WORK");
    if (tranWord || work)
        ++k;
    const bool named = tranWord && k < in.size();
    if (named && in[k].kind == Token::Variable) {
        out.push_back(failStep(errors::variablesNotSupported()));
        return;
    }
    if ((verb.is("BEGIN") || verb.is("SAVE")) && !tranWord) {
        out.push_back(failStep(errors::syntaxNear(k < in.size() ? in[k].text : verb.text)));
        return;
    }
    QString name;
    if (named && in[k].isName())
        name = in[k++].text;
    // What may follow the name and changes nothing here: a mark, a durability option.
    if (k < in.size() && in[k].is("WITH") && !name.isEmpty() && !verb.is("SAVE"))
        k = in.size();
    if (k < in.size() || (verb.is("SAVE") && name.isEmpty())) {
        out.push_back(failStep(errors::syntaxNear(k < in.size() ? in[k].text : verb.text)));
        return;
    }
    std::function<bool(Engine&)> run;
    if (verb.is("BEGIN"))
        run = [name](Engine& e) { return e.beginTransaction(name); };
    else if (verb.is("COMMIT"))
        run = [](Engine& e) { return e.commitTransaction(); };
    else if (verb.is("ROLLBACK"))
        run = [name](Engine& e) { return e.rollbackTransaction(name); };
    else
        run = [name](Engine& e) { return e.saveTransaction(name); };
    out.push_back(nativeStep(std::move(run)));
}

} // namespace detail

} // namespace dialect
