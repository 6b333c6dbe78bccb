/*
 * Test fixture for the legacy import. On top of SqlTest's embedded database it creates the tables
 * the import writes, seeds five articles, three list prices and one dropped account, then copies
 * the five fixture data files into a fresh folder and points LegacyFiles at it. Tests call run
 * with a selection of steps; run drives an ImportRun over the shared session and files and
 * collects the progress lines and the end of each step. The helpers count, row and dateOf read the
 * results back for the assertions.
 */
#pragma once

#include "sqltools/SqlFixture.h"

#include "legacyimport/MigraPerigon.h"
#include "platform/Text.h"

#include <QDir>
#include <QFile>

// An embedded company database with the tables the import writes, and a folder holding the fixture files.
class ImportTest : public SqlTest {
protected:
    void SetUp() override
    {
        SqlTest::SetUp();
        // ma_articulos holds list prices for A1, an article with a NULL price and a code
        // containing a quote, which the movement step looks up. MA_CUENTAS holds 211010012 flagged
        // as a dropped title account, so the supplier step's reactivation can be seen.
        for (const char* sql : {
                 "CREATE TABLE V_ta_Rubros (idRubro nvarchar(4) PRIMARY KEY, Descripcion nvarchar(50))",
                 "CREATE TABLE v_ma_articulos (IdArticulo nvarchar(25) PRIMARY KEY, Descripcion "
                 "nvarchar(100), "
                 "idRubro nvarchar(4), CuentaProveedor nvarchar(15), IdUnidad nvarchar(4), idTipo "
                 "nvarchar(4), "
                 "Precio1 money, Precio2 money, Precio3 money, Costo money)",
                 "CREATE TABLE ma_articulos (codigo nvarchar(25) PRIMARY KEY, Precio1 money)",
                 "CREATE TABLE mv_mli (Id int IDENTITY(1,1) PRIMARY KEY, Tip nvarchar(1), Cli nvarchar(9), "
                 "Nro int, "
                 "Seq smallint, Itm nvarchar(19), Ca2 float, pre float, tsi float, pci float, po1 float, po2 "
                 "float, "
                 "cdt float, Cdti float, cdi float, tal smallint, fec datetime, PreBase money, PreBaseCI "
                 "money, "
                 "ImporteBaseCI money)",
                 "CREATE TABLE mv_rec (Id int IDENTITY(1,1) PRIMARY KEY, Tip nvarchar(1), Nro int, tal "
                 "smallint, "
                 "Seq smallint, fec datetime, cup float, cta nvarchar(3), imp float)",
                 "CREATE TABLE MA_CUENTAS (Codigo nvarchar(15) PRIMARY KEY, Descripcion nvarchar(100), "
                 "TipoVista nvarchar(2), Titulo bit, Libro_Iva_Compras bit, Libro_Iva_Ventas bit, "
                 "PideVencimiento bit, Dada_De_Baja bit)",
                 "CREATE TABLE MA_CUENTASAdic (Codigo nvarchar(15) PRIMARY KEY, Calle nvarchar(50), "
                 "Localidad nvarchar(50), NUMERO_DOCUMENTO nvarchar(20), Provincia nvarchar(4), Pais "
                 "nvarchar(4), "
                 "Documento_Tipo nvarchar(4), CPostal int, iva nvarchar(4), IdMotivoCpra nvarchar(4), clase "
                 "int)",
                 "INSERT INTO ma_articulos (codigo, Precio1) VALUES ('A1', 100)",
                 "INSERT INTO ma_articulos (codigo, Precio1) VALUES ('NULO', NULL)",
                 "INSERT INTO ma_articulos (codigo, Precio1) VALUES ('O''BRIEN', 5)",
                 "INSERT INTO MA_CUENTAS (Codigo, Descripcion, Titulo, Dada_De_Baja) VALUES ('211010012', "
                 "'VIEJA', 1, 1)",
             })
            exec(QString::fromUtf8(sql));
        // Each article gets the marker description NO TOCAR, unit 99 and price 77, so a test can
        // tell rows the import rewrote from rows it left alone.
        for (const char* code : {"A1", "A2", "A3", "O'BRIEN", "A4"}) {
            // Codes are padded by padCode to 25, the way art() builds lookup keys, so the import's
            // updates find these rows.
            const QString padded = platform::text::padCode(QString::fromUtf8(code), 25);
            ado::Recordset rs;
            ASSERT_TRUE(rs.Open(QStringLiteral("SELECT * FROM v_ma_articulos"), db().gCnn, ado::adOpenDynamic,
                                ado::adLockOptimistic)
                            .ok());
            rs.AddNew();
            rs.setValue(QStringLiteral("IdArticulo"), padded);
            rs.setValue(QStringLiteral("Descripcion"), QStringLiteral("NO TOCAR"));
            rs.setValue(QStringLiteral("IdUnidad"), QStringLiteral("  99"));
            rs.setValue(QStringLiteral("Precio1"), 77.0);
            ASSERT_TRUE(rs.Update().ok());
        }
        // The folder lives under ts, so a test can overwrite a copied file without touching the
        // fixtures.
        folder = ts.dir().file(QStringLiteral("perigon"));
        QDir().mkpath(folder);
        for (const char* name : {"QZLRUB.DAT", "QZLITM.DAT", "QZLMLI.DAT", "QZLREC.DAT", "QZLPVD.DAT"})
            ASSERT_TRUE(QFile::copy(QStringLiteral(ACT_FIXTURES_DIR "/legacy/") + QString::fromLatin1(name),
                                    folder + QLatin1Char('/') + QString::fromLatin1(name)));
        // VerDatos derives each data file's path from the folder, as the missing-files test shows
        // for ArchivoRUB.
        files.VerDatos(folder);
    }

