/*
 * Gives the procedural test files one shared fixture: after the base dialect setup, each case
 * creates table k with ids 1, 2 and 3, the third with n NULL. Answer is exposed as the
 * server-answer type.
 */
#pragma once

// The procedural tests' database: a small table every case starts from.

#include "AnswerTables.h"

namespace procedural_fixture {

const char* const kProceduralRows[] = {
    "CREATE TABLE k (id int PRIMARY KEY, v varchar(20), n decimal(10,2))",
    "INSERT INTO k VALUES (1, 'uno', 1.50)",
    "INSERT INTO k VALUES (2, 'dos', 2.25)",
    "INSERT INTO k VALUES (3, 'tres', NULL)",
};

class ProceduralTest : public DialectTest {
public:
    using Answer = ServerAnswer;

protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        for (const char* sql : kProceduralRows)
            ok(QString::fromUtf8(sql));
    }
};

} // namespace procedural_fixture

using procedural_fixture::kProceduralRows;
using procedural_fixture::ProceduralTest;
