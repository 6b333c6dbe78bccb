/*
 * Checks how local database connection text is built and how OpenLocalADODB asks the operator for
 * a file and then opens it. The first test calls the two text builders directly. The second drives
 * a DB_Dll through the test services: it first cancels the file question, then chooses a SQLite
 * file that a second DB_Dll created.
 */
#include "dbaccess/LocalDatabase.h"
#include "dbaccess/DB_Dll.h"

#include "support/Fakes.h"

#include <gtest/gtest.h>

using namespace dbaccess;

namespace {

TEST(LocalDatabase, ConnectionTextFollowsTheFields)
{
    // The text joins the fields as PROVIDER=…;Data Source =…;key=value;key=value; and then appends
    // the extra text as it is. The space before "=" after Data Source is part of the expected
    // result.
    EXPECT_EQ(
        localConnectionText(QStringLiteral("Microsoft.Jet.OLEDB.4.0"), QStringLiteral("c.mdb"),
                            QStringLiteral("User Id"), QStringLiteral("u"), QStringLiteral("Password"),
                            QStringLiteral("p"), QStringLiteral("X=1;")),
        QStringLiteral("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =c.mdb;User Id=u;Password=p;X=1;"));
    QString folder;
    // For a .sqlite path, the base name without its extension becomes the Database, and the
    // directory is written to the folder argument.
    EXPECT_EQ(embeddedTextForFile(QStringLiteral("/d/ventas.sqlite"), &folder),
              QStringLiteral("PROVIDER=SQLOLEDB;Server=sqlite;Database=ventas;"));
    EXPECT_EQ(folder, QStringLiteral("/d"));
    // Any other extension gives empty text, and a null folder pointer is accepted.
    EXPECT_TRUE(embeddedTextForFile(QStringLiteral("/d/ventas.mdb"), nullptr).isEmpty());
}

TEST(LocalDatabase, AsksForTheFileAndOpensIt)
{
    testsupport::TestServices ts;
    DB_Dll db(ts.services());
    db.gProveedor = db.pJETOLEDB40();
    // A cancelled file question leaves the connection closed.
    ts.op.expectFile(QStringLiteral("Buscar Base de Datos"), platform::FileAnswer::cancel());
    db.OpenLocalADODB();
    EXPECT_EQ(db.gCnn.State(), ado::adStateClosed);

    const QString file = ts.dir().file(QStringLiteral("local.sqlite"));
    {
        // This second instance, opened against the sqlite server with database name "local",
        // creates local.sqlite in the test folder so the later answer names a real file. It sits
        // in its own scope, so it is destroyed before db opens the file.
        DB_Dll maker(ts.services());
        maker.gServidor = QStringLiteral("sqlite");
        maker.gDBName = QStringLiteral("local");
        maker.OpenServerADODB(false, 3, QString(), false, true);
        ASSERT_TRUE(maker.gOpenFlag);
    }
    // The stored name points to a file that does not exist, and the test still expects the file
    // question to be asked.
    db.gDBName = ts.dir().file(QStringLiteral("missing.sqlite"));
    ts.op.expectFile(QStringLiteral("Buscar Base de Datos"), platform::FileAnswer::chosen(file));
    db.OpenLocalADODB();
    EXPECT_EQ(db.gCnn.State(), ado::adStateOpen);
    // The provider chosen above still heads the stored text, even though the file is a SQLite one.
    EXPECT_TRUE(db.gConnString.startsWith(QLatin1String("PROVIDER=Microsoft.Jet.OLEDB.4.0;Data Source =")));
    EXPECT_TRUE(ts.op.allAnswered());
}

} // namespace
