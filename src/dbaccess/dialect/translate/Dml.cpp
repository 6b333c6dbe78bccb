#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect::detail {

namespace {

bool bindsTighter(const Token& t)
{
    return t.kind == Token::Op && (t.isOp("+") || t.isOp("-") || t.isOp("*") || t.isOp("/") || t.isOp("%") ||
                                   t.isOp("||") || t.isOp("->") || t.isOp("->>") || t.isOp("."));
}

// The value of a written item [from, to) that its column's type may change: a text or number literal
// (a date column reads it as a date; a money or decimal column rounds the number), or a computed value
// (rounded by such a column), or a plain column (a date column reads its value as a date), or a variable (the
// column's rule stores it, as any value). A select item's alias is not part of its value. Nothing for NULL,
// DEFAULT or a parameter.
std::optional<ColumnTexts::Slot> writtenValue(const Toks& t, size_t from, size_t to, bool selectItem)
{
    if (from >= to)
        return std::nullopt;
    if (selectItem) {
        const size_t as = findTop(t, from, to, "AS");
        if (as != npos)
            to = as;
        else if (to - from >= 2 && t[to - 1].isName() && !t[to - 1].is("END") && t[to - 2].kind != Token::Op &&
                 !t[to - 2].is("COLLATE"))
            --to; // an alias written without AS
    }
    ColumnTexts::Slot slot;
    slot.token = from;
    slot.end = to;
    const bool signedNumber =
        to - from == 2 && (t[from].isOp("-") || t[from].isOp("+")) && t[from + 1].kind == Token::Number;
    if ((to - from == 1 && (t[from].kind == Token::String || t[from].kind == Token::Number)) || signedNumber)
        return slot;
    if (to - from == 1 && t[from].kind == Token::Variable && !t[from].text.startsWith(QLatin1String("@@"))) {
        slot.variable = true;
        return slot;
    }
    slot.plain = (to - from == 1 && t[from].isName()) ||
                 (to - from == 3 && t[from].isName() && t[from + 1].isOp(".") && t[from + 2].isName());
    if ((to - from == 1 && !slot.plain) || t[from].is("NULL") || t[from].is("DEFAULT"))
        return std::nullopt;
    if (to - from == 3 && t[from].isName() && t[from + 1].isOp(".") && !slot.plain)
        return std::nullopt;
    QString type = numberTypeTextOf(t, from, to);
    if (type == QLatin1String("?"))
        type = rewrittenNumberType(t, from, to);
    // a subquery's value is of its one item's type
    if (type == QLatin1String("?") && to - from > 3 && t[from].isOp("(") && t[from + 1].is("SELECT") &&
        matchParen(t, from) == to - 1) {
        const size_t end = std::min(findTop(t, from + 2, to - 1, "FROM"), to - 1);
        const auto items = splitCommas(t, from + 2, end);
        if (items.size() == 1 && items[0].second > items[0].first && !t[items[0].first].is("DISTINCT") &&
            !t[items[0].first].is("TOP"))
            if (const auto item = writtenValue(t, items[0].first, items[0].second, true))
                type = item->numberType.isEmpty() ? type : item->numberType;
    }
    if (type != QLatin1String("?") && !type.startsWith(QLatin1Char('i')))
        slot.numberType = type;
    if (const QStringList parts = expressionTypeParts(t, from, to);
        parts.size() == 1 &&
        (parts[0].startsWith(QLatin1String("nc")) ||
         (parts[0].startsWith(QLatin1Char('t')) && dateKind(QStringView(parts[0]).mid(1)) != DateKind::None)))
        slot.valueType = parts[0];
    return slot;
}

// Texts compared with a plain column, which a date column reads as a date and a number column converts to
// its number (an amount column to its last digit): col op 'text', 'text' op col, col [NOT] BETWEEN 'a' AND
// 'b', col [NOT] IN ('a', ...).
void comparedDates(const Toks& t, ColumnTexts& texts)
{
    const auto isComparison = [](const Token& x) {
        return x.isOp("=") || x.isOp("<>") || x.isOp("!=") || x.isOp("<") || x.isOp(">") || x.isOp("<=") ||
               x.isOp(">=");
    };
    // `any`: every text compared, which a number column converts (an assignment's only a date column reads)
    const auto searchedTextAt = [&](size_t k, bool any) {
        Decimal wide;
        return k < t.size() && t[k].kind == Token::String &&
               (any || looksLikeDate(t[k].text) ||
                (t[k].text.size() >= 16 && exact::parse(t[k].text, &wide) && exact::needsWideForm(wide))) &&
               !(k + 1 < t.size() && bindsTighter(t[k + 1])) && !(k > 0 && bindsTighter(t[k - 1]));
    };
    // The plain column ending at `last` (a name, maybe qualified), when nothing binds it to more.
    const auto columnBefore = [&](size_t last, ColumnTexts::Slot* slot) {
        if (last >= t.size() || !t[last].isName())
            return false;
        size_t first = last;
        if (last >= 2 && t[last - 1].isOp(".") && t[last - 2].isName()) {
            first = last - 2;
            slot->qualifier = t[first].text;
        }
        slot->column = t[last].text;
        return !(first > 0 && bindsTighter(t[first - 1]));
    };
    const auto columnAfter = [&](size_t first, ColumnTexts::Slot* slot) {
        if (first >= t.size() || !t[first].isName())
            return false;
        size_t last = first;
        if (first + 2 < t.size() && t[first + 1].isOp(".") && t[first + 2].isName()) {
            last = first + 2;
            slot->qualifier = t[first].text;
        }
        slot->column = t[last].text;
        return !(last + 1 < t.size() && (bindsTighter(t[last + 1]) || t[last + 1].isOp("(")));
    };
    const auto add = [&](size_t token, const ColumnTexts::Slot& where) {
        ColumnTexts::Slot slot = where;
        slot.token = token;
        slot.end = token + 1;
        slot.compared = true;
        texts.places.push_back(slot);
    };
    // The number type of [from, to) of numbers, signed or not: a literal, a computed number, or nothing.
    const auto numberType = [&](size_t from, size_t to) {
        size_t first = from;
        while (first < to && (t[first].isOp("-") || t[first].isOp("+")))
            ++first;
        if (first >= to || operandEnd(t, first) != to)
            return QString();
        return comparedNumberType(t, first, to);
    };
    // The operand from `from` on, signs included: its end, or npos when none starts there.
    const auto rightOperand = [&](size_t from) {
        size_t first = from;
        while (first < t.size() && (t[first].isOp("-") || t[first].isOp("+")))
            ++first;
        const size_t end = first < t.size() ? operandEnd(t, first) : first;
        return end == first ? npos : end;
    };
    // The number type that converts a text beside all of several numbers: the highest by precedence.
    const auto wider = [](const QString& a, const QString& b) {
        static const QStringList order = {QStringLiteral("int"), QStringLiteral("bigint"),
                                          QStringLiteral("numeric"), QStringLiteral("float")};
        return order.indexOf(a) >= order.indexOf(b) ? a : b;
    };
    const auto columnStart = [&](size_t last) {
        return last >= 2 && t[last - 1].isOp(".") ? last - 2 : last;
    };
    // The column [first, last] compared with numbers of `type`, or with the column `beside`.
    const auto addColumn = [&](size_t first, size_t last, const QString& type,
                               const ColumnTexts::Slot* beside = nullptr) {
        ColumnTexts::Slot slot;
        slot.token = first;
        slot.end = last + 1;
        slot.column = t[last].text;
        if (last == first + 2)
            slot.qualifier = t[first].text;
        slot.compared = true;
        slot.comparedNumber = type;
        if (beside) {
            slot.beside = beside->column;
            slot.besideQualifier = beside->qualifier;
        }
        texts.places.push_back(slot);
    };
    // A plain column compared with numbers at k: col op n, n op col, col [NOT] BETWEEN n AND m, col [NOT] IN
    // (n, ...), where a number is a literal or computed of numbers; or with another plain column: col op col.
    const auto numberComparison = [&](size_t k) {
        ColumnTexts::Slot where;
        const size_t before =
            t[k].is("BETWEEN") || t[k].is("IN") ? (t[k - 1].is("NOT") && k >= 2 ? k - 2 : k - 1) : k - 1;
        if (isComparison(t[k])) {
            const bool columnLeft = columnBefore(before, &where);
            const size_t end = rightOperand(k + 1);
            ColumnTexts::Slot after;
            const bool columnRight = end != npos && columnAfter(k + 1, &after) &&
                                     end == (after.qualifier.isEmpty() ? k + 2 : k + 4);
            if (columnLeft && columnRight) {
                addColumn(columnStart(before), before, QString(), &after);
                addColumn(k + 1, end - 1, QString(), &where);
                return true;
            }
            if (columnLeft && end != npos) {
                if (const QString type = numberType(k + 1, end); !type.isEmpty()) {
                    addColumn(columnStart(before), before, type);
                    return true;
                }
            }
            if (columnRight) {
                size_t from = operandStart(t, k);
                while (from > 0 && (t[from - 1].isOp("-") || t[from - 1].isOp("+")))
                    --from;
                if (const QString type = from < k ? numberType(from, k) : QString(); !type.isEmpty()) {
                    addColumn(k + 1, end - 1, type);
                    return true;
                }
            }
        }
        if (t[k].is("BETWEEN") && columnBefore(before, &where)) {
            const size_t low = rightOperand(k + 1);
            const size_t high =
                low != npos && low < t.size() && t[low].is("AND") ? rightOperand(low + 1) : npos;
            const QString lowType = high != npos ? numberType(k + 1, low) : QString();
            const QString highType = lowType.isEmpty() ? QString() : numberType(low + 1, high);
            if (!highType.isEmpty()) {
                addColumn(columnStart(before), before, wider(lowType, highType));
                return true;
            }
        }
        if (t[k].is("IN") && k + 1 < t.size() && t[k + 1].isOp("(") && columnBefore(before, &where)) {
            const size_t close = matchParen(t, k + 1);
            QString type;
            if (close != npos && close > k + 2) {
                for (const Range& item : splitCommas(t, k + 2, close)) {
                    const QString one = numberType(item.first, item.second);
                    if (one.isEmpty()) {
                        type.clear();
                        break;
                    }
                    type = type.isEmpty() ? one : wider(type, one);
                }
            }
            if (!type.isEmpty()) {
                addColumn(columnStart(before), before, type);
                return true;
            }
        }
        return false;
    };
    // An UPDATE's SET list assigns with the `=` after each column: no comparison there (a subquery of the
    // list compares).
    std::vector<size_t> assignments;
    const size_t set = !t.empty() && t[0].is("UPDATE") ? findTop(t, 1, t.size(), "SET") : npos;
    if (set != npos) {
        const size_t setEnd = std::min(
            {findTop(t, set + 1, t.size(), "FROM"), findTop(t, set + 1, t.size(), "WHERE"), t.size()});
        for (const Range& item : splitCommas(t, set + 1, setEnd)) {
            size_t eq = item.first;
            while (eq < item.second && !t[eq].isOp("="))
                ++eq;
            assignments.push_back(eq);
        }
    }
    // A binary literal compared with a plain column: the column's type says whether it is bytes or a number.
    const auto hexAt = [&](size_t k) {
        return k < t.size() && t[k].kind == Token::Number &&
               t[k].text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive) &&
               !(k + 1 < t.size() && bindsTighter(t[k + 1])) && !(k > 0 && bindsTighter(t[k - 1]));
    };
    // Whether the operand at k begins a search condition's comparison (not a select item's alias or
    // assignment).
    const auto inCondition = [&](size_t k) {
        return k > 0 && (t[k - 1].is("WHERE") || t[k - 1].is("AND") || t[k - 1].is("OR") || t[k - 1].is("ON") ||
                         t[k - 1].is("WHEN") || t[k - 1].is("NOT") || t[k - 1].is("HAVING") ||
                         t[k - 1].isOp("("));
    };
    // A text variable compared with a plain column: a uniqueidentifier column reads it as one.
    const auto textVariableAt = [&](size_t k) {
        int length = 0;
        int scale = 0;
        return k < t.size() && t[k].kind == Token::Variable && !t[k].text.startsWith(QLatin1String("@@")) &&
               isCharType(baseType(declaredTypeOf(t[k]).toLower(), &length, &scale)) &&
               !(k + 1 < t.size() && bindsTighter(t[k + 1])) && !(k > 0 && bindsTighter(t[k - 1]));
    };
    for (size_t k = 1; k < t.size(); ++k) {
        ColumnTexts::Slot where;
        const bool assignment = std::find(assignments.begin(), assignments.end(), k) != assignments.end();
        if (isComparison(t[k]) && !assignment && textVariableAt(k + 1) && columnBefore(k - 1, &where) &&
            inCondition(columnStart(k - 1))) {
            where.variable = true;
            add(k + 1, where);
            continue;
        }
        if (isComparison(t[k]) && !assignment && textVariableAt(k - 1) && inCondition(k - 1) &&
            columnAfter(k + 1, &where)) {
            where.variable = true;
            add(k - 1, where);
            continue;
        }
        if (isComparison(t[k]) && hexAt(k + 1) && columnBefore(k - 1, &where))
            add(k + 1, where);
        else if (isComparison(t[k]) && hexAt(k - 1) && columnAfter(k + 1, &where))
            add(k - 1, where);
        else if (t[k].is("IN") && k + 1 < t.size() && t[k + 1].isOp("(") &&
                 columnBefore(t[k - 1].is("NOT") && k >= 2 ? k - 2 : k - 1, &where)) {
            const size_t close = matchParen(t, k + 1);
            for (size_t i = k + 2; close != npos && i < close && (t[i + 1].isOp(",") || i + 1 == close);
                 i += 2)
                if (hexAt(i))
                    add(i, where);
        }
        where = {};
        const bool assigning = std::find(assignments.begin(), assignments.end(), k) != assignments.end();
        if (!assigning && (isComparison(t[k]) || t[k].is("BETWEEN") || t[k].is("IN")) && numberComparison(k))
            continue;
        if (t[k].is("BETWEEN") && searchedTextAt(k + 1, true) && k + 3 < t.size() && t[k + 2].is("AND") &&
            searchedTextAt(k + 3, true) &&
            columnBefore(t[k - 1].is("NOT") && k >= 2 ? k - 2 : k - 1, &where)) {
            add(k + 1, where);
            add(k + 3, where);
        } else if (isComparison(t[k]) && searchedTextAt(k + 1, !assigning) && columnBefore(k - 1, &where)) {
            add(k + 1, where);
        } else if (isComparison(t[k]) && searchedTextAt(k - 1, !assigning) && columnAfter(k + 1, &where)) {
            add(k - 1, where);
        } else if (t[k].is("IN") && k + 1 < t.size() && t[k + 1].isOp("(") &&
                   columnBefore(t[k - 1].is("NOT") && k >= 2 ? k - 2 : k - 1, &where)) {
            // col [NOT] IN ('a', 'b', ...): each text of the list
            const size_t close = matchParen(t, k + 1);
            for (size_t i = k + 2; close != npos && i < close; i += 2) {
                if (t[i].kind != Token::String || !(t[i + 1].isOp(",") || i + 1 == close))
                    break;
                add(i, where);
            }
        }
    }
    if (texts.places.empty() || !texts.sources.empty())
        return;
    for (size_t k = 0; k < t.size(); ++k) {
        if (!t[k].is("FROM") && !t[k].is("UPDATE") && !t[k].is("INTO"))
            continue;
        size_t end = k + 1;
        for (int depth = 0; end < t.size(); ++end) {
            if (t[end].isOp("("))
                ++depth;
            else if (t[end].isOp(")") && --depth < 0)
                break;
            else if (depth == 0 && (t[end].is("WHERE") || t[end].is("SET") || t[end].is("GROUP") ||
                                    t[end].is("ORDER") || t[end].is("UNION") || t[end].is("HAVING") ||
                                    t[end].is("VALUES") || t[end].is("SELECT")))
                break;
        }
        for (const Source& s : fromSources(t, k + 1, end))
            texts.sources.push_back({s.name, s.alias});
    }
}

} // namespace

