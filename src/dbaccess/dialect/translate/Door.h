#pragma once

// The layer's one door: every text a script can make run, whatever way it comes in, is read here by the
// translator or the interpreter's reader and then passes the gate, which refuses what the server would not
// run. What passed is Admitted, which nothing but the door makes, and what runs a script's code takes one.

#include "dbaccess/dialect/SqliteTsql.h"
#include "dbaccess/dialect/exec/Admitted.h"
#include "dbaccess/dialect/exec/Program.h"
#include "dbaccess/dialect/text/Tokens.h"

#include <QtGlobal>

#include <memory>
#include <optional>
#include <utility>

namespace dialect {

// The ways in: a batch (EXEC of a text and every module made or altered in one among them), sp_executesql's
// text, a procedure's or function's text read from the file, a trigger's read from the file, and a statement
// the layer wrote again as it runs out of an admitted one (its names, columns or types read then), which
// passes the gate again since what it was given to read came from the database.
enum class Origin { Batch, DynamicSql, Routine, Trigger, Rewritten };
inline constexpr int kOrigins = 5;

class Door {
public:
    // What a reader made of a text: nothing when the text cannot be read as far as its statements (`error`
    // says why), else its product and the error that keeps it from running, if any.
    template <class Made>
    struct Reading {
        std::shared_ptr<const Made> made;
        std::optional<SqlError> error;
    };
    // What came out: the product when it passed (with the reader's error it carries, if any), else the gate's
    // refusal or the reader's error that left nothing.
    template <class Made>
    struct Entered {
        Admitted<Made> admitted;
        std::optional<SqlError> error;
    };

    // A text of `origin` whose tokens are `text`: `read()` (a Reading of Made) translates it, then the gate
    // reads every token.
    template <class Made, class Read>
    static Entered<Made> admit(Origin origin, const detail::Toks& text, Read&& read)
    {
        ++entered(origin);
        Reading<Made> r = read();
        if (!r.made)
            return {{}, std::move(r.error)};
        if (std::optional<SqlError> refused = gate(origin, text, r.error);
            refused && !(r.error && refused->native == r.error->native &&
                         refused->description == r.error->description))
            return {{}, std::move(refused)};
        return {Admitted<Made>(std::move(r.made)), std::move(r.error)};
    }

    // A batch turned away, as a program: its one step is the refusal, which prepares nothing.
    static Admitted<Program> refusal(const SqlError& error)
    {
        return Admitted<Program>(std::make_shared<const Program>(Program{detail::failStep(error)}));
    }

    // How many texts came in by `origin` on this thread.
    static quint64 passes(Origin origin) { return entered(origin); }

private:
    // The one answer to a text that met `readError` when read, or none: nothing of a text that reaches the
    // engine's own surface runs, and its compile error comes first, as the server reads the whole text before
    // it resolves a name, but for one of SQLite's spellings, which the server's parser stops at where the
    // translator may read on (UPDATE OR IGNORE [dbo].[t]).
    static std::optional<SqlError> gate(Origin origin, const detail::Toks& text,
                                        const std::optional<SqlError>& readError);
    static quint64& entered(Origin origin);
};

} // namespace dialect
