#pragma once

// The family programs the lookups start or recognise. Their executable names are settings under [Programs]
// with placeholder defaults, to be set per installation.

#include <QString>

namespace platform {
class Settings;
}
namespace runtime {
class Session;
}

namespace lookup {

// The program that adds a record to a table, and the additional parameter it gets.
struct NewRecordProgram {
    QString program;
    QString parameter;
};
// By the table (trimmed, ignoring case): customers and suppliers ("1" customers, "0" suppliers),
// technicians, salespeople, articles; any other table the generic tables program with the table's name.
NewRecordProgram newRecordProgram(const platform::Settings& settings, const QString& table);

// True inside one of the family's article-maintenance programs ([Programs] ArticleMaintenancePrograms,
// comma-separated names without extension).
bool isArticleMaintenanceProgram(const runtime::Session& session);

} // namespace lookup