// The values of an INSERT's VALUES rows or of the select list that feeds it.
std::shared_ptr<ColumnTexts> insertTexts(const Toks& t)
{
    auto texts = std::make_shared<ColumnTexts>();
    size_t k = 1;
    if (k < t.size() && t[k].is("INTO"))
        ++k;
    texts->table = readObject(t, k, nullptr);
    QStringList columns;
    if (k + 1 < t.size() && t[k].isOp("(") && !t[k + 1].is("SELECT") && !t[k + 1].is("WITH")) {
        const size_t close = matchParen(t, k);
        if (close == npos)
            return nullptr;
        for (const auto& part : splitCommas(t, k + 1, close))
            columns << t[part.first].text;
        k = close + 1;
    }
    auto add = [&](const std::vector<std::pair<size_t, size_t>>& items, bool selectItems) {
        for (size_t i = 0; i < items.size(); ++i) {
            std::optional<ColumnTexts::Slot> slot =
                writtenValue(t, items[i].first, items[i].second, selectItems);
            if (!slot)
                continue;
            if (columns.isEmpty())
                slot->position = int(i);
            else
                slot->column = columns.value(int(i));
            if (!columns.isEmpty() && slot->column.isEmpty())
                continue;
            texts->places.push_back(*slot);
        }
    };
    if (k < t.size() && t[k].isOp("(") && k + 1 < t.size() && t[k + 1].is("SELECT"))
        ++k;
    if (k < t.size() && t[k].is("VALUES")) {
        for (++k; k < t.size() && t[k].isOp("(");) {
            const size_t close = matchParen(t, k);
            if (close == npos)
                break;
            add(splitCommas(t, k + 1, close), false);
            k = close + 1;
            if (k < t.size() && t[k].isOp(","))
                ++k;
        }
    } else if (k < t.size() && t[k].is("SELECT")) {
        ++k;
        if (k < t.size() && (t[k].is("DISTINCT") || t[k].is("ALL")))
            ++k;
        size_t end = findTop(t, k, t.size(), "FROM");
        for (const ListedWord w : WordList{"UNION", "WHERE", "LIMIT", "ORDER", "EXCEPT"})
            end = std::min(end, findTop(t, k, t.size(), w));
        add(splitCommas(t, k, std::min(end, t.size())), true);
        comparedDates(t, *texts);
    }
    return texts;
}

