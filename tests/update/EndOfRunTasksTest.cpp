#include "dbaccess/SqlLiterals.h"
#include "runtime/DbFixture.h"
#include "update/Auditoria.h"
#include "update/BaseSchema.h"
#include "update/Descarga.h"
#include "update/FileTasks.h"
#include "update/UpdateDriver.h"

#include <QDateTime>
#include <QDir>
#include <QFile>

using namespace update;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(bytes);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

class EndOfRunTasksTest : public DbRuntimeTest {
protected:
    void SetUp() override
    {
        DbRuntimeTest::SetUp();
        driver = std::make_unique<UpdateDriver>(session);
        // Scripts run as plain statements, one per file.
        driver->scriptRunner = [this](const QString& path, const catalogues::ScriptRun&, bool&) {
            ++scriptsRun;
            session.gBaseDatos().gCnn.Execute(QString::fromLatin1(readFile(path)));
        };
    }
    QString folder() const { return session.programFolder; }
    QStringList query(const QString& sql)
    {
        ado::Recordset rs;
        QStringList out;
        rs.Open(sql, session.gBaseDatos().gCnn);
        while (rs.State() == ado::adStateOpen && !rs.Eof()) {
            QStringList f;
            for (int i = 0; i < rs.Fields().Count(); ++i)
                f << rs.value(i).toString();
            out << f.join(QLatin1Char('|'));
            rs.MoveNext();
        }
        return out;
    }
    QStringList lines() const { return driver->Text1().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts); }

    std::unique_ptr<UpdateDriver> driver;
    int scriptsRun = 0;
};

TEST_F(EndOfRunTasksTest, PostalCodesAreLoadedOnceWithProvinceAndLocality)
{
    exec(QStringLiteral("CREATE TABLE TA_ESTADOS (CODIGO nvarchar(4), DESCRIPCION nvarchar(50))"));
    exec(QStringLiteral("INSERT INTO TA_ESTADOS VALUES ('B', 'Buenos Aires')"));
    exec(QStringLiteral(
        "CREATE TABLE ta_codigospostales (cp nvarchar(13) PRIMARY KEY, IDPROVINCIA nvarchar(4), "
        "localidad nvarchar(100))"));
    driver->setLblMensaje(QStringLiteral("antes"));
    driver->InsertaCP(); // no file: nothing, the label keeps its text
    EXPECT_EQ(driver->lblMensaje(), QStringLiteral("antes"));

    writeFile(folder() + QStringLiteral("codigospostales.SQL"), "1425,Buenos Aires, Palermo ,x\r\n"
                                                                "1426,Buenos Aires,Tres campos\r\n"
                                                                "0,Buenos Aires,Cero,x\r\n"
                                                                "abc,Buenos Aires,Texto,x\r\n"
                                                                ",Buenos Aires,Vacio,x\r\n"
                                                                "5000,Tierra Incognita,L'Alta,x,y\r\n"
                                                                "1425,Buenos Aires,Repetido,x\r\n");
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass);
        driver->runTask(QStringLiteral("InsertaCP"), {});
        EXPECT_EQ(
            query(QStringLiteral("SELECT cp, IDPROVINCIA, localidad FROM ta_codigospostales ORDER BY cp")),
            (QStringList{QStringLiteral("         1425|   B|Palermo"),
                         QStringLiteral("         5000|   1|LAlta")}));
        EXPECT_EQ(driver->lblMensaje(), QString());
    }
}

TEST_F(EndOfRunTasksTest, CatalogueTablesAreCreatedFromTheirScriptsWithTheirLogLines)
{
    writeFile(folder() + QStringLiteral("catalogos_create.sql"), "CREATE TABLE CATALOGOS (ID int)");
    writeFile(folder() + QStringLiteral("CATALOGOS_DETALLE_CREATE.sql"), "SELECT 1");
    driver->VerificaTablasCatalogos();
    EXPECT_EQ(lines(),
              (QStringList{QStringLiteral("Creando la tabla CATALOGOS..."),
                           QStringLiteral("Tabla CATALOGOS creada."),
                           QStringLiteral("Creando la tabla CATALOGOS_DETALLE..."),
                           QStringLiteral("No se pudo crear la tabla CATALOGOS_DETALLE (revisar "
                                          "CATALOGOS_DETALLE_CREATE.sql)."),
                           QStringLiteral("FALTA la tabla CATALOGOS_OFERTAS_PROCESADAS y no se encontró "
                                          "CATALOGOS_OFERTAS_PROCESADAS_CREATE.sql junto al programa.")}));
    EXPECT_EQ(scriptsRun, 2);

    exec(QStringLiteral("CREATE TABLE CATALOGOS_DETALLE (ID int)"));
    exec(QStringLiteral("CREATE TABLE CATALOGOS_OFERTAS_PROCESADAS (ID int)"));
    driver->setText1(QString());
    driver->VerificaTablasCatalogos();
    EXPECT_TRUE(lines().isEmpty());
    EXPECT_EQ(scriptsRun, 2);
}

