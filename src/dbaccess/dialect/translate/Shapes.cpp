#include "dbaccess/dialect/translate/Shapes.h"
#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/Keywords.h"
#include "dbaccess/dialect/translate/Translation.h"
#include "dbaccess/dialect/types/DateTexts.h"
#include "platform/Text.h"

#include <algorithm>

namespace dialect {

namespace {

constexpr int kShapeLimit = 4096;

bool isLiteral(const Token& t)
{
    return t.kind == Token::String || t.kind == Token::NString || t.kind == Token::Number;
}

// Of nine digits at most: a longer one may be past int's range, where a literal is a numeric of its digits.
bool isPlainInteger(const QString& n)
{
    return n.size() <= 9 && (n == QLatin1String("0") || n[0] != QLatin1Char('0')) &&
           std::all_of(n.begin(), n.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// Digits with one point and no exponent, few enough that a double holds the value exactly.
bool isDecimal(const QString& n)
{
    int digits = 0;
    int points = 0;
    for (const QChar c : n) {
        if (c == u'.')
            ++points;
        else if (c >= u'0' && c <= u'9')
            ++digits;
        else
            return false;
    }
    return points == 1 && digits >= 1 && digits <= 15;
}

// The text with every digit from `lowest` to 9 written as `as`.
QString digitsAs(QString text, char16_t lowest, char16_t as)
{
    for (QChar& c : text)
        if (c >= lowest && c <= u'9')
            c = as;
    return text;
}

// All a rule of the translator reads from a decimal's text: where its point is, how many digits stand on
// either side, which are zeros. Decimals of one form share a shape; digits 1 to 9 are one class.
QString formOf(const QString& n)
{
    return digitsAs(n, u'1', u'1');
}

// A column's default: CREATE TABLE and ALTER TABLE store a date column's default as a date and round a
// decimal column's default to its scale.
bool defaultValue(const std::vector<Token>& t, size_t k)
{
    while (k > 0 && (t[k - 1].isOp("(") || t[k - 1].isOp("-") || t[k - 1].isOp("+")))
        --k;
    return k > 0 && t[k - 1].is("DEFAULT");
}

// The precision or scale of a decimal type, which the arithmetic's result type is read from.
bool decimalTypeArgument(const std::vector<Token>& t, size_t k)
{
    while (k > 0 && (t[k - 1].isOp(",") || t[k - 1].kind == Token::Number))
        --k;
    return k > 1 && t[k - 1].isOp("(") && t[k - 2].isOneOf({"DECIMAL", "NUMERIC", "DEC"});
}

// The style of CONVERT: style 2 writes money with four places.
bool conversionStyle(const std::vector<Token>& t, size_t k)
{
    if (k + 1 >= t.size() || !t[k + 1].isOp(")") || k == 0 || !t[k - 1].isOp(","))
        return false;
    const size_t open = detail::openingParen(t, 0, k);
    return open != detail::npos && open > 0 && t[open - 1].is("CONVERT") &&
           detail::splitCommas(t, open + 1, k + 1).size() == 3;
}

// A date-like text's form: its ASCII digits all written 0, all else kept.
QString dateFormOf(const QString& text)
{
    return digitsAs(text, u'0', u'0');
}

// The integer of TOP n PERCENT, which must be 100.
bool topCount(const std::vector<Token>& t, size_t k)
{
    return (k > 0 && t[k - 1].is("TOP")) || (k > 1 && t[k - 1].isOp("(") && t[k - 2].is("TOP"));
}

// An ORDER BY position of a query with grouping sets, which their rewrite reads.
bool orderOfGroupingSets(const std::vector<Token>& tokens, size_t k)
{
    if (k == 0 || !(tokens[k - 1].isOp(",") || tokens[k - 1].is("BY")))
        return false;
    return std::any_of(tokens.begin(), tokens.end(), [](const Token& t) {
        return t.isOneOf({"ROLLUP", "CUBE", "GROUPING", "GROUPING_ID"});
    });
}

// Literals whose value the translator reads: a column's default, the type text of a conversion, TOP 100
// PERCENT's count, a decimal type's precision and scale, CONVERT's style, a procedure's decimal argument
// (read as a double and written back), numbers other than plain integers and short decimals. Date-like texts
// otherwise and short decimals are keyed by their form. A new rule of the translator that reads a literal's
// value must be named here.
bool valueMatters(const std::vector<Token>& tokens, size_t k, bool procedureCall)
{
    const Token& t = tokens[k];
    if (defaultValue(tokens, k))
        return true;
    if (t.kind == Token::Number) {
        const QString& n = t.text;
        if (decimalTypeArgument(tokens, k) || conversionStyle(tokens, k))
            return true;
        if (isDecimal(n))
            return procedureCall;
        return !isPlainInteger(n) || (n == QLatin1String("100") && topCount(tokens, k)) ||
               orderOfGroupingSets(tokens, k);
    }
    return platform::text::containsCi(t.text, QLatin1StringView("char")) ||
           (k > 1 && tokens[k - 1].isOp("(") && tokens[k - 2].is("TSQL_CONVERT"));
}

// Whether the statement's arithmetic may meet a decimal or money, where an integer constant is typed by its
// digits (3 is numeric(1,0)) and so decides the scale of what it meets: a decimal written in it, or a word
// that may be a column, whose type the operation carries. Its integers are then keyed by their form.
bool digitsDecideTypes(const std::vector<Token>& tokens)
{
    bool arithmetic = false;
    bool decimal = false;
    for (const Token& t : tokens) {
        arithmetic = arithmetic || t.isOp("/") || t.isOp("*") || t.isOp("+") || t.isOp("-");
        decimal = decimal || (t.kind == Token::Number && t.text.contains(QLatin1Char('.'))) ||
                  t.isOneOf({"DECIMAL", "NUMERIC", "DEC"}) || t.kind == Token::Quoted ||
                  (t.kind == Token::Word && !detail::isKeyword(t, detail::EndsOperand));
        if (arithmetic && decimal)
            return true;
    }
    return false;
}

// The characters that stand for the literals in a key; a text holding one of them has no key.
bool holdsMarker(QStringView piece)
{
    return std::any_of(piece.begin(), piece.end(),
                       [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 5; });
}

std::vector<const Token*> literalsOf(const LexResult& lex)
{
    std::vector<const Token*> out;
    for (const Token& t : lex.tokens)
        if (isLiteral(t))
            out.push_back(&t);
    return out;
}

// A literal as the translator writes it into SQLite text (a text as quoteLiteral quotes it), at the end of
// `out`.
void appendRendered(QString& out, const Token& t)
{
    if (t.kind == Token::Number) {
        out += t.text;
        return;
    }
    out += QLatin1Char('\'');
    qsizetype from = 0;
    for (qsizetype quote = t.text.indexOf(QLatin1Char('\'')); quote >= 0;
         quote = t.text.indexOf(QLatin1Char('\''), from)) {
        out += QStringView(t.text).mid(from, quote + 1 - from);
        out += QLatin1Char('\'');
        from = quote + 1;
    }
    out += QStringView(t.text).mid(from);
    out += QLatin1Char('\'');
}

// Stand-ins for the literals while a shape is learnt: values no rule of the translator reacts to, and
// that cannot be mistaken for any other part of the statement.
QString sentinelText(size_t i)
{
    return QChar(1) + QString::number(i) + QChar(1);
}

QString sentinelNumber(size_t i)
{
    return QString::number(791900001LL + qint64(i));
}

bool sameSlots(const ColumnTexts& a, const ColumnTexts& b)
{
    if (a.table != b.table || a.places.size() != b.places.size() || a.tokens.size() != b.tokens.size() ||
        a.ordered != b.ordered)
        return false;
    for (size_t k = 0; k < a.places.size(); ++k)
        if (a.places[k].token != b.places[k].token || a.places[k].end != b.places[k].end ||
            a.places[k].column != b.places[k].column || a.places[k].position != b.places[k].position ||
            a.places[k].compared != b.places[k].compared || a.places[k].qualifier != b.places[k].qualifier ||
            a.places[k].bound != b.places[k].bound || a.places[k].ownType != b.places[k].ownType ||
            a.places[k].valueType != b.places[k].valueType ||
            a.places[k].beside != b.places[k].beside ||
            a.places[k].besideQualifier != b.places[k].besideQualifier)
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
    // per literal: its stand-in when it is written inside that token (a conversion's length in its type text)
    std::vector<QString> insideTexts;
    size_t literalCount = 0;
};

std::optional<QString> ShapeCache::keyOf(const QString& tsql, const LexResult& lex)
{
    if (lex.unterminated)
        return std::nullopt;
    std::optional<bool> procedureCall; // looked for once a decimal comes
    std::optional<bool> digits;        // looked for once an integer comes
    QString key;
    key.reserve(tsql.size() + 32); // a literal's marks may make the key a little longer than the text
    int from = 0;
    for (size_t k = 0; k < lex.tokens.size(); ++k) {
        const Token& t = lex.tokens[k];
        if (!isLiteral(t))
            continue;
        const QStringView piece = QStringView(tsql).mid(from, t.pos - from);
        if (t.kind == Token::Number && !procedureCall && isDecimal(t.text))
            procedureCall = std::any_of(lex.tokens.begin(), lex.tokens.end(),
                                        [](const Token& x) { return x.is("EXEC") || x.is("EXECUTE"); });
        if (valueMatters(lex.tokens, k, procedureCall.value_or(false)) || holdsMarker(piece))
            return std::nullopt;
        key += piece;
        const bool decimal = t.kind == Token::Number && isDecimal(t.text);
        if (t.kind == Token::Number && !decimal && !digits)
            digits = digitsDecideTypes(lex.tokens);
        if (decimal || (t.kind == Token::Number && *digits)) {
            key += QChar(4);
            key += formOf(t.text);
            key += QChar(4);
        } else {
            key += QChar(t.kind == Token::String ? 1 : t.kind == Token::NString ? 2 : 3);
            if (t.kind != Token::Number && looksLikeDate(t.text)) {
                key += QChar(5);
                key += dateFormOf(t.text);
                key += QChar(5);
            }
        }
        from = t.end;
    }
    if (from == 0 || holdsMarker(QStringView(tsql).mid(from)))
        return std::nullopt;
    key += QStringView(tsql).mid(from);
    return key;
}

Admitted<Program> ShapeCache::instantiate(const QString& key, const LexResult& lex) const
{
    const auto it = shapes_.constFind(key);
    if (it == shapes_.constEnd() || !it.value()->shared)
        return {};
    const Shape& shape = *it.value();
    const std::vector<const Token*> literals = literalsOf(lex);
    if (literals.size() != shape.literalCount)
        return {};
    Step step = shape.step;
    // the text is written once into a string of its size
    qsizetype size = 0;
    for (const QString& piece : shape.pieces)
        size += piece.size();
    for (const size_t h : shape.holes) {
        const Token& t = *literals[h];
        size += t.text.size() + (t.kind == Token::Number ? 0 : 2 + t.text.count(QLatin1Char('\'')));
    }
    step.sql = QString();
    step.sql.reserve(size);
    step.sql += shape.pieces[0];
    for (size_t h = 0; h < shape.holes.size(); ++h) {
        appendRendered(step.sql, *literals[shape.holes[h]]);
        step.sql += shape.pieces[h + 1];
    }
    step.utf8 = step.sql.toUtf8();
    if (shape.step.texts) {
        auto texts = std::make_shared<ColumnTexts>(*shape.step.texts);
        for (size_t i = 0; i < literals.size(); ++i) {
            QString& token = texts->tokens[shape.textTokens[i]].text;
            if (shape.insideTexts[i].isEmpty())
                token = literals[i]->text;
            else
                token.replace(shape.insideTexts[i], literals[i]->text);
        }
        step.texts = std::move(texts);
    }
    auto program = std::make_shared<Program>();
    program->push_back(std::move(step));
    return Admitted<Program>(std::move(program));
}

namespace {

// A stand-in of the literal's form for the i-th literal: its digits (with `zeros`, its zeros too; without,
// its zeros are kept) made from a counter, all else kept; found nowhere in the text (so unlike the
// literal) and unlike the other stand-ins.
QString sentinelOfForm(const QString& literal, bool zeros, size_t i, const QString& tsql,
                       const std::vector<QString>& taken)
{
    const QChar low = zeros ? u'0' : u'1';
    const int base = zeros ? 10 : 9;
    for (qint64 seed = qint64(i) * 131 + 7, last = seed + 64; seed < last; ++seed) {
        QString stand = literal;
        qint64 n = seed;
        for (QChar& c : stand) {
            if (c >= low && c <= u'9') {
                c = QChar(low.unicode() + int(n % base));
                n /= base;
            }
        }
        if (!tsql.contains(stand) && std::find(taken.begin(), taken.end(), stand) == taken.end())
            return stand;
    }
    return QString();
}

// The stand-in of each literal, as its token reads (a text's without its quotes); empty when one is
// already in the text or none fits.
std::vector<QString> standIns(const QString& tsql, const std::vector<const Token*>& literals,
                              bool integerForms)
{
    std::vector<QString> out;
    out.reserve(literals.size());
    for (size_t i = 0; i < literals.size(); ++i) {
        const Token& t = *literals[i];
        QString stand;
        if (t.kind != Token::Number)
            stand = looksLikeDate(t.text) ? sentinelOfForm(t.text, true, i, tsql, out) : sentinelText(i);
        else
            stand = isDecimal(t.text) || integerForms ? sentinelOfForm(t.text, false, i, tsql, out)
                                                      : sentinelNumber(i);
        if (stand.isEmpty() || (t.kind == Token::Number && tsql.contains(stand)))
            return {};
        out.push_back(std::move(stand));
    }
    return out;
}

// The text again with every literal replaced by its stand-in.
QString withSentinels(const QString& tsql, const std::vector<const Token*>& literals,
                      const std::vector<QString>& stands)
{
    QString out;
    int from = 0;
    for (size_t i = 0; i < literals.size(); ++i) {
        const Token& t = *literals[i];
        out += QStringView(tsql).mid(from, t.pos - from);
        if (t.kind == Token::Number)
            out += stands[i];
        else
            out += (t.kind == Token::NString ? QLatin1String("N'") : QLatin1String("'")) + stands[i] +
                   QLatin1Char('\'');
        from = t.end;
    }
    return out.append(QStringView(tsql).mid(from));
}

// Whether a character may touch a number in SQL text without being part of it or of a name.
bool endsNumber(const QString& sql, qsizetype at)
{
    if (at < 0 || at >= sql.size())
        return true;
    const QChar c = sql[at];
    return !(c.isLetterOrNumber() || c == u'.' || c == u'_' || c == u'@' || c == u'#' || c == u'$');
}

// Where a stand-in is written in the SQLite text; -1 unless exactly once. A short decimal counts only
// where it stands alone, not as part of another number or a name.
qsizetype onlyPlace(const QString& sql, const QString& written, bool decimal)
{
    qsizetype found = -1;
    for (qsizetype at = sql.indexOf(written); at >= 0; at = sql.indexOf(written, at + 1)) {
        if (decimal && !(endsNumber(sql, at - 1) && endsNumber(sql, at + written.size())))
            continue;
        if (found >= 0)
            return -1;
        found = at;
    }
    return found;
}

// Cuts the stand-ins' SQLite text at its holes; false unless each stand-in is found there exactly once.
bool cutHoles(const QString& sql, const std::vector<const Token*>& literals,
              const std::vector<QString>& stands, bool integerForms, std::vector<QString>* pieces,
              std::vector<size_t>* holes)
{
    std::vector<std::pair<qsizetype, size_t>> found; // position, literal
    std::vector<qsizetype> lengths(literals.size());
    for (size_t i = 0; i < literals.size(); ++i) {
        const bool number = literals[i]->kind == Token::Number;
        const QString written = number ? stands[i] : quoteLiteral(stands[i]);
        const qsizetype at =
            onlyPlace(sql, written, number && (integerForms || isDecimal(literals[i]->text)));
        if (at < 0)
            return false;
        found.emplace_back(at, i);
        lengths[i] = written.size();
    }
    std::sort(found.begin(), found.end());
    qsizetype from = 0;
    for (const auto& [at, i] : found) {
        if (at < from) // two holes overlap
            return false;
        pieces->push_back(sql.mid(from, at - from));
        holes->push_back(i);
        from = at + lengths[i];
    }
    pieces->push_back(sql.mid(from));
    return true;
}

// Where each stand-in sits among the tokens of the column checks; false unless once each. A number not
// found as a token of its own may be written inside one text (a conversion's type, 'varchar(n)').
bool findTextTokens(const ColumnTexts& texts, const std::vector<const Token*>& literals,
                    const std::vector<QString>& stands, std::vector<size_t>* at, std::vector<QString>* inside)
{
    for (size_t i = 0; i < literals.size(); ++i) {
        const bool number = literals[i]->kind == Token::Number;
        size_t hits = 0;
        for (size_t k = 0; k < texts.tokens.size(); ++k) {
            const Token& t = texts.tokens[k];
            if ((t.kind == Token::Number) == number && t.text == stands[i]) {
                ++hits;
                at->push_back(k);
            }
        }
        inside->emplace_back();
        for (size_t k = 0; number && hits == 0 && k < texts.tokens.size(); ++k) {
            const Token& t = texts.tokens[k];
            if (t.kind == Token::String && t.text.count(stands[i]) == 1) {
                ++hits;
                at->push_back(k);
                inside->back() = stands[i];
            }
        }
        if (hits != 1)
            return false;
    }
    return true;
}

} // namespace

bool ShapeCache::metBefore(const QString& key)
{
    if (met_.contains(key))
        return true;
    if (met_.size() >= kShapeLimit)
        met_.clear();
    met_.insert(key);
    return false;
}

void ShapeCache::learn(const QString& key, const QString& tsql, const LexResult& lex,
                       const Admitted<Program>& admitted, const QString& currentDb, DateOrder order)
{
    const Program& translated = *admitted;
    if (shapes_.size() >= kShapeLimit)
        shapes_.clear();
    auto shape = std::make_shared<Shape>();
    shapes_.insert(key, shape);
    const std::vector<const Token*> literals = literalsOf(lex);
    if (translated.size() != 1 || translated[0].kind != Step::Sql)
        return;
    const bool integerForms = digitsDecideTypes(lex.tokens);
    const std::vector<QString> stands = standIns(tsql, literals, integerForms);
    if (stands.size() != literals.size())
        return;
    Program learnt = translate(withSentinels(tsql, literals, stands), currentDb, order);
    inlineCatalogViews(learnt, lex);
    if (learnt.size() != 1 || learnt[0].kind != Step::Sql || learnt[0].rows != translated[0].rows ||
        learnt[0].missingNative != translated[0].missingNative || learnt[0].attach != translated[0].attach ||
        bool(learnt[0].texts) != bool(translated[0].texts))
        return;
    shape->literalCount = literals.size();
    if (!cutHoles(learnt[0].sql, literals, stands, integerForms, &shape->pieces, &shape->holes))
        return;
    if (learnt[0].texts &&
        (!sameSlots(*learnt[0].texts, *translated[0].texts) ||
         !findTextTokens(*learnt[0].texts, literals, stands, &shape->textTokens, &shape->insideTexts)))
        return;
    shape->step = learnt[0];
    shape->shared = true;
    // The text's own translation must come out of the shape, or the shape is not shared.
    const Admitted<Program> check = instantiate(key, lex);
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