// An alias names its reference; a table name names the table's reference without an alias, or else its one
// reference (UPDATE t ... FROM t AS a writes a's rows).
int targetReference(const std::vector<Source>& sources, const QString& target)
{
    for (size_t i = 0; i < sources.size(); ++i)
        if (!sources[i].alias.isEmpty() && sameName(sources[i].alias, target))
            return int(i);
    int only = kTargetNotInFrom;
    for (size_t i = 0; i < sources.size(); ++i) {
        if (!sameName(sources[i].name, target))
            continue;
        if (sources[i].alias.isEmpty())
            return int(i);
        only = only == kTargetNotInFrom ? int(i) : kTargetAmbiguous;
    }
    return only;
}

QString updatedTable(const Toks& t)
{
    const size_t set = findTop(t, 1, t.size(), "SET");
    if (set == npos)
        return QString();
    size_t k = 1;
    QString table = readObject(t, k, nullptr);
    const size_t from = findTop(t, set + 1, t.size(), "FROM");
    const size_t where = findTop(t, from == npos ? set + 1 : from + 1, t.size(), "WHERE");
    if (from != npos) {
        const auto sources = fromSources(t, from + 1, where != npos ? where : t.size());
        if (const int at = targetReference(sources, table); at >= 0)
            return sources[size_t(at)].name;
    }
    return table;
}

