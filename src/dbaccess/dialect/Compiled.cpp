// A batch's text made a program: translated whole, or taken from the cache of texts seen before or of
// their shapes; then compiled whole before any of it runs.

#include "dbaccess/dialect/errors/Errors.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/functions/Functions.h"
#include "dbaccess/dialect/translate/Door.h"
#include "dbaccess/dialect/procedural/Procedural.h"
#include "dbaccess/dialect/procedural/Tree.h"
#include "dbaccess/dialect/translate/Shapes.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/text/ObjectNames.h"

#include <algorithm>

#include <sqlite3.h>

namespace dialect {

namespace {

constexpr int kCacheLimit = 4096;
constexpr size_t kKeptStatements = 2000;

// Whether a text holds a character past ASCII.
bool pastAscii(QByteArrayView text)
{
    for (const char c : text)
        if (static_cast<unsigned char>(c) >= 0x80)
            return true;
    return false;
}

// Whether two names are one to SQLite, which folds the case of ASCII letters alone.
bool sameToSqlite(QStringView a, QStringView b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t x = a[i].unicode();
        const char16_t y = b[i].unicode();
        if (x != y && !(x < 0x80 && y < 0x80 && QChar::toLower(x) == QChar::toLower(y)))
            return false;
    }
    return true;
}

} // namespace

void Engine::respellNames(std::vector<Token>& tokens)
{
    std::vector<Token*> written;
    for (Token& t : tokens)
        if ((t.kind == Token::Word || t.kind == Token::Quoted || t.kind == Token::TempName) &&
            namePastAscii(t.text))
            written.push_back(&t);
    if (written.empty())
        return;
    const QHash<QString, QStringList>& kept = namesPastAscii();
    const QHash<QString, QStringList>* session = nullptr; // the #tables' names, read when first needed
    QHash<QString, QString> first; // a name the schema does not hold (an alias): its first spelling here
    for (Token* t : written) {
        const QString folded = t->text.toCaseFolded();
        auto spellings = kept.constFind(folded);
        bool held = spellings != kept.constEnd();
        if (!held) {
            if (!session)
                session = &tempNamesPastAscii();
            spellings = session->constFind(folded);
            held = spellings != session->constEnd();
        }
        if (!held) {
            const QString& spelling = *first.insert(folded, first.value(folded, t->text));
            if (!sameToSqlite(spelling, t->text))
                t->text = spelling;
            continue;
        }
        if (std::any_of(spellings->begin(), spellings->end(),
                        [&](const QString& s) { return sameToSqlite(s, t->text); }))
            continue;
        // every token of one name takes the same spelling, so that an alias or a name being made stays one
        t->text = spellings->front();
    }
}

const QHash<QString, QStringList>& Engine::namesPastAscii()
{
    ConstraintCatalogue* catalogue = constraints();
    const std::vector<TableList::Row>* rows =
        catalogue ? catalogue->tables().rows(h_, catalogue->watch()) : nullptr;
    if (!rows) {
        namesPastAscii_.clear();
        namesPastAsciiSeen_.reset();
        return namesPastAscii_;
    }
    const quint64 now = catalogue->watch().mainGeneration(h_);
    if (namesPastAsciiSeen_ == now)
        return namesPastAscii_;
    namesPastAscii_.clear();
    namesPastAsciiSeen_ = now;
    const auto note = [this](const QString& name) {
        if (!namePastAscii(name))
            return;
        QStringList& spellings = namesPastAscii_[name.toCaseFolded()];
        if (!spellings.contains(name))
            spellings.push_back(name);
    };
    const TableList& list = catalogue->tables();
    const QHash<qint64, QByteArray>* texts = list.tableTexts();
    QStringList withColumns; // tables and views whose columns may hold such a name
    for (const TableList::Row& r : *rows) {
        const QString name = QString::fromUtf8(list.name(r));
        note(name);
        if (r.kind == TableList::Kind::View ||
            (r.kind == TableList::Kind::Table &&
             (!texts || pastAscii(list.name(r)) || pastAscii(QByteArrayView(texts->value(r.rowid))))))
            withColumns << name;
    }
    const OwnStatements own(*this);
    const SqlError before = error_; // a view SQLite cannot read now is no error of the statement
    std::vector<QVariantList> columns;
    for (const QString& table : withColumns)
        if (query(QStringLiteral("SELECT name FROM pragma_table_xinfo(?1, 'main')"), {table}, &columns))
            for (const QVariantList& c : columns)
                note(c.value(0).toString());
    // the database's functions, which SQLite calls by name too (forgetNamesPastAscii when one is made)
    if (OwnStatements::query(
            *this, QStringLiteral("SELECT name FROM main._tsql_modules WHERE xtype IN ('FN', 'IF', 'TF')"),
            {}, &columns))
        for (const QVariantList& f : columns)
            note(detail::nameOfStored(f.value(0).toString()));
    error_ = before;
    return namesPastAscii_;
}

