#pragma once

#include "dbaccess/dialect/Lexer.h"

namespace dialect::detail {

// What a pass asks of a keyword (the table is in Keywords.cpp).
enum Keyword : unsigned {
    EndsOperand = 1,      // ends an operand or an expression: never a column
    EndsName = 2,         // a clause word: never a name to qualify
    EndsTableName = 4,    // ends a table reference rather than being its alias
    EndsCondition = 8,    // begins the statement after an IF's condition
    StartsStatement = 16, // begins a statement of its own wherever it stands
    BeginsStatement = 32, // begins a statement, for the words no other role has (the secret masker's cut)
};
bool isKeyword(const Token& t, Keyword role);

} // namespace dialect::detail
