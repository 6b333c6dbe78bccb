#pragma once

// The errors the T-SQL layer reports itself, with SQL Server's native numbers and texts, so that
// callers reading the error collection see what the server would have said.

#include "dbaccess/dialect/SqliteTsql.h"

namespace dialect::errors {

namespace native {
constexpr int SyntaxError = 102;
constexpr int SyntaxNearKeyword = 156;
constexpr int NestedAggregate = 130;
constexpr int UnclosedQuote = 105;
constexpr int InvalidObject = 208;
constexpr int DateConversion = 241;
constexpr int DateOutOfRange = 242;
constexpr int DateAddOverflow = 517;
constexpr int ValueConversion = 245;
constexpr int NullNotAllowed = 515;
constexpr int ConstraintConflict = 547;
constexpr int DatabaseMissing = 911;
constexpr int DatabaseNotUpgraded = kDatabaseNotUpgradedNative; // 946
constexpr int CannotOpenDatabase = 4060;
constexpr int ObjectNotFound = 1088;
constexpr int TableNotFound = 4902;
constexpr int AlteredColumnMissing = 4924;
constexpr int NumericConversion = 8114;
constexpr int GuidConversion = 8169;
constexpr int ArithmeticOverflow = 8115;
constexpr int DivideByZero = 8134;
constexpr int NotOnEmbeddedEngine = 50000; // a form this layer cannot run
// The server's principals and databases.
constexpr int DatabaseNotCreated = 1802;
constexpr int LoginExists = 15025;
} // namespace native

// ---- The table itself (Errors.cpp): an error of a number, how far each number reaches, the severity, and
// errors carried through SQLite's function messages.

// An error of a native number with SQLSTATE 42000.
SqlError error(int number, const QString& text);
// A message holds 2,047 characters: a longer one shows its first 2,044 and an ellipsis.
constexpr qsizetype kMessageCharacters = 2047;
SqlError withinMessage(SqlError e);

// How far an error reaches in a batch, as SQL Server (XACT_ABORT OFF, ARITHABORT ON) decides it.
enum class Reach {
    Statement, // the statement is undone and the batch goes on (@@ERROR holds the number)
    Batch,     // the batch ends there; what ran before it stays
    Compile,   // found when the batch is compiled: none of it runs
};

// The reach of a native number. Most errors end only their statement; the few that end the batch or stop its
// compilation are listed in one table. A user error (50000, RAISERROR's) ends only its statement.
Reach reachOf(int number);

// Whether an error ends only the statement that raised it and lets the batch go on.
bool endsOnlyItsStatement(int number);

// Whether an error met while a batch runs on the embedded engine ends it: its reach says so, or it is the
// layer's own refusal of a form it cannot run (50000 not raised by RAISERROR), after which the batch cannot
// go on as written.
bool endsTheBatch(int number, bool raisedByRaiserror);

// The severity SQL Server gives an error it raises itself (ERROR_SEVERITY()).
int severityOf(int number);

// An error raised inside a function registered on SQLite travels as SQLite's error text; these write it
// with its native number and read it back.
QByteArray functionMessage(const SqlError& e);
bool fromFunctionMessage(const QString& message, SqlError* e);

// ---- A batch's text and statements the server does not compile (ErrorsSyntax.cpp).

// How deep statements may stand in one another (BEGIN ... END, IF, WHILE, TRY, an IF's BEGIN a level of
// its own): every recursive reader and runner of statements stops there with 191, far above any real script
// and far below the stack of any thread (a level takes a few KB of it in a Debug build; expressions
// stop at the engine's own depth of 1000, with the same 191).
constexpr int kNestingLimit = 128;

// 191: a statement or expression nested deeper than kNestingLimit.
SqlError nestedTooDeeply();

// How deep the server lets CASE expressions stand in one another; one deeper is 125.
constexpr int kCaseNestingLimit = 10;
SqlError casesNestedTooDeeply();

// How many names and constants the server takes in one expression; one more is 8632.
constexpr size_t kExpressionOperandLimit = 65535;
SqlError expressionTooComplex();
SqlError syntaxNear(const QString& near);

// 156: a keyword where the statement needs something else (SELECT FROM ...), named in upper case.
SqlError syntaxNearKeyword(const QString& keyword);
SqlError unclosedQuote(const QString& tail);
// A text that ends inside a quote (105, naming its last characters) or inside a /* comment (113).
SqlError unterminated(const QString& text, bool openComment);
SqlError nestedAggregate();
// 8120 (select list) or 8121 (HAVING): a grouped query names `column` outside aggregates and its GROUP BY.
SqlError ungroupedColumn(const QString& column, bool having);

// 343: CREATE, DROP or ALTER of a kind of object the server has none of.
SqlError unknownObjectType(const QString& kind);

// The row limits of a query the server does not compile: TOP beside OFFSET (10741), a negative OFFSET
// (10742), FETCH of no rows (10744), WITH TIES without ORDER BY (1062).
SqlError topWithOffset();
SqlError negativeOffset();
SqlError fetchOfNoRows();
SqlError tiesWithoutOrder();
// 8167: a column UNPIVOT lists whose type is not the first listed column's.
SqlError unpivotTypeConflict(const QString& column);
SqlError negativeTop();     // 127: TOP (-1) as written
SqlError argumentCount(const QString& function, int least, int most); // 189
// 8144 (too many) or 313 (too few): arguments a procedure or function of fixed parameters is given.
SqlError wrongArgumentCount(const QString& function, bool tooMany);
SqlError columnSetTwice(const QString& column);

// A change through a view or common table expression `view` that the server cannot send to one table's
// columns: 4403 (aggregates, DISTINCT, GROUP BY), 4405 (several tables), 4406 (a computed column).
SqlError groupedViewNotUpdatable(const QString& view);
SqlError modificationOfSeveralTables(const QString& view);
SqlError derivedFieldNotUpdatable(const QString& view);
// 550: a row an INSERT or UPDATE through a view WITH CHECK OPTION writes is one the view would not show.
SqlError checkOptionFailed();
// 8156: a view, derived table or common table expression `view` that shows two columns of one name.
SqlError columnShownTwice(const QString& column, const QString& view);

// MERGE: 10713 without its closing semicolon; 10711 an action its clause does not take ("INSERT", "WHEN
// MATCHED"); 8672 a target row that more than one source row would change.
SqlError mergeNotTerminated();
SqlError mergeActionNotAllowed(const QString& action, const QString& clause);
SqlError mergeChangesRowTwice();

// 334: OUTPUT without INTO changing a table with enabled triggers, found when the batch compiles.
SqlError outputOfTriggeredTable(const QString& table);

// 102: one of SQLite's own transaction statements, which would open or end a transaction the layer does not
// count.
SqlError foreignTransactionStatement(const QString& first);

// 217: procedures, functions, triggers or views nested past 32 levels
SqlError nestingTooDeep();

// 1033: ORDER BY in a view, derived table, subquery or common table expression without TOP or OFFSET
SqlError orderByInTableExpression();

// ---- Sequences (ErrorsSequences.cpp).

// 11700-11706 of a sequence's options, 11728 of one that has handed out its last number.
SqlError sequenceOptions(int number, const QString& sequence);
// 11708: a value out of the range of the sequence's type.
SqlError sequenceArgumentValue(const QString& argument);
// 11709 (CREATE with RESTART) and 11710 (ALTER with START WITH).
SqlError sequenceArgumentNotHere(bool alter);

// ---- Rules (ErrorsRules.cpp).

// 513: a value written to a column that the column's rule refuses (table: schema.name).
SqlError ruleConflict(const QString& database, const QString& table, const QString& column);
// 3716: DROP RULE of a rule bound to a column or a type (`kind`).
SqlError ruleBound(const QString& rule, const QString& kind);
// 1911: CREATE STATISTICS of a column the table does not have.
SqlError statisticsColumnMissing(const QString& column);
// 15017: sp_bindrule of a rule that does not exist.
SqlError ruleMissing(const QString& rule);
// 3716: DROP DEFAULT of a default bound to a column or a type (`kind`).
SqlError defaultBound(const QString& name, const QString& kind);
// 15016: sp_bindefault of a default that does not exist.
SqlError defaultMissing(const QString& name);
// 15148: sp_bindrule or sp_unbindrule of a name that is no table column and no alias type.
SqlError typeOrColumnMissing(const QString& name);

// ---- Names of objects, columns, types, schemas and functions (ErrorsNames.cpp).

// The table that holds the table variable `variable` (@t, lower case), the `n`th of its batch or module, and
// the name a message gives a table: the variable's own for such a table.
QString tableVariableTable(int n, const QString& variable);
QString shownTableName(const QString& table);
// The same with its schema, as the messages that name a table with one show it: dbo.t, s.t.
QString qualifiedTableName(const QString& table);
SqlError invalidObject(const QString& name);
// 103: a name longer than the server's names may be.
inline constexpr qsizetype kLongestIdentifier = 128;
SqlError identifierTooLong(const QString& name);
SqlError databaseNotOnServer(const QString& database);
SqlError databaseMissing(const QString& database);
SqlError cannotFindObject(int number, const QString& name); // 1088, 4902
SqlError objectAlreadyExists(const QString& name);

// 15335: sp_rename's new name is taken (`kind`: "object", "COLUMN", "INDEX").
SqlError renameTaken(const QString& name, const QString& kind);
SqlError procedureNotFound(const QString& name);
SqlError cannotDrop(const QString& kind, const QString& name);

// 15151: `verb` ("drop", "alter", "add") of a schema, user, role or principal (`kind`) the database has none
// of.
SqlError principalMissing(const QString& verb, const QString& kind, const QString& name);

// 2760: an object made in a schema the database has none of.
SqlError schemaMissing(const QString& schema);

// 3729: DROP SCHEMA of a schema that still holds `object`.
SqlError schemaInUse(const QString& schema, const QString& object);
SqlError notAConstraint(const QString& name);

// 8154: an UPDATE's or DELETE's target names a table its FROM clause holds more than once.
SqlError ambiguousTable(const QString& name);
SqlError alteredColumnMissing(const QString& column, const QString& table);

// 4924: ALTER TABLE ... DROP COLUMN of a column the table lacks.
SqlError droppedColumnMissing(const QString& column, const QString& table);
SqlError invalidTriggerTable(const QString& table);
SqlError invalidColumnName(const QString& column); // 207
SqlError ambiguousColumn(const QString& column);   // 209
SqlError tableOrObjectMissing(const QString& name);                             // 2501
SqlError indexExists(const QString& index, const QString& table);               // 1913
// 308: a table hint naming an index its table does not have.
SqlError hintedIndexMissing(const QString& index, const QString& table);
SqlError unknownType(int column, const QString& type); // 2715
// 243: CAST or CONVERT to a name that is none of the server's own types (an alias type's included).
SqlError notASystemType(const QString& type);
// 448: COLLATE with a name that is none of the server's collations.
SqlError invalidCollation(const QString& name);
// 468: a comparison of texts of two columns' collations, neither named by a COLLATE clause.
SqlError collationConflict(const QString& left, const QString& right, const QString& operation);
SqlError columnNotPermitted(const QString& name);      // 128: a column named in a default
SqlError typeExists(const QString& name);              // 219
SqlError typeMissing(const QString& name);             // 218
SqlError columnOfTableType(const QString& column);     // 350

// 137, or 1087 for a name where a table stands: a variable the batch or module does not declare.
SqlError undeclaredVariable(const QString& name, bool table = false);
// 16916 and 16917: a cursor of no such name, one not open.
SqlError cursorMissing(const QString& name);
SqlError cursorNotOpen();
// 15009: a system procedure's object the database has none of (or none of the kind it takes).
SqlError objectNotInDatabase(const QString& object, const QString& database);

// 4121: a two-part function name that names no function
SqlError unknownFunction(const QString& schema, const QString& name);

// ---- Conversions, dates, arithmetic and functions' arguments (ErrorsValues.cpp).

SqlError dateConversion();

// A text of a date's shape that names no day (242).
SqlError dateOutOfRange();

// 517: DATEADD past datetime's range.
SqlError dateAddOverflow();

// 289: DATEFROMPARTS of a year, month and day that name no date.
SqlError dateNotConstructed();

// 281: a CONVERT style the server has none of for a date type's text.
SqlError invalidDateStyle(int style, const QString& type);

SqlError divideByZero();
SqlError arithmeticOverflow(const QString& type);

// 220: an integer value past a tinyint's or smallint's range, as the server names it with the value; 8115 for
// another type.
SqlError integerOverflow(const QString& type, qint64 value);                      // "int", "bigint"
SqlError valueNotConverted(const QString& value, const QString& type); // 245: "int"
SqlError numericNotConverted();                                        // 8114
SqlError varcharNotConverted(const QString& type);                     // 8114: "float"
SqlError moneyNotConverted();                                          // 235
SqlError guidNotConverted();                                           // 8169
// 8170: a uniqueidentifier into a text shorter than its 36 characters.
SqlError guidTextTooShort();

// 206: a value of a type the other cannot take ("int", "uniqueidentifier").
SqlError operandTypeClash(const QString& from, const QString& to);
// 529: a conversion the server makes of no value of the type, even under TRY_CONVERT ("int", "date").
SqlError conversionNotAllowed(const QString& from, const QString& to);

// 8117: unary minus of a text or a date (`type` "varchar", "datetime").
SqlError invalidMinusOperand(const QString& type);
// 402: an arithmetic operator between types it does not take (a sql_variant not converted); `operation`
// "add", "subtract", "multiply", "divide", "modulo".
SqlError incompatibleOperands(const QString& left, const QString& right, const QString& operation);
SqlError invalidTopCount(); // 1014: a TOP count that is negative or NULL when it runs

// 8117: an operand type the operator or aggregate (`what`: "sum", "avg") does not take.
SqlError invalidOperand(const QString& type, const QString& what);
// 8116: an argument of a type the function does not take (`argument` from 1, `function` "len", "left").
SqlError invalidArgumentType(const QString& type, int argument, const QString& function);

// 512: a subquery used as an expression gave more than one row.
SqlError subqueryReturnedMany();

// 257: a date value into a number column, which the server converts only when told to.
SqlError dateNotImplicit(const QString& type);
SqlError numericOverflow(const QString& type); // 8115: "numeric", "money"
SqlError invalidEscape(const QString& escape);
SqlError invalidLength(const QString& function);                      // 536: "substring"
SqlError invalidDateFirst(const QString& value);                      // 2742: outside 1..7
SqlError unknownLanguage(const QString& name);                                  // 2740
SqlError invalidDateOrder(const QString& name);                                 // 2741
SqlError dataTruncated();                              // 8152

// 3621, informational (SQLSTATE 01000): the note that follows a truncation that ended its statement
SqlError statementTerminated();

// 9829: STRING_AGG of a type that is no max type past 8,000 bytes
SqlError joinedTextTooLong();

// ---- Tables as their definitions keep them: keys, constraints, defaults, identities (ErrorsTables.cpp).

// The end of a duplicate key's text (2627, 2601) that names the key's value ("3", "3, abc").
QString duplicateKeyValue(const QString& value);
// 3604, a message: an INSERT skipped rows whose key a key WITH (IGNORE_DUP_KEY = ON) held already.
SqlError duplicateKeyIgnored();
// 1505: a unique index (or key) made over rows that hold one key twice; `value` as duplicateKeyValue shows it
// (empty: not shown).
SqlError uniqueIndexDuplicates(const QString& table, const QString& index, const QString& value);
SqlError nullsInAlteredColumn(const QString& column, const QString& table);
// 515 of an added NOT NULL column whose default gives a row NULL.
SqlError nullsInAddedColumn(const QString& column, const QString& table);
SqlError checkConflict();
SqlError invalidDefaultColumn(const QString& column, const QString& table);
SqlError defaultAlreadyBound();

// 1779: ADD PRIMARY KEY on a table that has one.
SqlError primaryKeyExists(const QString& table);
SqlError addedColumnNeedsNullOrDefault();

// 8111: ALTER TABLE ... ADD PRIMARY KEY on a column that allows NULL.
SqlError nullableKeyColumn(const QString& table);
SqlError identityInsertOff(const QString& table);                               // 544
SqlError identityDefault();                                                     // 339
SqlError identityValueMissing(const QString& table);                            // 545
SqlError identityNeedsColumnList(const QString& table);                         // 8101
SqlError noIdentityColumn(const QString& table);                                // 8106
SqlError identityInsertElsewhere(const QString& onTable, const QString& table); // 8107
SqlError notIdentityTable(const QString& table);                                // 7997

// 5074 and 4922 of ALTER TABLE ALTER or DROP COLUMN
SqlError columnHasDependents(const QString& object, const QString& column, const QString& verb);
SqlError multipleIdentities(const QString& table);     // 2744

// Constraints enforced. 547: `statement` INSERT, UPDATE, DELETE or ALTER TABLE; `kind` FOREIGN KEY, REFERENCE
// (the referenced table's side) or CHECK; `table` and `column` where the conflict is (the column named only
// for a key of one).
SqlError keyConflict(const char* statement, const char* kind, const QString& name, const QString& database,
                     const QString& table, const QString& column);
SqlError referencedTable(const QString& table);                            // 3726
SqlError invalidReferencedTable(const QString& key, const QString& table); // 1767
SqlError constraintMissing(const QString& name);                           // 4917

// ---- Transactions and RAISERROR (ErrorsTransactions.cpp).

// 3902 or 3903: `verb` is "COMMIT" or "ROLLBACK".
SqlError noTransactionToEnd(const QString& verb);

// 628: SAVE TRANSACTION outside a transaction.
SqlError noTransactionToSave();

// 6401: ROLLBACK TRANSACTION of a name that is neither the transaction's nor a savepoint's.
SqlError noSavepointNamed(const QString& name);

// `failure` ended a batch that had begun a transaction, which was then rolled back (3998 says so): the whole
// transaction, or only the levels the batch began inside one that stays open.
SqlError openTransactionRolledBack(SqlError failure, bool whole);

// 50000: a statement left SQLite in a transaction no BEGIN TRANSACTION began; it was rolled back.
SqlError transactionOpenedBehindTheLayer();

// 3930: a write or COMMIT in a transaction that can only be rolled back (XACT_STATE() -1).
SqlError uncommittableTransaction();

// 3609: a ROLLBACK in a trigger ended the transaction, and with it the batch.
SqlError transactionEndedInTrigger();

// 50000: RAISERROR's own message.
SqlError raised(const QString& message);

// RAISERROR's message with `values` from `first` on put in its printf places; 2786 when a value's type does
// not fit its place (a text for %d, a number for %s).
SqlError raisedWith(const QString& format, const QVariantList& values, int first);

// RAISERROR of a message number the server does not hold (18054).
SqlError messageNotFound(const QString& number, int severity, const QString& state);

// ---- What the embedded engine does not do; the server's databases, logins, users and roles
// (ErrorsServer.cpp).

// 946: a database an earlier build wrote could not be brought to this build's stored forms at its open.
SqlError databaseNotUpgraded(const QString& database, const QString& reason);

// 50000: USE of another database of this server; a connection of the embedded engine stays in its own.
SqlError switchingDatabases(const QString& database);

// 50000: what the embedded engine does not do.
SqlError notOnEmbeddedEngine(const QString& what);
SqlError variablesNotSupported();
SqlError databaseTriggersNotSupported();
SqlError createLoginNotSupported();
SqlError tableDefinitionFixed(const QString& table); // 102
SqlError connectionNotOpen(const QString& sqlState);

// 50000: a change through a view of one table, which the server makes and SQLite does not.
SqlError viewNotUpdatable(const QString& view);
bool isViewNotUpdatable(const SqlError& e);
// 50000: the layer itself failed on a statement (what it threw).
SqlError layerFailure(const char* what);
// 701: memory a statement asked for could not be had; it ends the batch.
SqlError outOfMemory();
SqlError serverCatalogueUnusable(const QString& reason); // 50000
SqlError passwordNotStored(const QString& login);        // 50000
SqlError renameNotSupported();                           // 50000
SqlError executeSqlParametersNotSupported();             // 50000
SqlError databaseAlreadyExists(const QString& name);
SqlError databaseFileNotCreated(const QString& name);
SqlError databaseNameRefused(const QString& name, const QString& why); // nothing created

// A database file refused where others may write (a link, another user's file): `why` names it.
SqlError databaseFileRefused(const QString& name, const QString& why);
SqlError unknownLogin(const QString& login);
SqlError unknownUser(const QString& user);

// `detail` adds the hint sp_addlogin gives; sp_defaultdb says less.
SqlError unknownDatabase(const QString& database, bool detail);
SqlError unknownDatabaseRole(const QString& role);
SqlError userAlreadyExists(const QString& user);

// 33233: CREATE USER ... WITH PASSWORD, which only a contained database takes.
SqlError userPasswordOutsideContainedDatabase();
SqlError loginAlreadyExists(const QString& login);
SqlError loginHasOtherUser();

// `kind` is the claimed @objtype as the message shows it ("COLUMN"), or empty.
SqlError ambiguousRename(const QString& kind);
SqlError notAServerRole(const QString& role);
SqlError unknownRoleMember(const QString& member);

} // namespace dialect::errors