QString deletedTable(const Toks& t)
{
    size_t k = 1;
    if (k + 1 < t.size() && t[k].is("TOP")) {
        k = t[k + 1].isOp("(") ? matchParen(t, k + 1) + 1 : k + 2;
        if (k == 0 || k >= t.size())
            return QString();
        if (t[k].is("PERCENT"))
            ++k;
    }
    if (k < t.size() && t[k].is("FROM"))
        ++k;
    const QString target = readObject(t, k, nullptr);
    if (k < t.size() && t[k].is("FROM")) {
        const size_t where = findTop(t, k + 1, t.size(), "WHERE");
        const auto sources = fromSources(t, k + 1, where != npos ? where : t.size());
        if (const int at = targetReference(sources, target); at >= 0)
            return sources[size_t(at)].name;
    }
    return target;
}

// The values of an UPDATE's SET list, and the table they go to.
std::shared_ptr<ColumnTexts> updateTexts(const Toks& t)
{
    const size_t set = findTop(t, 1, t.size(), "SET");
    if (set == npos)
        return nullptr;
    auto texts = std::make_shared<ColumnTexts>();
    texts->table = updatedTable(t);
    const size_t from = findTop(t, set + 1, t.size(), "FROM");
    const size_t where = findTop(t, from == npos ? set + 1 : from + 1, t.size(), "WHERE");
    const size_t setEnd = from != npos ? from : (where != npos ? where : t.size());
    for (const auto& item : splitCommas(t, set + 1, setEnd)) {
        size_t eq = item.first;
        while (eq < item.second && !t[eq].isOp("="))
            ++eq;
        if (eq == item.first || eq + 1 >= item.second)
            continue;
        std::optional<ColumnTexts::Slot> slot = writtenValue(t, eq + 1, item.second, false);
        if (!slot)
            continue;
        slot->column = t[eq - 1].text;
        texts->places.push_back(*slot);
    }
    if (where != npos)
        comparedDates(t, *texts);
    return texts;
}