TEST_F(EndOfRunTasksTest, BitmapsGoFromTheCompleteFolderWithoutOverwriting)
{
    struct Case {
        const char* name;
        bool updateComplete;
        bool programComplete;
        bool dropOneFromUpdate;
        const char* expectSource; // "upd", "prog" or "" (nothing copied)
    } cases[] = {{"both complete: the update folder wins", true, true, false, "upd"},
                 {"only the program folder", false, true, false, "prog"},
                 {"one missing in the update folder", true, true, true, "prog"},
                 {"neither", false, false, false, ""}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session.programFolder = ts.dir().path() + QStringLiteral("/p%1/").arg(n);
        const QString upd = ts.dir().path() + QStringLiteral("/u%1/").arg(n);
        const QString sys = ts.dir().path() + QStringLiteral("/s%1/").arg(n++);
        QDir().mkpath(session.programFolder);
        QDir().mkpath(upd);
        QDir().mkpath(sys);
        const QStringList& set = file_tasks::bitmapSet();
        for (const QString& name : set) {
            if (c.updateComplete)
                writeFile(upd + name, "upd");
            if (c.programComplete)
                writeFile(session.programFolder + name, "prog");
        }
        if (c.dropOneFromUpdate)
            QFile::remove(upd + set.at(7));
        writeFile(sys + set.at(0), "kept"); // an existing file is never overwritten
        driver->bitmapFolders.updateFolder = upd;
        driver->bitmapFolders.systemFolders = {sys, ts.dir().path() + QStringLiteral("/no-such-folder")};
        driver->VerificaBMP();

        const QByteArray source(c.expectSource);
        EXPECT_EQ(readFile(sys + set.at(0)), QByteArray("kept"));
        EXPECT_EQ(readFile(sys + set.at(20)), source.isEmpty() ? QByteArray("<missing>") : source);
        if (source == "prog") {
            EXPECT_EQ(readFile(upd + set.at(7)), QByteArray("prog"));
        }
        EXPECT_FALSE(QFileInfo::exists(ts.dir().path() + QStringLiteral("/no-such-folder")));
    }
}

TEST_F(EndOfRunTasksTest, DriveLetterFoldersAreNotLocalFolders)
{
    EXPECT_EQ(file_tasks::localFolder(QStringLiteral("C:\\UpdateAll\\")), QString());
    EXPECT_EQ(file_tasks::localFolder(QStringLiteral("/srv/rep")), QStringLiteral("/srv/rep/"));
    EXPECT_EQ(file_tasks::localFolder(QStringLiteral(" informes\\efc ")), QStringLiteral("informes/efc/"));
}

TEST_F(EndOfRunTasksTest, ReportFormsGetOneNoQrCopyAndExistingCopiesStay)
{
    const QString a = ts.dir().path() + QStringLiteral("/a/");
    const QString b = ts.dir().path() + QStringLiteral("/b/");
    const QString e = ts.dir().path() + QStringLiteral("/e/");
    writeFile(a + QStringLiteral("FACTURA.RPT"), "factura");
    writeFile(a + QStringLiteral("nc.rpt"), "nc");
    writeFile(a + QStringLiteral("REMITO.RPT"), "remito");
    writeFile(a + QStringLiteral("REMITO_SINQR.RPT"), "old copy");
    writeFile(b + QStringLiteral("OTRA.RPT"), "otra");
    writeFile(e + QStringLiteral("EFC.RPT"), "efc");
    exec(QStringLiteral("CREATE TABLE V_TA_UNIDADNEGOCIO (usaefc int, ruta_reporte nvarchar(200))"));
    exec(QStringLiteral("INSERT INTO V_TA_UNIDADNEGOCIO VALUES (1, ") + dbaccess::sql::quoted(a) +
         QLatin1Char(')'));
    exec(QStringLiteral("INSERT INTO V_TA_UNIDADNEGOCIO VALUES (0, ") + dbaccess::sql::quoted(b) +
         QLatin1Char(')'));
    exec(QStringLiteral("INSERT INTO V_TA_UNIDADNEGOCIO VALUES (1, '  ')"));
    exec(QStringLiteral(
             "INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('RUTA_FORMULARIOS_EFACTURA', "
             "'DATOS', ") +
         dbaccess::sql::quoted(e) + QLatin1Char(')'));
    for (int pass = 0; pass < 2; ++pass) {
        driver->runTask(QStringLiteral("RenombraRPTs"), {});
        EXPECT_EQ(readFile(a + QStringLiteral("FACTURA_SINQR.RPT")), QByteArray("factura"));
        EXPECT_EQ(readFile(a + QStringLiteral("nc_SINQR.RPT")), QByteArray("nc"));
        EXPECT_EQ(readFile(a + QStringLiteral("REMITO_SINQR.RPT")), QByteArray("old copy"));
        EXPECT_FALSE(QFileInfo::exists(a + QStringLiteral("REMITO_SINQR_SINQR.RPT")));
        EXPECT_FALSE(QFileInfo::exists(b + QStringLiteral("OTRA_SINQR.RPT")));
        EXPECT_EQ(readFile(e + QStringLiteral("EFC_SINQR.RPT")), QByteArray("efc"));
    }
}

