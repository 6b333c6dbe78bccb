/*
 * Shared fixture for the lookup tests, built on RuntimeDbTest's session with a settings table
 * added. Its helpers run statements, store settings, create the customers and articles tables,
 * insert articles and load a grid dialog. Tests derive from LookupTest, call the create helpers in
 * their own SetUp, and then build grids with grid(). The text measuring grid() fixes makes widths
 * exact numbers, and column reads a list column back as strings for comparison.
 */
#pragma once

#include "dbaccess/DB_Dll.h"
#include "lookup/Lib_FrmCons3.h"
#include "runtime/MascaraConsulta.h"
#include "runtime/RuntimeDbFixture.h"
#include "runtime/Session.h"

#include <QFile>
#include <QStringList>
#include <QTreeWidget>
#include <gtest/gtest.h>

// A session whose main connection is open on an embedded database "EMPRESA" (with its settings table) in a
// scratch folder that is also the program folder.
class LookupTest : public RuntimeDbTest {
protected:
    void SetUp() override
    {
        RuntimeDbTest::SetUp();
        db().setReconnectWindowFactory({});
        // The settings table grids read; setting() fills it, and tests delete from it to turn
        // settings off.
        exec("CREATE TABLE TA_CONFIGURACION (CLAVE nvarchar(100) NOT NULL, GRUPO nvarchar(50) NULL, VALOR "
             "nvarchar(4000) NULL, VALORAUX ntext NULL, PoliticaNegocio bit NULL)");
    }

    using RuntimeDbTest::exec;
    // The using line keeps the base QString exec visible beside this UTF-8 overload.
    void exec(const char* sql) { exec(QString::fromUtf8(sql)); }

    void setting(const QString& key, const QString& value)
    {
        // Each setting is stored in group DATOS.
        exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('") + key +
             QStringLiteral("', 'DATOS', '") + value + QStringLiteral("')"));
    }

    // A statement the way the program runs it (through the T-SQL layer).
    bool runs(const QString& sql)
    {
        QString s = sql;
        ado::Recordset rs;
        // SinMensajes is set only around the open; the result is whether the recordset ended up
        // open.
        db().SinMensajes = true;
        db().AbrirRecordset(s, rs);
        db().SinMensajes = false;
        return rs.State() == ado::adStateOpen;
    }

    // The customers view and the articles of the grid tests.
    void createCustomers()
    {
        exec("CREATE TABLE VT_CLIENTES (CODIGO nvarchar(10), RAZON_SOCIAL nvarchar(50), CONTACTO "
             "nvarchar(30), "
             "Dada_De_Baja int)");
        // Five customers, among them one with a quote in its name and one with Dada_De_Baja = 1,
        // which queries filtering on that column leave out.
        exec("INSERT INTO VT_CLIENTES VALUES ('0001', 'Alvarez SA', 'Ana', 0)");
        exec("INSERT INTO VT_CLIENTES VALUES ('0002', 'Benitez SRL', 'Beto', 0)");
        exec("INSERT INTO VT_CLIENTES VALUES ('0003', 'O''Brien', 'Olga', 0)");
        exec("INSERT INTO VT_CLIENTES VALUES ('0004', 'Bajas SA', 'Nadie', 1)");
        exec("INSERT INTO VT_CLIENTES VALUES ('0005', 'Pereyra', 'Pedro', 0)");
    }
    void createArticles()
    {
        exec("CREATE TABLE V_MA_ARTICULOS (IdArticulo nvarchar(25), Descripcion nvarchar(80), PUNTOPEDIDO "
             "int, "
             "Stock money, SUSPENDIDO int, DescripAbrev nvarchar(20), CodigoArtProveedor nvarchar(40), "
             "FechaAlta datetime)");
        exec("CREATE TABLE V_MV_FALTANTES (FechaHora datetime, IdArticulo nvarchar(25), Descripcion "
             "nvarchar(80), Usuario nvarchar(30))");
    }
    void article(const QString& code, const QString& description, int reorder, double stock,
                 const QString& date = QStringLiteral("2024-01-01"))
    {
        // The two-argument arg fills %1 and %2 with the code and the description, quotes doubled.
        // %1 appears twice, so the supplier code is 'prov-' plus the code. The later arg calls
        // fill %3 to %5 with the reorder point, the stock and the date, and the remaining columns
        // get 0 and 'abr'.
        exec(QStringLiteral(
                 "INSERT INTO V_MA_ARTICULOS VALUES ('%1', '%2', %3, %4, 0, 'abr', 'prov-%1', '%5')")
                 .arg(QString(code).replace(QLatin1Char('\''), QStringLiteral("''")),
                      QString(description).replace(QLatin1Char('\''), QStringLiteral("''")))
                 .arg(reorder)
                 .arg(stock)
                 .arg(date));
    }

    // A grid dialog loaded on a statement; X is 100 twips wide.
    std::unique_ptr<lookup::Lib_FrmCons3> grid(const QString& sql, bool checkBoxes = false)
    {
        auto g = std::make_unique<lookup::Lib_FrmCons3>(session, nullptr);
        // Fixed measuring makes widths independent of the fonts on the machine.
        g->setTextMeasurer([](const QString& text) { return 100.0 * text.size(); });
        g->sql = sql;
        g->CheckBoxes = checkBoxes;
        g->Form_Load();
        return g;
    }
    static QStringList column(lookup::Lib_FrmCons3& g, int c)
    {
        // Reads column c of every row, top to bottom.
        QStringList out;
        for (int i = 0; i < g.ListView1->topLevelItemCount(); ++i)
            out << g.ListView1->topLevelItem(i)->text(c);
        return out;
    }
};