// The date texts a SELECT or DELETE compares with columns.
std::shared_ptr<ColumnTexts> comparedTexts(const Toks& t)
{
    ColumnTexts texts;
    comparedDates(t, texts);
    return texts.places.empty() ? nullptr : std::make_shared<ColumnTexts>(std::move(texts));
}

namespace {

// An UPDATE's SET list with each column as written without its qualifier (SET a.col = ... -> SET col = ...):
// empty with ctx.failed when a column is set twice.
Toks assignsOf(const Toks& t, size_t set, size_t setEnd, Ctx& ctx)
{
    Toks assigns;
    for (size_t k = set + 1; k < setEnd; ++k) {
        const bool itemStart = k == set + 1 || (t[k - 1].isOp(",") && assigns.size() && true);
        if (itemStart && k + 3 < setEnd && t[k].isName() && t[k + 1].isOp(".") && t[k + 2].isName() &&
            t[k + 3].isOp("=")) {
            Token c = t[k + 2];
            c.spaceBefore = true;
            assigns.push_back(c);
            k += 2;
            continue;
        }
        assigns.push_back(t[k]);
    }
    QStringList assigned;
    for (const auto& item : splitCommas(assigns, 0, assigns.size())) {
        if (item.first + 1 >= item.second || !assigns[item.first + 1].isOp("="))
            continue;
        const QString& column = assigns[item.first].text;
        if (assigned.contains(column, Qt::CaseInsensitive)) {
            ctx.failed = true;
            ctx.error = errors::columnSetTwice(column);
            return {};
        }
        assigned << column;
    }
    return assigns;
}

// An UPDATE whose FROM clause [from + 1, fromEnd) holds its target `hit`, in the parts KeyMove names: the joined
// rows are computed apart and matched to the target by rowid.
bool updateInParts(const Toks& t, const Toks& assigns, const Source& hit, size_t from, size_t fromEnd,
                   size_t where, KeyMove* out, Ctx& ctx)
{
    const QString ref = quoteIdent(hit.alias.isEmpty() ? hit.name : hit.alias);
    QStringList sets;
    QStringList values;
    int n = 0;
    for (const auto& item : splitCommas(assigns, 0, assigns.size())) {
        size_t eq = item.first;
        while (eq < item.second && !assigns[eq].isOp("="))
            ++eq;
        if (eq >= item.second) {
            ctx.failed = true;
            ctx.error = errors::syntaxNear(QStringLiteral("SET"));
            return false;
        }
        const QString v = QStringLiteral("\"tsql_v%1\"").arg(++n);
        sets << sqlText(assigns, item.first, eq) + QLatin1String(" = \"tsql_src\".") + v;
        values << sqlText(assigns, eq + 1, item.second) + QLatin1String(" AS ") + v;
        out->columns << assigns[item.first].text;
    }
    out->head = QLatin1String("UPDATE ") + hit.table + QLatin1String(" AS \"tsql_target\" SET ") +
                sets.join(QLatin1String(", "));
    out->rowNumber = rowNumberOf(hit.name);
    out->rows.sql = QLatin1String("SELECT ") + ref + QLatin1Char('.') + out->rowNumber +
                    QLatin1String(" AS \"tsql_rowid\", ") +
                    values.join(QLatin1String(", ")) + QLatin1String(" FROM ") + sqlText(t, from + 1, fromEnd);
    if (where != npos)
        out->rows.sql += QLatin1Char(' ') + sqlText(t, where);
    out->table = hit.name;
    return true;
}

} // namespace

