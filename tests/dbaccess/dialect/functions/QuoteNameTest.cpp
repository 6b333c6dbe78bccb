// QUOTENAME as SQL Server answers it: brackets unless another delimiter is given, the closing one doubled,
// NULL past a sysname's 128 characters or for a delimiter it does not take.

#include "Fixture.h"

namespace {

class QuoteName : public DialectTest {};

TEST_F(QuoteName, DelimitsAsTheServerDoes)
{
    const ServerAnswer cases[] = {
        {"SELECT QUOTENAME('Clientes')", "[Clientes]"},
        {"SELECT QUOTENAME('abc[]def')", "[abc[]]def]"},
        {"SELECT QUOTENAME(N'Año \"24\"', '\"')", "\"Año \"\"24\"\"\""},
        {"SELECT QUOTENAME('O''Brien', '''')", "'O''Brien'"},
        {"SELECT QUOTENAME('a(b)c', '(')", "(a(b))c)"},
        {"SELECT QUOTENAME('a(b)c', ')')", "(a(b))c)"},
        {"SELECT QUOTENAME('x>y', '<')", "<x>>y>"},
        {"SELECT QUOTENAME('x}y', '}')", "{x}}y}"},
        {"SELECT QUOTENAME('t`x', '`')", "`t``x`"},
        {"SELECT QUOTENAME('a]', ']')", "[a]]]"},
        {"SELECT QUOTENAME('abc', 'x')", QVariant()},
        {"SELECT QUOTENAME(REPLICATE('a', 129))", QVariant()},
        {"SELECT LEN(QUOTENAME(REPLICATE('a', 128)))", 130},
        {"SELECT QUOTENAME(NULL)", QVariant()},
        {"DECLARE @t sysname = N'Tabla 1' DECLARE @sql nvarchar(200) = N'SELECT ' + QUOTENAME(@t, '''')\n"
         "EXEC (@sql)",
         "Tabla 1"},
    };
    expectAnswers(cases);
}

} // namespace
