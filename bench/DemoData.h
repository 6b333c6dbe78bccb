#pragma once

// The generator of the benchmarks' filled databases. makeDemoAt2004(folder, n) writes folder/DEMO.sqlite as
// the program finds a new embedded database after its base tables were made (BaseSchema), with the update
// key at 06/09/2004 and these rows, so that the program's automatic run goes from there to the end key with
// data in the tables the 2004 and 2005 steps change row by row:
//   V_MV_STOCK, V_MV_CPTEINSUMOS and MV_ASIENTOS: n rows each;
//   V_MV_CPTE: n/5 vouchers (each stock and voucher line belongs to one, "FC", complement 0);
//   V_MA_ARTICULOS: n/10 articles; V_MA_PRECIOS: n/2 prices;
//   every tenth voucher line has a discount (PorcDto 1 to 7), which 13/10/2004 copies to its stock rows.
// Row i of the stock and of the voucher lines has article i mod n/10 and voucher i mod n/5, so each discount
// reaches five stock rows. The rows are written straight through SQLite, in one transaction.

#include "dbaccess/DB_Dll.h"
#include "platform/Services.h"
#include "runtime/Session.h"
#include "update/BaseSchema.h"
#include "update/UpdateDriver.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariantList>

#include <functional>

namespace demodata {

inline QString voucher(int i, int rows)
{
    return QStringLiteral("%1").arg(i % qMax(1, rows / 5), 8, 10, QLatin1Char('0'));
}
inline QString article(int i, int rows)
{
    return QStringLiteral("A%1").arg(i % qMax(1, rows / 10), 6, 10, QLatin1Char('0'));
}

// Runs one prepared statement for i = 0 .. count-1 with the values `row` gives.
inline bool fill(QSqlDatabase db, const QString& sql, int count, const std::function<QVariantList(int)>& row,
                 QString* error)
{
    QSqlQuery q(db);
    if (!q.prepare(sql)) {
        *error = sql + QStringLiteral(": ") + q.lastError().text();
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const QVariantList values = row(i);
        for (int k = 0; k < values.size(); ++k)
            q.bindValue(k, values[k]);
        if (!q.exec()) {
            *error = sql + QStringLiteral(": ") + q.lastError().text();
            return false;
        }
    }
    return true;
}

inline bool makeDemoAt2004(const QString& folder, int rows, QString* error)
{
    const QByteArray dataDir = qgetenv("ACTUALIZADOR_DATA_DIR");
    qputenv("ACTUALIZADOR_DATA_DIR", folder.toLocal8Bit());
    bool ok = false;
    {
        platform::Settings settings(folder + QStringLiteral("/none.ini"), folder + QStringLiteral("/"));
        platform::SystemServices system(std::make_unique<platform::AutomaticOperator>([](const QString&) {}),
                                        settings);
        runtime::Session session(system.services());
        session.programFolder = folder + QStringLiteral("/");
        dbaccess::DB_Dll& db = session.gBaseDatos();
        db.setReconnectWindowFactory({});
        db.gServidor = QStringLiteral("sqlite");
        db.gDBName = QStringLiteral("DEMO");
        db.gUsuario = QStringLiteral("sa");
        db.OpenServerADODB(false, 3, QString(), false, false);
        db.gCnn.Execute(QStringLiteral("CREATE TABLE TA_CONFIGURACION (CLAVE nvarchar(100) NOT NULL, GRUPO "
                                       "nvarchar(50) NULL, VALOR nvarchar(4000) NULL, VALORAUX ntext NULL, "
                                       "PoliticaNegocio bit NULL)"));
        update::UpdateDriver driver(session);
        if (update::base_schema::create(driver).isEmpty()) {
            *error = QStringLiteral("the base tables were not made");
        } else {
            QSqlDatabase sqlite = db.gCnn.database();
            const auto date = [](int i) {
                return QStringLiteral("2004-%1-%2 00:00:00.000")
                    .arg(1 + i % 8, 2, 10, QLatin1Char('0'))
                    .arg(1 + i % 28, 2, 10, QLatin1Char('0'));
            };
            sqlite.transaction();
            ok = fill(
                     sqlite,
                     QStringLiteral("INSERT INTO TA_CONFIGURACION (GRUPO, CLAVE, VALOR) VALUES (?, ?, ?)"), 1,
                     [](int) {
                         return QVariantList{QStringLiteral("DATOS"), QStringLiteral("FECHAUPDATE"),
                                             QStringLiteral("06/09/2004")};
                     },
                     error) &&
                 fill(
                     sqlite,
                     QStringLiteral("INSERT INTO V_MA_ARTICULOS (IDARTICULO, DESCRIPCION) VALUES (?, ?)"),
                     qMax(1, rows / 10),
                     [&](int i) {
                         return QVariantList{article(i, rows), QStringLiteral("Articulo %1").arg(i)};
                     },
                     error) &&
                 fill(
                     sqlite,
                     QStringLiteral(
                         "INSERT INTO V_MA_PRECIOS (ID, IDARTICULO, IDLISTA, TIPOLISTA) VALUES (?, ?, "
                         "?, ?)"),
                     rows / 2,
                     [&](int i) {
                         return QVariantList{i + 1, article(i, rows),
                                             QStringLiteral("%1").arg(1 + i / (rows / 10 + 1)),
                                             QStringLiteral("V")};
                     },
                     error) &&
                 fill(
                     sqlite,
                     QStringLiteral(
                         "INSERT INTO V_MV_CPTE (TC, IDCOMPROBANTE, IDCOMPLEMENTO, CONDICIONIVA, IMPORTE, "
                         "FECHA) VALUES ('FC', ?, 0, ?, ?, ?)"),
                     qMax(1, rows / 5),
                     [&](int i) {
                         return QVariantList{voucher(i, rows),
                                             i % 2 ? QStringLiteral("   1") : QStringLiteral("   3"),
                                             100.0 + i % 97, date(i)};
                     },
                     error) &&
                 fill(
                     sqlite,
                     QStringLiteral(
                         "INSERT INTO V_MV_STOCK (ID, TC, IDCOMPROBANTE, IDCOMPLEMENTO, IDARTICULO, "
                         "CANTIDAD, PRECIOVENTA, IVARI, FECHA) VALUES (?, 'FC', ?, 0, ?, ?, ?, 21, ?)"),
                     rows,
                     [&](int i) {
                         return QVariantList{i + 1,     voucher(i, rows), article(i, rows),
                                             1 + i % 5, 10.0 + i % 113,   date(i)};
                     },
                     error) &&
                 fill(
                     sqlite,
                     QStringLiteral("INSERT INTO V_MV_CPTEINSUMOS (ID, TC, IDCOMPROBANTE, IDCOMPLEMENTO, "
                                    "IDARTICULO, CANTIDAD, PORCDTO) VALUES (?, 'FC', ?, 0, ?, ?, ?)"),
                     rows,
                     [&](int i) {
                         return QVariantList{i + 1, voucher(i, rows), article(i, rows), 1 + i % 5,
                                             i % 10 == 0 ? double(1 + i / 10 % 7) : 0.0};
                     },
                     error) &&
                 fill(
                     sqlite,
                     QStringLiteral(
                         "INSERT INTO MV_ASIENTOS (ID, COTIZACION, TC, CUENTA, FECHA, CPTE_ORIGEN, "
                         "LIVA_TIPO, LIVA_ImpNetoGrav, LIVA_ImpIVA, LIVA_TOTAL) VALUES (?, 1, ?, ?, ?, ?, "
                         "?, ?, ?, ?)"),
                     rows,
                     [&](int i) {
                         static const char* const kinds[] = {"FC", "NCFP", "RE", "PG"};
                         const double net = 100.0 + i % 89;
                         return QVariantList{i + 1,
                                             QString::fromLatin1(kinds[i % 4]),
                                             QStringLiteral("1.1.%1").arg(i % 40),
                                             date(i),
                                             voucher(i, rows),
                                             QStringLiteral("V"),
                                             net,
                                             net * 0.21,
                                             net * 1.21};
                     },
                     error);
            ok = (ok ? sqlite.commit() : sqlite.rollback()) && ok;
        }
        db.gCnn.Close();
    }
    if (dataDir.isNull())
        qunsetenv("ACTUALIZADOR_DATA_DIR");
    else
        qputenv("ACTUALIZADOR_DATA_DIR", dataDir);
    return ok;
}

} // namespace demodata