QString Translator::update(const Toks& t, Ctx& ctx)
{
    const size_t set = findTop(t, 1, t.size(), "SET");
    if (set == npos)
        return sqlText(t);
    size_t from = findTop(t, set + 1, t.size(), "FROM");
    const size_t where = findTop(t, from == npos ? set + 1 : from + 1, t.size(), "WHERE");
    const size_t setEnd = from != npos ? from : (where != npos ? where : t.size());
    const Toks assigns = assignsOf(t, set, setEnd, ctx);
    if (ctx.failed)
        return QString();
    size_t k = 1;
    QString targetSql;
    const QString target = readObject(t, k, &targetSql);
    QString out = QLatin1String("UPDATE ");
    if (from == npos) {
        out += targetSql + QLatin1String(" SET ") + sqlText(assigns);
        if (where != npos)
            out += QLatin1Char(' ') + sqlText(t, where);
        return out;
    }
    const size_t fromEnd = where != npos ? where : t.size();
    const auto sources = fromSources(t, from + 1, fromEnd);
    const int at = targetReference(sources, target);
    if (at == kTargetAmbiguous) {
        ctx.failed = true;
        ctx.error = errors::ambiguousTable(target);
        return QString();
    }
    if (at < 0) {
        out += targetSql + QLatin1String(" SET ") + sqlText(assigns) + QLatin1Char(' ') + sqlText(t, from);
        return out;
    }
    KeyMove parts;
    if (!updateInParts(t, assigns, sources[size_t(at)], from, fromEnd, where, &parts, ctx))
        return QString();
    return parts.head + QLatin1String(" FROM (") + parts.rows.sql +
           QLatin1String(") AS \"tsql_src\" WHERE \"tsql_target\".") + parts.rowNumber +
           QLatin1String(" = \"tsql_src\".\"tsql_rowid\"");
}

