#pragma once

// Rules and defaults (Rules.cpp): CREATE RULE and CREATE DEFAULT, DROP RULE and DROP DEFAULT, sp_bindrule,
// sp_unbindrule, sp_bindefault and sp_unbindefault. Each is an object of the modules' table (type R or D); a
// column's rule is checked by two triggers of the layer's on the column's table, which call tsql_rule_broken
// when a row's value fails it; a column's default is a DEFAULT clause of its table's text; the alias types
// one is bound to are its record's.

#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/text/Tokens.h"

namespace dialect::detail {

// CREATE RULE [schema.]name AS condition and CREATE DEFAULT [schema.]name AS value: the tokens of the module,
// its text as written.
void createRuleForm(const Toks& t, const QString& source, Program& out);
bool dropRule(Engine& e, const QString& name, bool ifExists, bool isDefault = false);
// The name of the rule bound to a column of a table (its stored name), or empty: a column bound to one is
// not dropped.
bool ruleOfColumn(Engine& e, const QString& table, const QString& column, QString* rule);
// sp_bindrule, sp_unbindrule, sp_bindefault and sp_unbindefault; *handled false for another procedure.
bool runRuleProcedure(Engine& e, const QString& name, const ExecArgs& args, bool* handled);
// The columns of a table just made that are of alias types (lower-case column name, type name): kept with the
// table, and given the rules and defaults their types have.
bool columnsOfAliasTypes(Engine& e, const QString& table, const QList<std::pair<QString, QString>>& columns);
// Before a table is dropped: what the layer keeps of its columns goes with it.
bool forgetColumnsOfAliasTypes(Engine& e, const QString& table);
bool registerRules(Engine& e);

} // namespace dialect::detail