const QHash<QString, QStringList>& Engine::tempNamesPastAscii()
{
    ConstraintCatalogue* catalogue = constraints();
    const quint64 now = catalogue ? catalogue->watch().generation(h_) : 0;
    if (catalogue && tempNamesSeen_ == now)
        return tempNamesPastAscii_;
    tempNamesPastAscii_.clear();
    tempNamesSeen_ = now;
    const OwnStatements own(*this);
    const SqlError before = error_;
    std::vector<QVariantList> tables;
    std::vector<QVariantList> columns;
    if (OwnStatements::query(
            *this, QStringLiteral("SELECT name FROM temp.sqlite_master WHERE type = 'table'"), {}, &tables))
        for (const QVariantList& t : tables) {
            const QString name = t.value(0).toString();
            QStringList found{name};
            if (query(QStringLiteral("SELECT name FROM pragma_table_xinfo(?1, 'temp')"), {name}, &columns))
                for (const QVariantList& c : columns)
                    found << c.value(0).toString();
            for (const QString& n : std::as_const(found)) {
                if (!namePastAscii(n))
                    continue;
                QStringList& spellings = tempNamesPastAscii_[n.toCaseFolded()];
                if (!spellings.contains(n))
                    spellings.push_back(n);
            }
        }
    error_ = before;
    return tempNamesPastAscii_;
}

Program translate(const QString& tsql, const QString& currentDb, DateOrder order)
{
    return translate(tokenize(tsql), tsql, currentDb, order);
}

Program translate(const LexResult& lr, const QString& tsql, const QString& currentDb, DateOrder order)
{
    return translate(lr, tsql, currentDb, order, TextReading{});
}

namespace {

// A batch of procedural code goes to the interpreter whole; any other is translated statement by statement.
Program readBatch(const LexResult& lr, const QString& tsql, const QString& currentDb, DateOrder order,
                  TextReading reading)
{
    if (lr.unterminated) {
        Program program;
        program.push_back(detail::failStep(errors::unterminated(tsql, lr.openComment)));
        return program;
    }
    std::vector<detail::Node> nodes = detail::parseBatch(lr.tokens, tsql);
    return procedural::isProcedural(nodes)
               ? procedural::translateBatch(lr, tsql, currentDb, order)
               : detail::translateStatements(lr, std::move(nodes), currentDb, order, reading);
}

// A batch through the door: read, finished by `finish` (the engine's own rewrites), and gated; a text the gate
// refuses is its refusal.
Admitted<Program> admittedBatch(const LexResult& lr, const QString& tsql, const QString& currentDb,
                                DateOrder order, TextReading reading,
                                const std::function<void(Program&)>& finish = {})
{
    using dialect::Door;
    Door::Entered<Program> entered =
        Door::admit<Program>(Origin::Batch, lr.tokens, [&] {
            Program program = readBatch(lr, tsql, currentDb, order, reading);
            std::optional<SqlError> compileError;
            if (program.size() == 1 && program.front().kind == Step::Fail)
                compileError = program.front().error;
            if (finish)
                finish(program);
            return Door::Reading<Program>{std::make_shared<const Program>(std::move(program)), compileError};
        });
    if (!entered.admitted)
        return Door::refusal(*entered.error);
    return entered.admitted;
}

} // namespace