    void exec(const QString& sql)
    {
        const ado::Status st = db().gCnn.Execute(sql);
        // A failed ASSERT here only returns from exec, not from the calling test; the message
        // carries the statement and the error description.
        ASSERT_TRUE(st.ok()) << sql.toStdString() << ": " << st.description().toStdString();
    }

    // The field order, as the tests use it, is categories, articles, movements, receipts,
    // suppliers.
    static legacyimport::ImportSelection all() { return {true, true, true, true, true}; }

    // The heading is the prefix of supplier accounts: with 21101, supplier 7 becomes 211010007 and
    // supplier 12345 becomes 2110112345.
    void run(const legacyimport::ImportSelection& s, const QString& titulo = QStringLiteral("21101"))
    {
        legacyimport::ImportRun r(session, files, titulo);
        // Each progress line is kept, so a test can count the records a step went through.
        r.progress = [this](const QString& line) { progress << line; };
        r.ActualizarDatos(s);
        // ends lists only the steps that ran, in order, with how each ended; it is replaced on
        // every run.
        ends = r.ends();
    }

    qint64 count(const QString& table)
    {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM ") + table).toLongLong();
    }

    // One row of a table as name=value pairs, by a condition.
    QVariantMap row(const QString& table, const QString& where)
    {
        ado::Recordset rs;
        QVariantMap out;
        // The condition is pasted in as written, so callers quote values through eq().
        const ado::Status st =
            rs.Open(QStringLiteral("SELECT * FROM ") + table + QStringLiteral(" WHERE ") + where, db().gCnn);
        EXPECT_TRUE(st.ok()) << st.description().toStdString();
        // A failed query or no matching row gives an empty map, which tests use to show that a row
        // was not written.
        if (!st.ok() || rs.Eof())
            return out;
        // Column names are lowered, so tests do not depend on how each table spells them, e.g.
        // NUMERO_DOCUMENTO becomes numero_documento.
        for (int i = 0; i < rs.Fields().Count(); ++i)
            out.insert(rs.Fields().Item(i)->Name().toLower(), rs.value(i));
        return out;
    }

    // A NULL column gives an invalid date, so a test can expect QDate() for it.
    static QDate dateOf(const QVariant& v)
    {
        if (v.isNull())
            return {};
        const QDateTime dt = v.toDateTime();
        if (dt.isValid())
            return dt.date();
        // A column that does not come back as a date-time is read as text, and its first ten
        // characters are taken as an ISO date.
        return QDate::fromString(v.toString().left(10), Qt::ISODate);
    }

    // Pads the same way as the seeded article codes, so eq("IdArticulo", art(...)) matches them.
    static QString art(const char* code) { return platform::text::padCode(QString::fromUtf8(code), 25); }

    // The copied data folder that files was pointed at.
    QString folder;
    legacyimport::LegacyFiles files;
    QStringList progress;
    QList<QPair<QString, legacyimport::ImportRun::StepEnd>> ends;
};
