// The one table of the server's errors: an error of a native number, how far each number reaches in a
// batch, the severity the server gives it, and errors carried through SQLite's function messages. The
// errors themselves are Errors.h's messages and the functions of the Errors*.cpp files beside this one.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError error(int number, const QString& text)
{
    SqlError e;
    e.native = number;
    e.sqlState = QStringLiteral("42000");
    e.description = text;
    return e;
}

SqlError withinMessage(SqlError e)
{
    if (e.description.size() > kMessageCharacters)
        e.description = e.description.left(kMessageCharacters - 3) + QLatin1String("...");
    return e;
}

namespace {

struct ReachRow {
    int number;
    Reach reach;
};

// Every error not listed here ends only its statement.
constexpr ReachRow kReaches[] = {
    // Compilation: the batch never starts.
    {native::SyntaxError, Reach::Compile},
    {native::UnclosedQuote, Reach::Compile},
    {113, Reach::Compile}, // a /* comment left open
    {native::NestedAggregate, Reach::Compile},
    {8120, Reach::Compile},  // a column neither grouped nor aggregated in a select list
    {8121, Reach::Compile},  // the same in HAVING
    {156, Reach::Compile},   // incorrect syntax near a keyword
    {125, Reach::Compile},   // CASE in CASE past the server's levels
    {1033, Reach::Compile},  // ORDER BY in a derived table without TOP
    {1062, Reach::Compile},  // WITH TIES without ORDER BY
    {10741, Reach::Compile}, // TOP beside OFFSET
    {10742, Reach::Compile}, // a negative OFFSET
    {10744, Reach::Compile}, // FETCH of no rows
    {8167, Reach::Compile},  // UNPIVOT of columns of different types
    {170, Reach::Compile},
    {195, Reach::Compile},   // not a recognized built-in function
    {4121, Reach::Compile},  // no function of that two-part name
    {111, Reach::Compile},   // a module not first in its batch
    {343, Reach::Compile},   // CREATE of no kind of object the server has
    {134, Reach::Compile},   // a variable declared twice
    {137, Reach::Compile},   // a variable not declared
    {1087, Reach::Compile},  // a table variable not declared
    {141, Reach::Compile},   // a SELECT that assigns and returns rows
    {132, Reach::Compile},   // a label declared twice
    {133, Reach::Compile},   // a GOTO to no label
    {127, Reach::Compile},   // TOP of a negative number
    {4403, Reach::Compile},  // a change through a grouped view or common table expression
    {4406, Reach::Compile},  // a change of a computed column of one
    {4405, Reach::Compile},  // a change of several tables through one
    {8156, Reach::Compile},  // two columns of one name in a view or common table expression
    {334, Reach::Compile},   // OUTPUT without INTO into a table with enabled triggers
    {10711, Reach::Compile}, // a MERGE clause's action it does not take
    {10713, Reach::Compile}, // a MERGE without its semicolon
    {103, Reach::Compile},   // a name longer than 128 characters
    {1046, Reach::Compile},  // a subquery where only a scalar expression may stand
    {4105, Reach::Compile},  // a function of the database's where only built-ins may stand
    {3609, Reach::Batch},    // the transaction ended in a trigger
    {217, Reach::Batch},     // nesting past 32 levels
    // Conversions of values.
    {native::DateConversion, Reach::Batch},
    {native::DateOutOfRange, Reach::Batch},
    {native::ValueConversion, Reach::Batch},
    {native::NumericConversion, Reach::Batch},
    {native::GuidConversion, Reach::Batch},
    {8117, Reach::Batch}, // an operand's type the operator does not take, found as the batch is compiled
    // Arithmetic under ARITHABORT, which an ADO session has on.
    {native::ArithmeticOverflow, Reach::Batch},
    {native::DivideByZero, Reach::Batch},
    {native::DateAddOverflow, Reach::Batch},
    {220, Reach::Batch},
    {232, Reach::Batch},
    // A name missing when its statement runs (deferred name resolution).
    {native::InvalidObject, Reach::Batch},
    {207, Reach::Batch},
    {308, Reach::Batch}, // a hint's index the table does not have
    {4104, Reach::Batch},
    // Another session, or a database that can no longer be written or reached.
    {1205, Reach::Batch}, // deadlock victim: the transaction is rolled back too
    {1222, Reach::Batch},
    {3617, Reach::Batch}, // the client's attention (a command timeout, a cancel) ends the batch
    {701, Reach::Batch},  // memory the statement asked for could not be had
    {823, Reach::Batch},
    {1105, Reach::Batch},
    {3906, Reach::Batch},
    {native::DatabaseNotUpgraded, Reach::Batch},
    {native::CannotOpenDatabase, Reach::Batch},
    {native::DatabaseMissing, Reach::Batch},
};

} // namespace

Reach reachOf(int number)
{
    for (const ReachRow& row : kReaches)
        if (row.number == number)
            return row.reach;
    return Reach::Statement;
}

bool endsOnlyItsStatement(int number)
{
    return reachOf(number) == Reach::Statement;
}

bool endsTheBatch(int number, bool raisedByRaiserror)
{
    if (number == native::NotOnEmbeddedEngine)
        return !raisedByRaiserror;
    return !endsOnlyItsStatement(number);
}

int severityOf(int number)
{
    // a duplicate key is the user's to mend
    return duplicateKey(number) ? 14 : 16;
}

namespace {
const QLatin1String kFunctionTag("Msg ");
} // namespace

QByteArray functionMessage(const SqlError& e)
{
    return (kFunctionTag + QString::number(e.native) + QLatin1String(": ") + e.description).toUtf8();
}

bool fromFunctionMessage(const QString& message, SqlError* e)
{
    if (!message.startsWith(kFunctionTag))
        return false;
    const qsizetype colon = message.indexOf(QLatin1String(": "), kFunctionTag.size());
    bool number = false;
    const int native =
        colon > 0 ? message.mid(kFunctionTag.size(), colon - kFunctionTag.size()).toInt(&number) : 0;
    if (!number)
        return false;
    *e = error(native, message.mid(colon + 2));
    return true;
}

} // namespace dialect::errors