Program translate(const LexResult& lr, const QString& tsql, const QString& currentDb, DateOrder order,
                  TextReading reading)
{
    return *admittedBatch(lr, tsql, currentDb, order, reading);
}

const QString& Engine::databaseCollation()
{
    if (!databaseCollation_)
        databaseCollation_ = databaseCollationOf(h_);
    return *databaseCollation_;
}

bool Engine::collatedColumns()
{
    if (!collatedColumns_) {
        // the layer's own tables and collations aside: the default one (TSQLCI), uniqueidentifier's (TSQLGUID),
        // SQLite's (an earlier build's case-sensitive columns, the layer's bookkeeping); GLOB is SQLite's own
        const OwnStatements own(*this);
        QVariant found;
        collatedColumns_ =
            !OwnStatements::value(
                *this,
                QStringLiteral(
                    "SELECT 1 FROM main.sqlite_master WHERE type = 'table' AND substr(name, 1, 6) <> "
                    "'_tsql_' AND (sql GLOB '*COLLATE [^TBN]*' OR sql GLOB '*COLLATE T[^S]*' OR sql "
                    "GLOB '*COLLATE TSQL[AE]*' OR sql GLOB '*COLLATE [BN][^IO]*') LIMIT 1"),
                {}, &found) ||
            found.isValid();
    }
    return *collatedColumns_;
}

Admitted<Program> admittedTranslation(const LexResult& lr, const QString& tsql, const QString& currentDb,
                                      DateOrder order, TextReading reading)
{
    return admittedBatch(lr, tsql, currentDb, order, reading);
}

Admitted<Program> Engine::compiled(const QString& tsql)
{
    // The translator reads some date texts itself: a text met under another date order is another entry; so
    // is one met under other reading options.
    const DateOrder order = options_->dateOrder;
    const TextReading reading = options_->reading;
    QString tag =
        (order == DateOrder::Dmy ? QString() : QString(QChar(u'\x10' + int(order)))) + reading.keyTag();
    // A name past ASCII is translated in the schema's spelling of it (respellNames): such a text's
    // translation holds while the schema's generation does.
    const bool respelled = namePastAscii(tsql) && constraints();
    // one that may name a #table holds while the session's tables do too
    if (respelled && tsql.contains(QLatin1Char('#')))
        tag += QChar(u'\x12') + QString::number(constraints()->watch().generation(h_)) + QChar(u'\x12');
    else if (respelled)
        tag += QChar(u'\x11') + QString::number(constraints()->watch().mainGeneration(h_)) + QChar(u'\x11');
    // An expression over a column of another collation compares in it: the translation holds while the schema
    // does.
    if (collatedColumns() && constraints())
        tag += QChar(u'\x12') + QString::number(constraints()->watch().generation(h_)) + QChar(u'\x12');
    // so do its new columns and texts in the database's own collation
    if (!databaseCollation().isEmpty())
        tag += QChar(u'\x13') + databaseCollation() + QChar(u'\x13');
    const QString cacheKey = tag.isEmpty() ? tsql : tag + tsql;
    auto it = cache_.constFind(cacheKey);
    if (it != cache_.constEnd())
        return it.value();
    // A text not seen before: one of a known shape takes that shape's translation with its own literals.
    // Such texts seldom come twice (they carry new values), so they stay out of the text cache. A text read
    // otherwise than by default shares no shape.
    LexResult lex = tokenize(tsql);
    const bool readOtherwise = detail::readAsSession(lex.tokens, tsql, reading);
    if (respelled)
        respellNames(lex.tokens); // a double-quoted text is no name under QUOTED_IDENTIFIER OFF
    // a module of another schema reads its names as that schema holds them now: it is never kept
    const bool ofSchema = namesInModuleSchema(*this, lex.tokens);
    std::optional<QString> key = readOtherwise || ofSchema ? std::nullopt : ShapeCache::keyOf(tsql, lex);
    if (key && !tag.isEmpty())
        key->prepend(tag);
    if (key && !shapes_)
        shapes_ = std::make_shared<ShapeCache>();
    if (key)
        if (Admitted<Program> alike = shapes_->instantiate(*key, lex))
            return alike;
    const detail::DatabaseNames known = detail::databaseNamesOf(*this);
    const detail::DatabaseNamesScope knownHere(&known);
    auto program = admittedBatch(lex, tsql, context_.databaseName, order, reading,
                                 [&lex](Program& p) { inlineCatalogViews(p, lex); });
    if (known.collatedColumn)
        noteCollatedColumn();
    // a call of a function the database does not have yet answers again once it does
    if (program->size() == 1 && program->front().kind == Step::Fail && program->front().error.native == 4121)
        return program;
    // a name bound to the columns the tables have now is bound again each time
    if (known.boundToSchema || ofSchema)
        return program;
    if (key && !shapes_->knows(*key) && shapes_->metBefore(*key))
        shapes_->learn(*key, tsql, lex, program, context_.databaseName, order);
    if (tsql.size() > kCachedTextLimit)
        return program;
    if (cache_.size() >= kCacheLimit)
        cache_.clear();
    cache_.insert(cacheKey, program);
    return program;
}

