// Reads a batch's tokens into its statement tree.

#include "dbaccess/dialect/text/Parser.h"

#include "dbaccess/dialect/errors/Errors.h"
#include "platform/SqlStatements.h"

#include <QScopeGuard>

#include <algorithm>
#include <iterator>

namespace dialect::detail {

class Parser {
public:
    Parser(const Toks& t, const QString& src) : t_(t), src_(src) {}
    // A parser that moves each simple statement's tokens out of `t`: it reads none behind where it is.
    Parser(Toks& t, const QString& src, bool) : t_(t), src_(src), taken_(&t) {}

    // One statement at i: a module definition (to the batch's end) or a simple statement; i moves past it.
    Node next(size_t& i)
    {
        i_ = i;
        Node n;
        if (skipSeparators())
            n = startsModule(t_, i_) ? module() : simple();
        i = i_;
        return n;
    }

    std::vector<Node> batch(std::vector<size_t>* starts = nullptr)
    {
        std::vector<Node> nodes;
        if (const Depth d = expressionsDepth(); d != Depth::Read) {
            if (starts)
                starts->push_back(0);
            Node& refused = nodes.emplace_back();
            refused.tooDeep = d == Depth::TooDeep;
            refused.casesTooDeep = d == Depth::CasesTooDeep;
            return nodes;
        }
        while (skipSeparators()) {
            if (starts)
                starts->push_back(i_);
            nodes.push_back(statement());
        }
        return nodes;
    }

private:
    bool isGo(size_t k) const { return platform::sql::isBatchSeparator(t_, k); }

    enum class Depth { Read, TooDeep, CasesTooDeep };