// The UPDATE [t] in parts, its target joined to its rows by a FROM clause that holds it (added when it holds
// none); the rows' query typed as any statement's.
std::optional<KeyMove> keyMoveOf(const Toks& t)
{
    const size_t set = findTop(t, 1, t.size(), "SET");
    if (set == npos)
        return std::nullopt;
    size_t k = 1;
    const QString target = readObject(t, k, nullptr);
    if (k > set)
        return std::nullopt;
    const Toks targetTokens(t.begin() + 1, t.begin() + long(k));
    size_t from = findTop(t, set + 1, t.size(), "FROM");
    Toks joined = t;
    if (from == npos) {
        const size_t where = findTop(t, set + 1, t.size(), "WHERE");
        const size_t at = where == npos ? t.size() : where;
        Toks add{word("FROM")};
        add.insert(add.end(), targetTokens.begin(), targetTokens.end());
        joined.insert(joined.begin() + long(at), add.begin(), add.end());
    } else {
        const size_t where = findTop(t, from + 1, t.size(), "WHERE");
        if (targetReference(fromSources(t, from + 1, where != npos ? where : t.size()), target) ==
            kTargetNotInFrom) {
            Toks add = targetTokens;
            add.push_back(op(","));
            joined.insert(joined.begin() + long(from + 1), add.begin(), add.end());
        }
    }
    const auto parts = [](const Toks& u) -> std::optional<KeyMove> {
        Ctx ctx;
        const size_t set = findTop(u, 1, u.size(), "SET");
        const size_t from = findTop(u, set + 1, u.size(), "FROM");
        const size_t where = findTop(u, from + 1, u.size(), "WHERE");
        const size_t fromEnd = where != npos ? where : u.size();
        const Toks assigns = assignsOf(u, set, from, ctx);
        size_t k = 1;
        const auto sources = fromSources(u, from + 1, fromEnd);
        const int at = targetReference(sources, readObject(u, k, nullptr));
        KeyMove move;
        if (ctx.failed || at < 0 ||
            !updateInParts(u, assigns, sources[size_t(at)], from, fromEnd, where, &move, ctx))
            return std::nullopt;
        return move;
    };
    std::optional<KeyMove> move = parts(joined);
    if (!move)
        return std::nullopt;
    move->rows.missingNative = 0;
    std::shared_ptr<ColumnTexts> texts = withOrderedOperands(joined, updateTexts(joined));
    if (texts && !(texts->places.empty() && texts->ordered.empty())) {
        texts->tokens = joined;
        texts->build = [parts](const Toks& changed) {
            const std::optional<KeyMove> m = parts(changed);
            return m ? m->rows.sql : QString();
        };
        move->rows.texts = std::move(texts);
    }
    return move;
}

QString Translator::del(const Toks& t, Ctx& ctx)
{
    size_t k = 1;
    if (k < t.size() && t[k].is("FROM"))
        ++k;
    QString targetSql;
    const QString target = readObject(t, k, &targetSql);
    if (k < t.size() && t[k].is("FROM")) {
        const size_t from = k;
        const size_t where = findTop(t, from + 1, t.size(), "WHERE");
        const size_t fromEnd = where != npos ? where : t.size();
        const auto sources = fromSources(t, from + 1, fromEnd);
        const int at = targetReference(sources, target);
        if (at == kTargetAmbiguous) {
            ctx.failed = true;
            ctx.error = errors::ambiguousTable(target);
            return QString();
        }
        // a table the clause does not hold is joined to it as itself: its rows the clause matches
        const Source* hit = at >= 0 ? &sources[size_t(at)] : nullptr;
        const QString ref = quoteIdent(hit ? (hit->alias.isEmpty() ? hit->name : hit->alias) : target);
        const QString row = rowNumberOf(hit ? hit->name : target);
        QString out = QLatin1String("DELETE FROM ") + (hit ? hit->table : targetSql) + QLatin1String(" WHERE ") +
                      row + QLatin1String(" IN (SELECT ") + ref + QLatin1Char('.') + row + QLatin1String(" FROM ") +
                      sqlText(t, from + 1, fromEnd);
        if (where != npos)
            out += QLatin1Char(' ') + sqlText(t, where);
        return out + QLatin1Char(')');
    }
    QString out = QLatin1String("DELETE FROM ") + targetSql;
    if (k < t.size())
        out += QLatin1Char(' ') + sqlText(t, k);
    return out;
}

