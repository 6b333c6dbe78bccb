// Errors of a batch's text and of statements the server does not compile: syntax, nesting, row limits,
// changes through views and common table expressions, MERGE and OUTPUT.

#include "dbaccess/dialect/errors/Errors.h"

namespace dialect::errors {

SqlError nestedTooDeeply()
{
    return error(191, QStringLiteral("Some part of your SQL statement is nested too deeply. "
                                     "Rewrite the query or break it up into smaller queries."));
}

SqlError casesNestedTooDeeply()
{
    return error(125, QStringLiteral("Case expressions may only be nested to level %1.").arg(kCaseNestingLimit));
}

SqlError expressionTooComplex()
{
    return error(8632, QStringLiteral("Internal error: An expression services limit has been reached. Please look "
                                      "for potentially complex expressions in your query, and try to simplify "
                                      "them."));
}

SqlError syntaxNear(const QString& near)
{
    return error(native::SyntaxError, QStringLiteral("Incorrect syntax near '%1'.").arg(near));
}

SqlError syntaxNearKeyword(const QString& keyword)
{
    return error(native::SyntaxNearKeyword, QStringLiteral("Incorrect syntax near the keyword '%1'.").arg(keyword.toUpper()));
}

SqlError ungroupedColumn(const QString& column, bool having)
{
    return error(having ? 8121 : 8120,
                 QStringLiteral("Column '%1' is invalid in the %2 because it is not contained in either an "
                                "aggregate function or the GROUP BY clause.")
                     .arg(column, having ? QStringLiteral("HAVING clause") : QStringLiteral("select list")));
}

SqlError unclosedQuote(const QString& tail)
{
    return error(native::UnclosedQuote,
                 QStringLiteral("Unclosed quotation mark after the character string '%1'.").arg(tail));
}

SqlError unterminated(const QString& text, bool openComment)
{
    return openComment ? error(113, QStringLiteral("Missing end comment mark '*/'."))
                       : unclosedQuote(text.right(40));
}

SqlError nestedAggregate()
{
    return error(
        native::NestedAggregate,
        QStringLiteral("Cannot perform an aggregate function on an expression containing an aggregate or a "
                       "subquery."));
}

SqlError unknownObjectType(const QString& kind)
{
    return error(343, QStringLiteral("Unknown object type '%1' used in a CREATE, DROP, or ALTER statement.")
                          .arg(kind));
}

SqlError topWithOffset()
{
    return error(10741, QStringLiteral("A TOP cannot be used in the same query or sub-query as an OFFSET."));
}

SqlError unpivotTypeConflict(const QString& column)
{
    return error(8167, QStringLiteral("The type of column \"%1\" conflicts with the type of other columns "
                                      "specified in the UNPIVOT list.")
                           .arg(column));
}

SqlError negativeOffset()
{
    return error(10742, QStringLiteral("The offset specified in an OFFSET clause may not be negative."));
}

SqlError fetchOfNoRows()
{
    return error(10744, QStringLiteral("The number of rows provided for a FETCH clause must be greater then zero."));
}

SqlError tiesWithoutOrder()
{
    return error(1062, QStringLiteral("The TOP N WITH TIES clause is not allowed without a corresponding ORDER BY "
                                      "clause."));
}

SqlError negativeTop()
{
    return error(127, QStringLiteral("A TOP N value may not be negative."));
}

SqlError argumentCount(const QString& function, int least, int most)
{
    return error(
        189,
        QStringLiteral("The %1 function requires %2 to %3 arguments.").arg(function).arg(least).arg(most));
}

SqlError wrongArgumentCount(const QString& function, bool tooMany)
{
    return tooMany ? error(8144, QStringLiteral("Procedure or function %1 has too many arguments specified.")
                                     .arg(function))
                   : error(313, QStringLiteral("An insufficient number of arguments were supplied for the "
                                               "procedure or function %1.")
                                    .arg(function));
}

SqlError columnSetTwice(const QString& column)
{
    return error(
        264, QStringLiteral("The column name '%1' is specified more than once in the SET clause or column "
                            "list of an INSERT. A column cannot be assigned more than one value in the "
                            "same clause. Modify the clause to make sure that a column is updated only "
                            "once. If this statement updates or inserts columns into a view, column "
                            "aliasing can conceal the duplication in your code.")
                 .arg(column));
}

SqlError checkOptionFailed()
{
    return error(550, QStringLiteral("The attempted insert or update failed because the target view either "
                                     "specifies WITH CHECK OPTION or spans a view that specifies WITH CHECK "
                                     "OPTION and one or more rows resulting from the operation did not qualify "
                                     "under the CHECK OPTION constraint."));
}

SqlError groupedViewNotUpdatable(const QString& view)
{
    return error(4403,
                 QStringLiteral("Cannot update the view or function '%1' because it contains aggregates, "
                                "or a DISTINCT or GROUP BY clause, or PIVOT or UNPIVOT operator.")
                     .arg(view));
}

SqlError modificationOfSeveralTables(const QString& view)
{
    return error(4405,
                 QStringLiteral("View or function '%1' is not updatable because the modification affects "
                                "multiple base tables.")
                     .arg(view));
}

SqlError derivedFieldNotUpdatable(const QString& view)
{
    return error(4406,
                 QStringLiteral("Update or insert of view or function '%1' failed because it contains a "
                                "derived or constant field.")
                     .arg(view));
}

SqlError columnShownTwice(const QString& column, const QString& view)
{
    return error(8156, QStringLiteral("The column '%1' was specified multiple times for '%2'.").arg(column, view));
}

SqlError mergeNotTerminated()
{
    return error(10713, QStringLiteral("A MERGE statement must be terminated by a semi-colon (;)."));
}

SqlError mergeActionNotAllowed(const QString& action, const QString& clause)
{
    return error(10711, QStringLiteral(
                            "An action of type '%1' is not allowed in the '%2' clause of a MERGE statement.")
                            .arg(action, clause));
}

SqlError mergeChangesRowTwice()
{
    return error(8672, QStringLiteral(
                           "The MERGE statement attempted to UPDATE or DELETE the same row more than once. "
                           "This happens when a target row matches more than one source row. A MERGE "
                           "statement cannot UPDATE/DELETE the same row of the target table multiple times. "
                           "Refine the ON clause to ensure a target row matches at most one source row, or "
                           "use the GROUP BY clause to group the source rows."));
}

SqlError outputOfTriggeredTable(const QString& table)
{
    return error(334,
                 QStringLiteral("The target table '%1' of the DML statement cannot have any enabled triggers "
                                "if the statement contains an OUTPUT clause without INTO clause.")
                     .arg(table));
}

SqlError foreignTransactionStatement(const QString& first)
{
    return syntaxNear(first);
}

SqlError nestingTooDeep()
{
    return error(217, QStringLiteral("Maximum stored procedure, function, trigger, or view nesting level "
                                     "exceeded (limit 32)."));
}

SqlError orderByInTableExpression()
{
    return error(1033, QStringLiteral("The ORDER BY clause is invalid in views, inline functions, derived "
                                      "tables, subqueries, and common table expressions, unless TOP, OFFSET or "
                                      "FOR XML is also specified."));
}

} // namespace dialect::errors
