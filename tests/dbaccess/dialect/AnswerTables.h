#pragma once

// Tables of SQL Server's answers that hold in every spelling of their statements (Respelling.h). A table
// opts in once, beside its own test:
//
//     const bool kMyTableRespelled = answertables::spellingsHold({"MyTest.kMyTable", kMyTable, kMySetUp});
//
// and text/SpellingPropertyTest.cpp runs it again per spelling, each time on a fresh database.

#include "Fixture.h"

#include <span>
#include <vector>

namespace answertables {

enum class Order {
    Each,   // as expectAnswers reads them: every record's first value or error (-1: runs and returns no row)
    Script, // as runAnswers reads them: a record beginning with SELECT for its value, any other for its error
};

struct Table {
    const char* name;
    std::span<const DialectTest::ServerAnswer> answers;
    std::span<const char* const> setUp; // run as written on the fresh database first
    Order order = Order::Each;
};

inline std::vector<Table>& registered()
{
    static std::vector<Table> tables;
    return tables;
}

inline bool spellingsHold(const Table& table)
{
    registered().push_back(table);
    return true;
}

} // namespace answertables
