#include "dbaccess/dialect/Shapes.h"
#include "dbaccess/dialect/Engine.h"

#include <algorithm>

namespace dialect {

namespace {

constexpr int kShapeLimit = 4096;

bool isLiteral(const Token& t)
{
    return t.kind == Token::String || t.kind == Token::NString || t.kind == Token::Number;
}

// Literals whose value the translator reads: date texts compared with something (`prev` and `next` are
// the tokens around), the type text of a conversion, TOP 100 PERCENT, numbers other than plain integers. A
// new rule of the translator that reads a literal's value must be named here.
bool valueMatters(const Token& t, const Token* prev, const Token* next)
{
    if (t.kind == Token::Number) {
        // A procedure's argument is read as a number and written back: only plain integers come back
        // as written.
        const QString& n = t.text;
        const bool plain = n.size() <= 18 && (n == QLatin1String("0") || n[0] != QLatin1Char('0')) &&
                           std::all_of(n.begin(), n.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
        return !plain || n == QLatin1String("100");
    }
    if (t.text.contains(QLatin1String("char"), Qt::CaseInsensitive))
        return true;
    const auto compares = [](const Token* x) {
        if (!x)
            return false;
        for (const char* op : {"=", "<>", "!=", "<", ">", "<=", ">=", "!<", "!>"})
            if (x->isOp(op))
                return true;
        return x->is("BETWEEN") || x->is("AND");
    };
    return (compares(prev) || compares(next)) && looksLikeDate(t.text);
}

// The characters that stand for the literals in a key; a text holding one of them has no key.
bool holdsMarker(QStringView piece)
{
    return std::any_of(piece.begin(), piece.end(),
                       [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 3; });
}

std::vector<const Token*> literalsOf(const LexResult& lex)
{
    std::vector<const Token*> out;
    for (const Token& t : lex.tokens)
        if (isLiteral(t))
            out.push_back(&t);
    return out;
}

// A literal as the translator writes it into SQLite text.
QString render(const Token& t)
{
    return t.kind == Token::Number ? t.text : quoteLiteral(t.text);
}

// Stand-ins for the literals while a shape is learnt: values no rule of the translator reacts to, and
// that cannot be mistaken for any other part of the statement.
QString sentinelText(size_t i)
{
    return QChar(1) + QString::number(i) + QChar(1);
}

QString sentinelNumber(size_t i)
{
    return QString::number(7919000001LL + qint64(i));
}

bool sameSlots(const ColumnTexts& a, const ColumnTexts& b)
{
    if (a.table != b.table || a.places.size() != b.places.size() || a.tokens.size() != b.tokens.size())
        return false;
    for (size_t k = 0; k < a.places.size(); ++k)
        if (a.places[k].token != b.places[k].token || a.places[k].end != b.places[k].end ||
            a.places[k].column != b.places[k].column || a.places[k].position != b.places[k].position ||
            a.places[k].compared != b.places[k].compared || a.places[k].qualifier != b.places[k].qualifier)
            return false;
    return true;
}

} // namespace

struct ShapeCache::Shape {
    bool shared = false;
    Step step;                      // the learnt statement's step; sql and utf8 are rebuilt per text
    std::vector<QString> pieces;    // SQLite text around the holes
    std::vector<size_t> holes;      // per hole, in text order: the literal that fills it
    std::vector<size_t> textTokens; // per literal: its token in step.texts->tokens (with texts only)
    size_t literalCount = 0;
};

std::optional<QString> ShapeCache::keyOf(const QString& tsql, const LexResult& lex)
{
    if (lex.unterminated)
        return std::nullopt;
    QString key;
    key.reserve(tsql.size());
    int from = 0;
    for (size_t k = 0; k < lex.tokens.size(); ++k) {
        const Token& t = lex.tokens[k];
        if (!isLiteral(t))
            continue;
        const QStringView piece = QStringView(tsql).mid(from, t.pos - from);
        if (valueMatters(t, k ? &lex.tokens[k - 1] : nullptr,
                         k + 1 < lex.tokens.size() ? &lex.tokens[k + 1] : nullptr) ||
            holdsMarker(piece))
            return std::nullopt;
        key += piece;
        key += QChar(t.kind == Token::String ? 1 : t.kind == Token::NString ? 2 : 3);
        from = t.end;
    }
    if (from == 0 || holdsMarker(QStringView(tsql).mid(from)))
        return std::nullopt;
    key += QStringView(tsql).mid(from);
    return key;
}

std::shared_ptr<const Program> ShapeCache::instantiate(const QString& key, const LexResult& lex) const
{
    const auto it = shapes_.constFind(key);
    if (it == shapes_.constEnd() || !it.value()->shared)
        return nullptr;
    const Shape& shape = *it.value();
    const std::vector<const Token*> literals = literalsOf(lex);
    if (literals.size() != shape.literalCount)
        return nullptr;
    Step step = shape.step;
    step.sql = shape.pieces[0];
    for (size_t h = 0; h < shape.holes.size(); ++h) {
        step.sql += render(*literals[shape.holes[h]]);
        step.sql += shape.pieces[h + 1];
    }
    step.utf8 = step.sql.toUtf8();
    if (shape.step.texts) {
        auto texts = std::make_shared<ColumnTexts>(*shape.step.texts);
        for (size_t i = 0; i < literals.size(); ++i)
            texts->tokens[shape.textTokens[i]].text = literals[i]->text;
        step.texts = std::move(texts);
    }
    auto program = std::make_shared<Program>();
    program->push_back(std::move(step));
    return program;
}

namespace {

// The text again with every literal replaced by its stand-in; empty when a stand-in number is in it.
QString withSentinels(const QString& tsql, const std::vector<const Token*>& literals)
{
    QString out;
    int from = 0;
    for (size_t i = 0; i < literals.size(); ++i) {
        const Token& t = *literals[i];
        out += QStringView(tsql).mid(from, t.pos - from);
        if (t.kind == Token::Number) {
            if (tsql.contains(sentinelNumber(i)))
                return QString();
            out += sentinelNumber(i);
        } else {
            out += (t.kind == Token::NString ? QLatin1String("N'") : QLatin1String("'")) + sentinelText(i) +
                   QLatin1Char('\'');
        }
        from = t.end;
    }
    return out.append(QStringView(tsql).mid(from));
}

// Cuts the stand-ins' SQLite text at its holes; false unless each stand-in is found there exactly once.
bool cutHoles(const QString& sql, const std::vector<const Token*>& literals, std::vector<QString>* pieces,
              std::vector<size_t>* holes)
{
    std::vector<std::pair<qsizetype, size_t>> found; // position, literal
    std::vector<qsizetype> lengths(literals.size());
    for (size_t i = 0; i < literals.size(); ++i) {
        const QString written =
            literals[i]->kind == Token::Number ? sentinelNumber(i) : quoteLiteral(sentinelText(i));
        const qsizetype at = sql.indexOf(written);
        if (at < 0 || sql.indexOf(written, at + 1) >= 0)
            return false;
        found.emplace_back(at, i);
        lengths[i] = written.size();
    }
    std::sort(found.begin(), found.end());
    qsizetype from = 0;
    for (const auto& [at, i] : found) {
        pieces->push_back(sql.mid(from, at - from));
        holes->push_back(i);
        from = at + lengths[i];
    }
    pieces->push_back(sql.mid(from));
    return true;
}

// Where each stand-in sits among the tokens of the date-column check; false unless once each.
bool findTextTokens(const ColumnTexts& texts, const std::vector<const Token*>& literals,
                    std::vector<size_t>* at)
{
    for (size_t i = 0; i < literals.size(); ++i) {
        const bool number = literals[i]->kind == Token::Number;
        const QString stand = number ? sentinelNumber(i) : sentinelText(i);
        size_t hits = 0;
        for (size_t k = 0; k < texts.tokens.size(); ++k) {
            const Token& t = texts.tokens[k];
            if ((t.kind == Token::Number) == number && t.text == stand) {
                ++hits;
                at->push_back(k);
            }
        }
        if (hits != 1)
            return false;
    }
    return true;
}

} // namespace

void ShapeCache::learn(const QString& key, const QString& tsql, const LexResult& lex,
                       const Program& translated, const QString& currentDb)
{
    if (shapes_.size() >= kShapeLimit)
        shapes_.clear();
    auto shape = std::make_shared<Shape>();
    shapes_.insert(key, shape);
    const std::vector<const Token*> literals = literalsOf(lex);
    if (translated.size() != 1 || translated[0].kind != Step::Sql)
        return;
    const QString sentinels = withSentinels(tsql, literals);
    if (sentinels.isEmpty())
        return;
    Program learnt = translate(sentinels, currentDb);
    inlineCatalogViews(learnt, lex);
    if (learnt.size() != 1 || learnt[0].kind != Step::Sql || learnt[0].rows != translated[0].rows ||
        learnt[0].missingNative != translated[0].missingNative || learnt[0].attach != translated[0].attach ||
        bool(learnt[0].texts) != bool(translated[0].texts))
        return;
    shape->literalCount = literals.size();
    if (!cutHoles(learnt[0].sql, literals, &shape->pieces, &shape->holes))
        return;
    if (learnt[0].texts && (!sameSlots(*learnt[0].texts, *translated[0].texts) ||
                            !findTextTokens(*learnt[0].texts, literals, &shape->textTokens)))
        return;
    shape->step = learnt[0];
    shape->shared = true;
    // The text's own translation must come out of the shape, or the shape is not shared.
    const std::shared_ptr<const Program> check = instantiate(key, lex);
    const Step& mine = translated[0];
    bool same = check && (*check)[0].sql == mine.sql;
    if (same && mine.texts) {
        const std::vector<Token>& a = (*check)[0].texts->tokens;
        for (size_t k = 0; same && k < a.size(); ++k)
            same = a[k].kind == mine.texts->tokens[k].kind && a[k].text == mine.texts->tokens[k].text;
    }
    if (!same)
        shape->shared = false;
}

} // namespace dialect
