// A binary value compared with a text converts to the text's type (bytes as a varchar's characters, an
// nvarchar's pairs), and a binary literal beside a binary value is its bytes, never the number SQLite reads.
// The other conversions between compared values are written from their bound types (Binder.cpp).

#include "dbaccess/dialect/translate/Binder.h"
#include "dbaccess/dialect/translate/OperatorTypes.h"
#include "dbaccess/dialect/translate/Translation.h"

#include <algorithm>
#include <map>
#include <optional>

namespace dialect::detail {

namespace {

// Whether [from, to) is binary by its form: a conversion to a binary type, or HASHBYTES.
bool binaryByForm(const Toks& t, size_t from, size_t to)
{
    if (to < from + 3 || !t[from + 1].isOp("(") || matchParen(t, from + 1) != to - 1)
        return false;
    if (t[from].is("HASHBYTES") ||
        t[from].text.compare(QLatin1String("tsql_hashbytes"), Qt::CaseInsensitive) == 0)
        return true;
    if (!t[from].is("TSQL_CONVERT") || t[from + 2].kind != Token::String)
        return false;
    int length = 0;
    int scale = -1;
    return isBinaryType(baseType(t[from + 2].text, &length, &scale));
}

bool hexLiteral(const Token& x)
{
    return x.kind == Token::Number && x.text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive);
}

// A binary value compared with a text converts to the text's type, as the server's precedence says (bytes as
// a varchar's characters, an nvarchar's pairs): beside a text variable by its declaration, beside a column or
// a schema function's result by the type it is declared with when the statement runs (a binary literal beside
// a column is left to the column's own rule, Dml.cpp's compared texts); a binary literal beside a binary
// value is its bytes, never the number SQLite reads. The edits by their operand's first token.
struct BinaryEdit {
    size_t end;
    std::vector<Token> with;
};

class BinaryOperands {
public:
    explicit BinaryOperands(const Toks& t) : t(t) {}

    void compared(Range a, Range b);

    std::map<size_t, BinaryEdit> edits;

private:
    // The arguments that name the declared type of the column or schema function's result at r: its tables
    // and name, or no tables and the function's name; none for anything else.
    QStringList declaredBy(Range r, bool* call);
    // The binary operand at a given to `call` (its name and opening parenthesis, maybe arguments before), then
    // the texts `after`.
    void wrap(Range a, std::vector<Token> call, const QStringList& after = {});
    // [from, to) as written, a binary literal as its bytes.
    std::vector<Token> operand(Range r) const
    {
        if (r.second == r.first + 1 && hexLiteral(t[r.first]))
            return {raw(blobLiteral(t[r.first].text), t[r.first].spaceBefore)};
        return {t.begin() + qsizetype(r.first), t.begin() + qsizetype(r.second)};
    }

    const Toks& t;
    std::optional<StatementTables> tables;
};

QStringList BinaryOperands::declaredBy(Range r, bool* call)
{
    const auto [from, to] = r;
    *call = to > from + 2 && isSchemaFunction(t[from]) && t[from + 1].isOp("(") && matchParen(t, from + 1) == to - 1;
    if (*call)
        return {QString(), t[from].text};
    QString qualifier;
    QString name;
    if (!plainColumn(t, r, &qualifier, &name))
        return {};
    if (!tables)
        tables.emplace(t);
    const QString in = tables->candidates(qualifier);
    return in.isEmpty() ? QStringList() : QStringList{in, name};
}

void BinaryOperands::wrap(Range a, std::vector<Token> call, const QStringList& after)
{
    call.front().spaceBefore = t[a.first].spaceBefore;
    const std::vector<Token> value = operand(a);
    call.insert(call.end(), value.begin(), value.end());
    call[2].spaceBefore = false;
    for (const QString& arg : after)
        call.insert(call.end(), {op(","), str(arg)});
    call.push_back(op(")"));
    edits[a.first] = {a.second, std::move(call)};
}

void BinaryOperands::compared(Range a, Range b)
{
    for (int side = 0; side < 2; ++side, std::swap(a, b)) {
        const bool byForm = binaryByForm(t, a.first, a.second);
        if (!byForm && !(a.second == a.first + 1 && hexLiteral(t[a.first])))
            continue;
        const Token& x = t[b.first];
        const bool alone = b.second == b.first + 1;
        if (byForm && alone && hexLiteral(x)) {
            edits[b.first] = {b.second, operand(b)};
            return;
        }
        if (alone && x.kind == Token::Variable && !x.text.startsWith(QLatin1String("@@"))) {
            int length = 0;
            int scale = -1;
            const QString type = baseType(declaredTypeOf(x), &length, &scale);
            if (isCharType(type))
                wrap(a,
                     {raw(QStringLiteral("tsql_convert")), op("("),
                      str(type.startsWith(QLatin1Char('n')) ? QStringLiteral("nvarchar(max)")
                                                            : QStringLiteral("varchar(max)")),
                      op(",")});
            return;
        }
        bool call = false;
        if (const QStringList declared = declaredBy(b, &call); !declared.isEmpty() && (byForm || call)) {
            wrap(a, {raw(QStringLiteral("tsql_binary_text")), op("(")}, declared);
            return;
        }
    }
}

// The binary operands of the bound comparisons rewritten as BinaryOperands says (the statement's binding is
// the one its other conversions read next).
Toks binaryCompared(Toks t)
{
    BinaryOperands binary(t);
    for (const BoundNode& n : boundPredicates(t))
        if (n.kind == BoundNode::Compare)
            binary.compared(n.children[0].range, n.children[1].range);
    if (binary.edits.empty())
        return t;
    Toks out;
    out.reserve(t.size() + 8 * binary.edits.size());
    for (size_t k = 0; k < t.size(); ++k) {
        const auto e = binary.edits.find(k);
        if (e == binary.edits.end()) {
            out.push_back(t[k]);
            continue;
        }
        out.insert(out.end(), e->second.with.begin(), e->second.with.end());
        k = e->second.end - 1;
    }
    return out;
}

} // namespace

Toks convertBinaryOperands(Toks t)
{
    return binaryCompared(std::move(t));
}

} // namespace dialect::detail
