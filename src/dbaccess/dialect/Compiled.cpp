// A batch's text made a program: translated whole, or taken from the cache of texts seen before or of
// their shapes.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/procedural/Procedural.h"
#include "dbaccess/dialect/procedural/Tree.h"
#include "dbaccess/dialect/translate/Shapes.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect {

namespace {

constexpr int kCacheLimit = 4096;

} // namespace

Program translate(const QString& tsql, const QString& currentDb, DateOrder order)
{
    return translate(tokenize(tsql), tsql, currentDb, order);
}

Program translate(const LexResult& lr, const QString& tsql, const QString& currentDb, DateOrder order)
{
    return translate(lr, tsql, currentDb, order, TextReading{});
}

// A batch of procedural code goes to the interpreter whole; any other is translated statement by statement.
Program translate(const LexResult& lr, const QString& tsql, const QString& currentDb, DateOrder order,
                  TextReading reading)
{
    if (lr.unterminated) {
        Program program;
        program.push_back(detail::failStep(errors::unterminated(tsql, lr.openComment)));
        return program;
    }
    std::vector<detail::Node> nodes = detail::parseBatch(lr.tokens, tsql);
    Program program = procedural::isProcedural(nodes)
                          ? procedural::translateBatch(lr, tsql, currentDb, order)
                          : detail::translateStatements(lr, std::move(nodes), currentDb, order, reading);
    std::optional<SqlError> compileError;
    if (program.size() == 1 && program.front().kind == Step::Fail)
        compileError = program.front().error;
    if (const std::optional<SqlError> refused = detail::textRefused(lr.tokens, compileError);
        refused && !compileError) {
        program.clear();
        program.push_back(detail::failStep(*refused));
    } else if (refused && (refused->native != compileError->native ||
                           refused->description != compileError->description)) {
        program.front() = detail::failStep(*refused);
    }
    return program;
}

std::shared_ptr<const Program> Engine::compiled(const QString& tsql)
{
    // The translator reads some date texts itself: a text met under another date order is another entry; so
    // is one met under other reading options.
    const DateOrder order = options_->dateOrder;
    const TextReading reading = options_->reading;
    const QString tag =
        (order == DateOrder::Dmy ? QString() : QString(QChar(u'\x10' + int(order)))) + reading.keyTag();
    const QString cacheKey = tag.isEmpty() ? tsql : tag + tsql;
    auto it = cache_.constFind(cacheKey);
    if (it != cache_.constEnd())
        return it.value();
    // A text not seen before: one of a known shape takes that shape's translation with its own literals.
    // Such texts seldom come twice (they carry new values), so they stay out of the text cache. A text read
    // otherwise than by default shares no shape.
    LexResult lex = tokenize(tsql);
    const bool readOtherwise = detail::readAsSession(lex.tokens, tsql, reading);
    std::optional<QString> key = readOtherwise ? std::nullopt : ShapeCache::keyOf(tsql, lex);
    if (key && !tag.isEmpty())
        key->prepend(tag);
    if (key && !shapes_)
        shapes_ = std::make_shared<ShapeCache>();
    if (key)
        if (auto shared = shapes_->instantiate(*key, lex))
            return shared;
    const detail::DatabaseNames known = detail::databaseNamesOf(*this);
    const detail::DatabaseNamesScope knownHere(&known);
    Program translated = translate(lex, tsql, context_.databaseName, order, reading);
    // a call of a function the database does not have yet answers again once it does
    if (translated.size() == 1 && translated.front().kind == Step::Fail &&
        translated.front().error.native == 4121)
        return std::make_shared<const Program>(std::move(translated));
    inlineCatalogViews(translated, lex);
    auto program = std::make_shared<const Program>(std::move(translated));
    // a name bound to the columns the tables have now is bound again each time
    if (known.boundToSchema)
        return program;
    if (key && !shapes_->knows(*key) && shapes_->metBefore(*key))
        shapes_->learn(*key, tsql, lex, *program, context_.databaseName, order);
    if (tsql.size() > kCachedTextLimit)
        return program;
    if (cache_.size() >= kCacheLimit)
        cache_.clear();
    cache_.insert(cacheKey, program);
    return program;
}

} // namespace dialect
