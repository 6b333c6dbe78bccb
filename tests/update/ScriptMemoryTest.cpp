// A step's script that asks for more memory than the engine may have: its batch ends with SQL Server's 701,
// what the batch began is given back, and the run stops with its reason written, its key where it was.

#include "ScriptStep.h"

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>

using namespace catalogues;
using namespace catalogues::forms;

namespace {

// The bytes of address space the process holds now.
rlim_t addressSpace()
{
    unsigned long pages = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%lu", &pages) != 1)
            pages = 0;
        std::fclose(f);
    }
    return rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE));
}

class ScriptMemory : public StepScriptRun {
protected:
    // The process held to the address space it has now and `room` more while `f` runs.
    template <typename F> void withRoom(rlim_t room, F f)
    {
        rlimit before{};
        ASSERT_EQ(getrlimit(RLIMIT_AS, &before), 0);
        rlimit held = before;
        held.rlim_cur = addressSpace() + room;
        ASSERT_EQ(setrlimit(RLIMIT_AS, &held), 0);
        f();
        setrlimit(RLIMIT_AS, &before);
    }
};

} // namespace

TEST_F(ScriptMemory, MemoryAScriptCannotHaveEndsItsBatchWith701AndStopsTheRun)
{
    exec(QStringLiteral("CREATE TABLE T_MEM (a int)"));
    writeScript(QStringLiteral("paso.sql"),
                "insert into T_MEM values(1)\r\nGO\r\n"
                "BEGIN TRAN\r\nINSERT INTO T_MEM VALUES (2)\r\n"
                "select len(replicate(cast('x' as varchar(max)),1000000000)) /* mucho */\r\n"
                "COMMIT\r\nGO\r\n"
                "INSERT INTO T_MEM VALUES (3)\r\nGO\r\n");
    Catalogue c = update::stepsFrom2024();
    c.steps = {step("05/11/2025", "10/10/2026", {script("paso.sql")})};
    update::UpdateDriver driver(session);
    driver.driverSteps = &c;
    QStringList log;
    driver.logSink = [&log](const QString& line) { log << line; };
    int status = -1;
    withRoom(rlim_t(256) << 20, [&] { status = driver.VerificaCampos(); });
    EXPECT_EQ(status, update::kExitRunStopped);
    const QString all = log.join(QLatin1Char('\n'));
    EXPECT_TRUE(all.contains(QStringLiteral("no admite mas cambios (701"))) << all.toStdString();
    EXPECT_TRUE(all.contains(QStringLiteral("05/11/2025"))) << all.toStdString();
    EXPECT_TRUE(readAll(ModGlobal::ArchivoLogErrores(session)).contains(QStringLiteral("701")));
    // the batch's own transaction went back, and nothing after it ran
    EXPECT_EQ(query(QStringLiteral("SELECT COUNT(*) FROM T_MEM WHERE a > 1")),
              QStringList{QStringLiteral("0")});
    EXPECT_EQ(query(QStringLiteral("SELECT VALOR FROM TA_CONFIGURACION WHERE CLAVE = 'FECHAUPDATE'")),
              QStringList{QStringLiteral("05/11/2025")});
}