TEST_F(EndOfRunTasksTest, WebImageFoldersAreCreatedAndExistingOnesPassSilently)
{
    QDir().mkpath(folder() + QStringLiteral("IMAGENES/ImagenesWeb1"));
    driver->runTask(QStringLiteral("CrearCarpetaImagenesWeb"), {});
    driver->runTask(QStringLiteral("CrearCarpetaImagenesWeb"), {});
    for (const char* f : {"IMAGENES", "IMAGENES/ImagenesWeb", "IMAGENES/ImagenesWeb1",
                          "IMAGENES/ImagenesWeb2", "IMAGENES/ImagenesWeb3"})
        EXPECT_TRUE(QFileInfo(folder() + QLatin1String(f)).isDir()) << f;
}

TEST_F(EndOfRunTasksTest, TheLogoQuestionComesOnlyWhenTheLogoIsMissingAndNotSilenced)
{
    struct Case {
        const char* name;
        bool row;
        const char* silenced;
        bool asks;
    } cases[] = {{"missing logo", false, nullptr, true},
                 {"silenced in any case", false, "si", false},
                 {"not silenced", false, "NO", true},
                 {"logo present", true, nullptr, false}};
    exec(QStringLiteral("CREATE TABLE TA_LOGOS (IDLOGO nvarchar(20), IMAGEN image)"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        exec(QStringLiteral("DELETE FROM TA_LOGOS"));
        exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
        if (c.row)
            exec(QStringLiteral("INSERT INTO TA_LOGOS (IDLOGO) VALUES ('LOGOEMPRESA')"));
        if (c.silenced)
            exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES "
                                "('NOVOLVERAPREGUNTARLOGOEMPRESA', 'DATOS', '") +
                 QLatin1String(c.silenced) + QStringLiteral("')"));
        if (c.asks)
            ts.op.expectMessage(QStringLiteral("logo"), platform::No);
        driver->VerificaLogo();
        EXPECT_TRUE(ts.op.allAnswered());
    }
}

TEST_F(EndOfRunTasksTest, ToolsOfferNeedsTheInstaller)
{
    driver->VerificaToolseFac(); // no installer: no question, the statistics database is not read
    EXPECT_TRUE(ts.launcher.started.empty());
}

TEST(Descarga, ArgumentStringRemoteFolderAndBackupName)
{
    EXPECT_EQ(
        descarga::argumentosFTP(QStringLiteral("ftp.x"), QStringLiteral("u"), QStringLiteral("p"),
                                QStringLiteral("*.exe"), descarga::carpetaRemota(QStringLiteral(" ")),
                                QStringLiteral("D/")),
        QStringLiteral("DOWNLOAD=SI;SERVER=ftp.x;USUARIO=u;PASSWORD=p;ARCHIVO=*.exe;DIRWEB=Kest_Instaladores_"
                       "Actualizaciones/Actualizaciones recientes;DIRDESTINO=D/;"));
    EXPECT_EQ(descarga::carpetaRemota(QStringLiteral("Sub")),
              QStringLiteral("Kest_Instaladores_Actualizaciones/Actualizaciones recientes/Sub"));
    EXPECT_EQ(descarga::nombreRespaldo(QStringLiteral("Programa.exe")), QStringLiteral("Programa_exe_.old"));
    EXPECT_EQ(descarga::nombreRespaldo(QStringLiteral("a.b.c")), QStringLiteral("a_b.c_.old"));
}

