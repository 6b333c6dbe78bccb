// GROUP BY's grouping sets (WITH ROLLUP, WITH CUBE, ROLLUP(), CUBE(), GROUPING SETS, GROUPING(),
// GROUPING_ID()) and derived tables with a column list, against SQL Server's rows.

#include "Fixture.h"

#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// A batch and the rows SQL Server gives for it ("a|b;c|d", NULL for a null; empty when it returns none).
struct GroupedRows {
    const char* tsql;
    const char* rows;
};

class GroupingForms : public DialectTest {
protected:
    void SetUp() override
    {
        DialectTest::SetUp();
        ok("CREATE TABLE [dbo].[Facturas] ([Id] int NOT NULL PRIMARY KEY, [Cliente] varchar(20) NULL, "
           "[Serie] char(1) NULL, [Importe] money NULL, [Base] decimal(12,2) NULL)");
        ok("INSERT INTO [dbo].[Facturas] VALUES (1,'ALFA','A',100.50,83.06),(2,'ALFA','B',20.25,16.74),"
           "(3,'BETA','A',5.00,4.13),(4,'BETA','A',1.10,0.91),(5,'GAMMA','B',0.15,0.12)");
        ok("CREATE TABLE Lineas (Art varchar(10), Cant int)");
        ok("INSERT INTO Lineas VALUES ('tornillo', 1), ('TORNILLO', 2), ('tuerca', 3)");
    }

    void expectRows(std::span<const GroupedRows> records)
    {
        for (const GroupedRows& c : records) {
            auto r = tsql_->execute(QString::fromUtf8(c.tsql));
            ASSERT_TRUE(r.ok) << c.tsql << " -> " << r.error.native << " "
                              << r.error.description.toStdString();
            EXPECT_EQ(rowsText(r).toStdString(), c.rows) << c.tsql;
        }
    }
};