QString Translator::insert(const Toks& t, Ctx& ctx)
{
    size_t k = 1;
    if (k < t.size() && t[k].is("INTO"))
        ++k;
    QString targetSql;
    readObject(t, k, &targetSql);
    QString out = QLatin1String("INSERT INTO ") + targetSql;
    if (k < t.size() && t[k].isOp("(") && k + 1 < t.size() && !t[k + 1].is("SELECT") &&
        !t[k + 1].is("WITH")) {
        const size_t close = matchParen(t, k);
        if (close == npos)
            return sqlText(t);
        out += QLatin1Char(' ') + sqlText(t, k, close + 1);
        k = close + 1;
    }
    if (k < t.size() && t[k].isOp("(") && k + 1 < t.size() && t[k + 1].is("SELECT")) {
        const size_t close = matchParen(t, k);
        if (close != npos) {
            out += QLatin1Char(' ') + sqlText(t, k + 1, close);
            k = close + 1;
        }
    }
    if (k < t.size() && (t[k].is("EXEC") || t[k].is("EXECUTE"))) {
        ctx.failed = true;
        ctx.error = errors::notOnEmbeddedEngine(QStringLiteral("INSERT ... EXEC"));
        return QString();
    }
    if (k < t.size())
        out += QLatin1Char(' ') + sqlText(t, k);
    return out;
}

namespace {

bool endsSelectList(const Token& t)
{
    for (const ListedWord w :
         WordList{"FROM", "INTO", "WHERE", "UNION", "EXCEPT", "INTERSECT", "GROUP", "ORDER", "HAVING", "LIMIT"})
        if (t.is(w))
            return true;
    return t.isOp(")") || t.isOp(";");
}

// A literal or a variable standing alone in a select list gets the database's collation, so that DISTINCT,
// UNION, GROUP BY and the queries over a derived table compare them as the server does.
Toks collateSelectedLiterals(const Toks& t)
{
    std::vector<size_t> after;
    for (size_t k = 0; k < t.size(); ++k) {
        if (!t[k].is("SELECT"))
            continue;
        size_t start = k + 1;
        if (start < t.size() && (t[start].is("DISTINCT") || t[start].is("ALL")))
            ++start;
        int depth = 0;
        for (size_t j = start; j <= t.size(); ++j) {
            const bool end = j == t.size() || (depth == 0 && endsSelectList(t[j]));
            if (!end && t[j].isOp("(")) {
                ++depth;
            } else if (!end && t[j].isOp(")")) {
                --depth;
            } else if (end || (depth == 0 && t[j].isOp(","))) {
                if (start < j && (t[start].kind == Token::String || t[start].kind == Token::Variable) &&
                    (start + 1 == j || t[start + 1].is("AS") || (start + 2 == j && t[start + 1].isName())))
                    after.push_back(start + 1);
                start = j + 1;
                if (end)
                    break;
            }
        }
    }
    if (after.empty())
        return t;
    Toks out;
    out.reserve(t.size() + 2 * after.size());
    size_t next = 0;
    for (size_t k = 0; k < t.size(); ++k) {
        out.push_back(t[k]);
        if (next < after.size() && after[next] == k + 1) {
            out.push_back(word("COLLATE"));
            out.push_back(raw(QLatin1String(kCollation)));
            ++next;
        }
    }
    return out;
}

} // namespace

QString Translator::select(const Toks& selected, Ctx& ctx)
{
    const Toks t = collateSelectedLiterals(selected);
    const size_t into = findTop(t, 1, t.size(), "INTO");
    if (into == npos || into + 1 >= t.size()) // INTO without a table: SQLite reports the syntax
        return sqlText(t);
    size_t k = into + 1;
    QString targetSql;
    readObject(t, k, &targetSql);
    const bool temp = t[into + 1].kind == Token::TempName;
    ctx.selectInto = QLatin1String(temp ? "CREATE TEMP TABLE " : "CREATE TABLE ") + targetSql;
    return ctx.selectInto + QLatin1String(" AS ") + sqlText(t, 0, into) + QLatin1Char(' ') + sqlText(t, k);
}

void Translator::truncate(const Toks& t, Ctx& ctx, Program& out)
{
    size_t k = 2;
    QString tableSql;
    const QString table = readObject(t, k, &tableSql);
    const QStringList attach = ctx.attach;
    out.push_back(nativeStep([table, tableSql, attach](Engine& e) {
        // TRUNCATE fires no triggers and restarts the identity
        Savepoint sp(e);
        std::vector<SavedTrigger> saved;
        bool ok = suspendTriggers(e, table, &saved) && e.exec(QLatin1String("DELETE FROM ") + tableSql) &&
                  restoreTriggers(e, saved);
        if (ok) {
            QVariant seq;
            if (e.value(QStringLiteral("SELECT 1 FROM sqlite_master WHERE name = 'sqlite_sequence'"), {},
                        &seq) &&
                seq.isValid())
                ok = e.exec(
                    QStringLiteral("DELETE FROM sqlite_sequence WHERE name = %1").arg(quoteLiteral(table)));
        }
        return sp.end(ok);
    }));
}

} // namespace dialect::detail