TEST_F(EndOfRunTasksTest, CopyBatchLinesCompareDaysOnly)
{
    const QString p = folder();
    const QString d = p + QStringLiteral("Descargas/");
    const QDateTime today(QDate(2026, 3, 10), QTime(1, 0));
    auto place = [](const QString& path, const QDateTime& when) {
        writeFile(path, "x");
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    };
    place(d + QStringLiteral("Nuevo.exe"), today);
    place(p + QStringLiteral("Sub/Nuevo.exe"),
          today.addDays(-1).addSecs(3600 * 20)); // later hour, earlier day
    place(d + QStringLiteral("Igual.exe"), today);
    place(p + QStringLiteral("Sub/Igual.exe"), today.addSecs(3600 * 5));
    place(d + QStringLiteral("Falta.exe"), today);
    place(d + QStringLiteral("otro.txt"), today);
    const QString q = QStringLiteral("\"");
    EXPECT_EQ(
        descarga::lineasCopiar(p, d, QStringLiteral("*.exe"), QStringLiteral("Sub")),
        (QStringList{QStringLiteral("ren ") + q + p + QStringLiteral("Sub/Falta.exe") + q +
                         QStringLiteral(" ") + q + QStringLiteral("Falta_exe_.old") + q,
                     QStringLiteral("copy ") + q + d + QStringLiteral("Falta.exe") + q + QStringLiteral(" ") +
                         q + p + QStringLiteral("Sub/Falta.exe") + q + QStringLiteral(" /Y"),
                     QStringLiteral("REM IGUALES ") + q + p + QStringLiteral("Sub/Igual.exe") + q +
                         QStringLiteral(" Falta_exe_.old") + q,
                     QStringLiteral("ren ") + q + p + QStringLiteral("Sub/Nuevo.exe") + q +
                         QStringLiteral(" ") + q + QStringLiteral("Nuevo_exe_.old") + q,
                     QStringLiteral("copy ") + q + d + QStringLiteral("Nuevo.exe") + q + QStringLiteral(" ") +
                         q + p + QStringLiteral("Sub/Nuevo.exe") + q + QStringLiteral(" /Y")}));
    EXPECT_TRUE(descarga::lineasCopiar(p, d, QStringLiteral("*.dll"), QString()).isEmpty());
}

TEST_F(EndOfRunTasksTest, AuditTemplatesAreCopiedWithTheDatabaseName)
{
    writeFile(folder() + QStringLiteral("AUDITORIA_BASES.sql"),
              "USE NOMBRE_BASE\r\nGO\r\n-- nombre_base \xe9\r\n");
    writeFile(folder() + QStringLiteral("AUDITORIA_SCRIPT.sql"), "SELECT 1");
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_TRUE(auditoria::ProcesarArchivos(*driver, QStringLiteral("EMPRESA")));
        EXPECT_EQ(readFile(folder() + QStringLiteral("AUDITORIA_BASES_EMPRESA.sql")),
                  QByteArray("USE EMPRESA\r\nGO\r\n-- EMPRESA \xe9\r\n"));
        EXPECT_EQ(readFile(folder() + QStringLiteral("AUDITORIA_SCRIPT_EMPRESA.sql")),
                  QByteArray("SELECT 1"));
    }
    ts.op.expectMessage(QStringLiteral("Error: "), platform::OK);
    EXPECT_FALSE(auditoria::ProcesarArchivos(*driver, QStringLiteral("../fuera")));
    EXPECT_FALSE(QFileInfo::exists(ts.dir().path() + QStringLiteral("/fuera.sql")));
    QFile::remove(folder() + QStringLiteral("AUDITORIA_SCRIPT.sql"));
    ts.op.expectMessage(QStringLiteral("AUDITORIA_SCRIPT.sql"), platform::OK);
    EXPECT_FALSE(auditoria::ProcesarArchivos(*driver, QStringLiteral("OTRA")));
    EXPECT_TRUE(QFileInfo::exists(folder() + QStringLiteral("AUDITORIA_BASES_OTRA.sql")));
}

TEST_F(EndOfRunTasksTest, BaseSchemaOnlyForANewDatabaseAndOnlyMissingTables)
{
    exec(QStringLiteral("INSERT INTO TA_CONFIGURACION (CLAVE, GRUPO, VALOR) VALUES ('FECHAUPDATE', 'DATOS', "
                        "'01/01/2010')"));
    EXPECT_TRUE(base_schema::create(*driver).isEmpty());
    exec(QStringLiteral("DELETE FROM TA_CONFIGURACION"));
    exec(QStringLiteral("CREATE TABLE TA_MENU (CLAVE nvarchar(20))"));
    QStringList missing;
    for (const base_schema::BaseTable& t : base_schema::tables())
        if (!session.gBaseDatos().ExisteTablaDB(t.name))
            missing << t.name;
    ASSERT_FALSE(missing.contains(QStringLiteral("TA_MENU")));
    EXPECT_EQ(base_schema::create(*driver), missing);
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM TA_USUARIOS")), QStringList{QStringLiteral("2")});
    EXPECT_TRUE(base_schema::create(*driver).isEmpty());
}
