#pragma once

#include "dbaccess/dialect/exec/Admitted.h"
#include "dbaccess/dialect/exec/Program.h"

#include <QHash>
#include <QSet>

#include <memory>
#include <optional>

namespace dialect {

// Statements that differ only in their literal values share one translation. The key is the text with
// each literal taken out; the translation keeps a hole where each literal goes, and a statement of a
// known shape gets its own literals put back in those holes exactly as written. Only shapes whose
// translation is one plain SQLite statement are kept, and only texts whose literals the translator never
// reads beyond their form (no "char" text, no default, no day-first date where the statement orders, no
// TOP 100 PERCENT, only plain integers and short decimals), so that the values cannot change the rewrite.
// A decimal's form (its point, digit counts and zeros) is part of the key: the translator reads a
// decimal's type from it. So is a date-like text's form (all but its digits): whether a compared text is
// a date, and of which form, is read as the statement is translated.
class ShapeCache {
public:
    // The key of a text, or nothing when its shape cannot be shared.
    static std::optional<QString> keyOf(const QString& tsql, const LexResult& lex);

    // The program of a text of a known shape; empty when the shape is new or cannot be shared. The shape was
    // learnt from a text the door let through, and the text differs from it only in its literals, which the
    // gate's answer does not depend on: its program is admitted as that text's was.
    Admitted<Program> instantiate(const QString& key, const LexResult& lex) const;
    // Whether the shape was learnt before (shared or not).
    bool knows(const QString& key) const { return shapes_.contains(key); }
    // Whether a text of this shape came before; notes that one came now. Most shapes come once, and learning
    // one translates its text a second time: a shape is learnt from its second text.
    bool metBefore(const QString& key);
    // Learns a new shape from a text and its own translation.
    void learn(const QString& key, const QString& tsql, const LexResult& lex, const Admitted<Program>& admitted,
               const QString& currentDb, DateOrder order);

private:
    struct Shape;
    QHash<QString, std::shared_ptr<const Shape>> shapes_;
    QSet<QString> met_;
};

} // namespace dialect