// Run in order on one database. Without ORDER BY a ROLLUP's rows come as the server's stream aggregate gives
// them: each group's rows, its subtotal, the grand total last.
const GroupedRows kGroupedRows[] = {
    {"SELECT Cliente,SUM(Importe) FROM dbo.Facturas GROUP BY Cliente WITH ROLLUP",
     "ALFA|120.75;BETA|6.1;GAMMA|0.15;NULL|127"},
    {"select [Cliente], [Serie], sum([Importe]) as Total, grouping([Serie]) as G\n"
     "from [dbo].[Facturas] F\n"
     "group by rollup ([Cliente], [Serie])",
     "ALFA|A|100.5|0;ALFA|B|20.25|0;ALFA|NULL|120.75|1;BETA|A|6.1|0;BETA|NULL|6.1|1;GAMMA|B|0.15|0;"
     "GAMMA|NULL|0.15|1;NULL|NULL|127|1"},
    // the amounts keep their types: money and decimal(38,2) as text
    {"SELECT CAST(SUM(Importe) AS varchar(20)) FROM Facturas GROUP BY ROLLUP(Serie)", "106.60;20.40;127.00"},
    {"SELECT F.Cliente,COUNT(*) AS N,CAST(SUM(F.Base) AS varchar(20)) AS B FROM Facturas AS F\n"
     "GROUP BY ROLLUP(F.Cliente) ORDER BY GROUPING(F.Cliente),F.Cliente",
     "ALFA|2|99.80;BETA|2|5.04;GAMMA|1|0.12;NULL|5|104.96"},
    {"SELECT Serie,Cliente,SUM(Importe),GROUPING_ID(Serie,Cliente) FROM Facturas GROUP BY "
     "CUBE(Serie,Cliente) "
     "ORDER BY 4,1,2",
     "A|ALFA|100.5|0;A|BETA|6.1|0;B|ALFA|20.25|0;B|GAMMA|0.15|0;A|NULL|106.6|1;B|NULL|20.4|1;NULL|ALFA|120."
     "75|2;"
     "NULL|BETA|6.1|2;NULL|GAMMA|0.15|2;NULL|NULL|127|3"},
    {"SELECT Cliente,Serie,COUNT(*) FROM Facturas GROUP BY Cliente,Serie WITH CUBE ORDER BY Cliente "
     "DESC,Serie",
     "GAMMA|NULL|1;GAMMA|B|1;BETA|NULL|2;BETA|A|2;ALFA|NULL|2;ALFA|A|1;ALFA|B|1;NULL|NULL|5;NULL|A|3;NULL|B|"
     "2"},
    {"SELECT Serie,SUM(Base) FROM Facturas GROUP BY GROUPING SETS((Serie),()) HAVING SUM(Base)>17 ORDER BY "
     "Serie",
     "NULL|104.96;A|88.1"},
    {"SELECT CASE WHEN GROUPING(Cliente)=1 THEN 'Total' ELSE Cliente END AS Cli,SUM(Importe) AS Imp\n"
     "FROM Facturas GROUP BY Cliente WITH ROLLUP",
     "ALFA|120.75;BETA|6.1;GAMMA|0.15;Total|127"},
    {"SELECT Serie,Cliente,SUM(Importe) FROM Facturas GROUP BY Serie,ROLLUP(Cliente)",
     "A|ALFA|100.5;A|BETA|6.1;A|NULL|106.6;B|ALFA|20.25;B|GAMMA|0.15;B|NULL|20.4"},
    {"SELECT Cliente, COUNT(*) FROM Facturas GROUP BY Cliente, ROLLUP(Serie) HAVING GROUPING(Serie) = 1",
     "ALFA|2;BETA|2;GAMMA|1"},
    {"SELECT COUNT(*) FROM (SELECT Cliente,SUM(Importe) AS T FROM Facturas GROUP BY ROLLUP(Cliente)) AS X",
     "4"},
    {"SELECT TOP (2) Cliente,SUM(Importe) AS T FROM Facturas GROUP BY ROLLUP(Cliente) ORDER BY T DESC",
     "NULL|127;ALFA|120.75"},
    {"SELECT SUM(Importe) FROM Facturas GROUP BY ()", "127"},
    // texts group as the database's collation compares them
    {"SELECT COUNT(*), SUM(R.Cant) FROM (SELECT Art, SUM(Cant) AS Cant FROM Lineas GROUP BY ROLLUP(Art)) AS "
     "R "
     "WHERE R.Art IS NOT NULL",
     "2|6"},
    {"SELECT Cliente,SUM(Importe) AS T INTO #Resumen FROM Facturas GROUP BY Cliente WITH ROLLUP", ""},
    {"SELECT COUNT(*),SUM(T) FROM #Resumen", "4|254"},
    {"CREATE VIEW dbo.vw_PorSerie AS SELECT Serie, SUM(Importe) AS Total FROM dbo.Facturas GROUP BY "
     "ROLLUP(Serie)",
     ""},
    {"SELECT Total FROM vw_PorSerie WHERE Serie IS NULL", "127"},
    // a derived table's column list names its columns
    {"SELECT D.Cli,D.Tot FROM (SELECT Cliente,SUM(Importe) FROM Facturas GROUP BY Cliente) AS D(Cli,Tot) "
     "WHERE D.Tot>10",
     "ALFA|120.75"},
    {"SELECT SUM(V.n) FROM (VALUES (1,'a'),(2,'b'),(3,'c')) V(n,s) WHERE V.s<>'b'", "4"},
    {"SELECT X.s, F.Cliente FROM (VALUES (1,'uno'), (3, 'tres')) AS X ([n], [s])\n"
     "  INNER JOIN dbo.Facturas F ON F.Id = X.n ORDER BY X.n",
     "uno|ALFA;tres|BETA"},
};

TEST_F(GroupingForms, RowsAsTheServerGivesThem)
{
    expectRows(kGroupedRows);
}

} // namespace