bool Engine::compileText(const Step& step, const QByteArray& utf8, bool keep)
{
    const OwnStatements own(*this, step.layers);
    const char* tail = utf8.constData();
    const char* end = tail + utf8.size();
    const StatementLength length(*this, utf8.size());
    std::vector<KeptStatement> made;
    while (tail && tail < end) {
        const char* start = tail;
        sqlite3_stmt* raw = nullptr;
        const int prepared = sqlite3_prepare_v2(h_, start, int(end - start), &raw, &tail);
        KeptStatement statement(raw, &sqlite3_finalize);
        if (prepared != SQLITE_OK) {
            const SqlError e = lastSqliteError(0, QString::fromUtf8(start, int(end - start)));
            // SQLite reports a missing column only once the statement's tables are found: a table that
            // exists has its columns resolved as the batch compiles, one the batch makes later at its turn.
            if (errors::reachOf(e.native) == errors::Reach::Compile || e.native == 207)
                return fail(e);
            // A name the batch makes before this statement's turn, or a failure the turn reports itself.
            return true;
        }
        if (!statement)
            break;
        if (tailRefused(tail, end))
            return false;
        made.push_back(std::move(statement));
    }
    // A long batch keeps its first statements only: each kept statement holds its compiled program, so the
    // rest are checked here and compiled again at their turn.
    if (keep && made.size() == 1 && kept_.size() < kKeptStatements)
        kept_.emplace(&step, std::move(made.front()));
    return true;
}

bool Engine::compileSteps(const Program& program)
{
    for (const Step& step : program) {
        switch (step.kind) {
        case Step::Sql:
            // A VALUES row's DEFAULT is its column's default, put in when it runs.
            if (step.insert && !step.insert->defaults.empty()) {
                if (!compileText(step, defaultsAsNull(step.sql).toUtf8(), false))
                    return false;
                break;
            }
            // A result set goes to the caller through the driver, which prepares it itself.
            if (!compileText(step, step.utf8.isEmpty() ? step.sql.toUtf8() : step.utf8,
                             !step.rows && !throughDriver_))
                return false;
            break;
        case Step::If:
            if (!compileText(step, step.sql.toUtf8(), true) || !compileSteps(step.thenSteps) ||
                !compileSteps(step.elseSteps))
                return false;
            break;
        case Step::Native:
            if (!step.syntaxCheck.isEmpty() && !compileText(step, step.syntaxCheck, false))
                return false;
            if (step.compileCheck && !step.compileCheck(*this))
                return false;
            break;
        case Step::Fail:
            if (step.compileCheck && !step.compileCheck(*this))
                return false;
            break;
        case Step::NoOp:
            break;
        }
    }
    return true;
}

bool Engine::compileBatch(const Program& program)
{
    // A lone statement is compiled at its turn, which is the same moment; options set beside it change no
    // data.
    if (loneSql(program))
        return true;
    if (compileSteps(program))
        return true;
    kept_.clear();
    return false;
}

} // namespace dialect
