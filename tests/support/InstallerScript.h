#pragma once

// An installer script of the kind vendors generate for SQL Server (tests/fixtures/installer/pedidos.sql):
// identity columns in their generated forms, indexes of one name on two tables and one named as a table,
// SET DATEFORMAT mdy with month-first dates, money literals and an image written as 0x...; and every row
// the tables hold after it, as SQL Server leaves them.

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <functional>

#include <gtest/gtest.h>

namespace testsupport {

inline QString installerScriptPath()
{
    return QStringLiteral(ACT_FIXTURES_DIR "/installer/pedidos.sql");
}

inline QByteArray installerScript()
{
    QFile f(installerScriptPath());
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// `rows` runs a query and gives its first column, one text a row.
inline void expectInstalledRows(const std::function<QStringList(const QString&)>& rows)
{
    EXPECT_EQ(
        rows("SELECT CAST(ClienteID AS varchar) + '|' + Nombre + '|' + ISNULL(Region, '-') FROM Clientes "
             "ORDER BY ClienteID"),
        (QStringList{"1|Ana|Norte", "2|Luis|Sur", "7|Eva|-"}));
    EXPECT_EQ(
        rows("SELECT CAST(RegionID AS varchar) + '|' + RTRIM(Descripcion) FROM Region ORDER BY RegionID"),
        (QStringList{"1|Norte", "2|Sur"}));
    EXPECT_EQ(rows("SELECT CAST(PedidoID AS varchar) + '|' + CAST(ClienteID AS varchar) + '|' + "
                   "CONVERT(varchar(19), Fecha, 120) + '|' + CAST(CAST(Flete * 100 AS int) AS varchar) "
                   "FROM Pedidos ORDER BY PedidoID"),
              (QStringList{"10248|1|1996-07-16 00:00:00|3238", "10249|2|1994-05-01 00:00:00|800000",
                           "10250|7|1999-12-31 23:59:00|0"}));
    EXPECT_EQ(
        rows("SELECT CAST(Id AS varchar) + '|' + Codigo + '|' + ISNULL(CAST(DATALENGTH(Logo) AS varchar), "
             "'-') FROM Logos ORDER BY Id"),
        (QStringList{"1|A|1500", "2|B|-"}));
    // The image byte for byte, as the script wrote it.
    static const QRegularExpression logo(QStringLiteral("0x[0-9A-F]{100,}"));
    const QString hex = logo.match(QString::fromLatin1(installerScript())).captured(0);
    ASSERT_EQ(hex.size(), 3002);
    EXPECT_EQ(rows(QStringLiteral("SELECT Codigo FROM Logos WHERE Logo = ") + hex), (QStringList{"A"}));
    EXPECT_EQ(rows("SELECT o.name + '.' + i.name FROM sysindexes i JOIN sysobjects o ON o.id = i.id "
                   "WHERE i.name IN ('ClienteID', 'Region', 'Fecha') ORDER BY 1"),
              (QStringList{"Clientes.ClienteID", "Clientes.Region", "Pedidos.ClienteID", "Pedidos.Fecha"}));
}

} // namespace testsupport
