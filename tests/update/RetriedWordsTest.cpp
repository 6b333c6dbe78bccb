// A step's batches that name words of the server's outside statements (a column LOGIN, a comment about the
// database) run again once the table the script makes further down is there, as any batch does.

#include "ScriptStep.h"

using namespace catalogues::forms;

namespace {

using RetriedWordsStep = ScriptStep;

TEST_F(RetriedWordsStep, BatchesThatOnlyNameServerWordsCompleteOnceInALaterPass)
{
    struct Case {
        int id;
        const char* batch;
    };
    const Case cases[] = {
        {1, "INSERT INTO [DESPUES](ID,LOGIN)VALUES(1,'sa')"},
        {2, "insert into dbo.DESPUES (ID,FECHA_BACKUP) values (2,'20250101')"},
        {3, "INSERT INTO DESPUES(ID) SELECT EXP_X.n FROM (SELECT 3 AS n) EXP_X"},
        {4, "INSERT INTO DESPUES (ID,LOGIN)\r\nSELECT 4 AS ID,DB_NAME() AS [DATABASE]"},
        {5, "/* copia de la database antes del cambio */ INSERT INTO DESPUES (ID) VALUES (5) -- restore"},
        {6, "INSERT INTO DESPUES (ID,LOGIN) VALUES (6,'EXEC master..xp_cmdshell ''dir''; DROP LOGIN x')"},
    };
    QByteArray text;
    for (const Case& k : cases)
        text += QByteArray(k.batch) + "\r\nGO\r\n";
    text += "CREATE TABLE DESPUES (ID int NOT NULL, LOGIN varchar(100) NULL, FECHA_BACKUP datetime "
            "NULL)\r\nGO\r\n";
    writeScript(QStringLiteral("DESPUES.sql"), text);
    runStep({script("despues.sql")});
    for (const Case& k : cases)
        EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM DESPUES WHERE ID = %1").arg(k.id)),
                  (QStringList{"1"}))
            << k.batch;
}

} // namespace