    // Parentheses and CASE ... END opened in one another past the limit, anywhere in the batch (a module's
    // body included): refused before any stage reads them, however deep they go. Short of it, CASE in CASE
    // past the server's own levels.
    Depth expressionsDepth() const
    {
        int parens = 0;
        int cases = 0;
        int deepestCase = 0;
        for (const Token& x : t_) {
            if (x.kind == Token::Op && x.text.size() == 1) {
                const char16_t c = x.text.front().unicode();
                if (c == u'(')
                    ++parens;
                else if (c == u')' && parens > 0)
                    --parens;
                else
                    continue;
            } else if (x.kind == Token::Word && (x.upper.size() == 3 || x.upper.size() == 4)) {
                if (x.is("CASE"))
                    deepestCase = std::max(deepestCase, ++cases);
                else if (x.is("END") && cases > 0)
                    --cases;
                else
                    continue;
            } else {
                continue;
            }
            if (parens + cases > errors::kNestingLimit)
                return Depth::TooDeep;
        }
        return deepestCase > errors::kCaseNestingLimit ? Depth::CasesTooDeep : Depth::Read;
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

    // A module's text runs to its batch's end, comments after its last statement included, as the server
    // keeps it.
    QString moduleSourceOf(size_t from, size_t to) const
    {
        if (from >= to || from >= t_.size())
            return QString();
        qsizetype end = to < t_.size() ? t_[to].pos : src_.size();
        while (end > t_[to - 1].end && src_[end - 1].isSpace())
            --end;
        // the batch's first statement keeps what was written before it, comments too, as the server keeps it
        const qsizetype begin = from == 0 ? 0 : t_[from].pos;
        return src_.mid(begin, std::max<qsizetype>(end, t_[to - 1].end) - begin);
    }

    Node statement()
    {
        skipSeparators();
        Node n;
        if (i_ >= t_.size())
            return n;
        if (depth_ >= errors::kNestingLimit) {
            n.tooDeep = true;
            while (i_ < t_.size() && !isGo(i_))
                ++i_;
            return n;
        }
        ++depth_;
        const auto out = qScopeGuard([this] { --depth_; });
        if (t_[i_].is("IF")) {
            n.kind = Node::If;
            ++i_;
            const size_t end = platform::sql::conditionEnd(t_, i_);
            n.toks.assign(t_.begin() + long(i_), t_.begin() + long(end));
            i_ = end;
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
            return n;
        }
        // BEGIN DEFERRED/IMMEDIATE/EXCLUSIVE and a BEGIN with nothing after it go to the transaction
        // statement, which refuses them.
        if (platform::sql::beginsBlock(t_, i_)) {
            n.kind = Node::Block;
            ++i_;
            while (skipSeparators() && !t_[i_].is("END"))
                n.kids.push_back(statement());
            if (i_ < t_.size() && t_[i_].is("END"))
                ++i_;
            return n;
        }
        return startsModule(t_, i_) ? module() : simple();
    }

    // A module definition runs to its batch's end.
    Node module()
    {
        Node n;
        n.kind = Node::Module;
        const size_t start = i_;
        while (i_ < t_.size() && !isGo(i_))
            n.toks.push_back(t_[i_++]);
        n.source = moduleSourceOf(start, i_);
        return n;
    }

    // A simple statement ends where the shared boundary rule says; its ";" is passed over.
    Node simple()
    {
        Node n;
        const size_t start = i_;
        const size_t end = platform::sql::simpleStatementEnd(t_, i_);
        if (taken_)
            n.toks.assign(std::make_move_iterator(taken_->begin() + long(i_)),
                          std::make_move_iterator(taken_->begin() + long(end)));
        else
            n.toks.assign(t_.begin() + long(i_), t_.begin() + long(end));
        i_ = end;
        if (i_ < t_.size() && t_[i_].isOp(";"))
            ++i_;
        n.source = sourceOf(start, i_);
        return n;
    }

    const Toks& t_;
    const QString& src_;
    Toks* taken_ = nullptr;
    size_t i_ = 0;
    int depth_ = 0;
};

Node parseStatementAt(const Toks& t, const QString& source, size_t& i)
{
    Parser parser(t, source);
    return parser.next(i);
}

bool startsModule(const Toks& t, size_t k)
{
    if (k >= t.size())
        return false;
    size_t j = k + 1;
    if (t[k].is("CREATE")) {
        if (j + 1 < t.size() && t[j].is("OR") && t[j + 1].is("ALTER"))
            j += 2;
    } else if (!t[k].is("ALTER")) {
        return false;
    }
    return j < t.size() &&
           (t[j].is("PROCEDURE") || t[j].is("PROC") || t[j].is("FUNCTION") || t[j].is("TRIGGER") ||
            t[j].is("VIEW") || (j == k + 1 && t[k].is("CREATE") && (t[j].is("RULE") || t[j].is("DEFAULT"))));
}

bool isGoAt(const Toks& t, size_t k)
{
    return platform::sql::isBatchSeparator(t, k);
}

std::vector<Node> parseBatch(const Toks& t, const QString& source)
{
    Parser parser(t, source);
    return parser.batch();
}

std::vector<Node> parseBatch(Toks& t, const QString& source, std::vector<size_t>* starts)
{
    Parser parser(t, source, true);
    return parser.batch(starts);
}

bool firstInBatch(const Toks& all, const Node& module)
{
    if (module.toks.empty())
        return true;
    const int pos = module.toks.front().pos;
    size_t k = 0;
    while (k < all.size() && all[k].pos < pos)
        ++k;
    while (k > 0) {
        --k;
        if (all[k].isOp(";"))
            continue;
        if (isGoAt(all, k))
            return true;
        return all[k].kind == Token::Number && k > 0 && isGoAt(all, k - 1) && all[k - 1].line == all[k].line;
    }
    return true;
}

SqlError notFirstInBatch(const Toks& t)
{
    size_t k = 1;
    if (k + 1 < t.size() && t[k].is("OR") && t[k + 1].is("ALTER"))
        k += 2;
    QString kind = k < t.size() ? t[k].upper : QString();
    if (kind == QLatin1String("PROC"))
        kind = QStringLiteral("PROCEDURE");
    return errors::moduleNotFirst(t.front().upper, kind);
}

} // namespace dialect::detail
