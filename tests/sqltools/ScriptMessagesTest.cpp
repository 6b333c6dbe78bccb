#include "RecordingServer.h"
#include "SqlFixture.h"

#include "sqltools/Progress.h"
#include "sqltools/ScriptRunner.h"

#include <QEvent>
#include <QTest>
#include <QWidget>

namespace {

// A SQL Server that sends a PRINT's message beside the error of a batch that fails (SQLSTATE 01000 first,
// as its diagnostics come in the order the batch wrote them).
class PrintingServer : public RecordingServer {
public:
    ado::Status execute(ado::Connection& cnn, const QString& sql, qint64*, ado::Recordset*) override
    {
        statements << sql;
        if (!sql.contains(QLatin1String("NOWHERE")))
            return {};
        ado::Error print;
        print.NativeError = 0;
        print.SQLState = QStringLiteral("01000");
        print.Description = QStringLiteral("antes");
        ado::Error e;
        e.Number = ado::errnum::CommandText;
        e.NativeError = 208;
        e.SQLState = QStringLiteral("42S02");
        e.Description = QStringLiteral("Invalid object name 'NOWHERE'.");
        cnn.Errors().replace({print, e});
        return ado::Status(e);
    }
};

class ScriptMessagesTest : public SqlTest {
protected:
    void runScript(const QByteArray& bytes)
    {
        session.gParametroAdicional = QStringLiteral("Automatica");
        bool permiteDrop = false;
        runner.Ejecutar(script(QStringLiteral("mensajes.sql"), bytes), nullptr, {}, permiteDrop, false);
    }

    sqltools::ScriptRunner runner{session, db()};
};

} // namespace

// A failed batch's informational messages (PRINT) are no failures: only its errors are listed.
TEST_F(ScriptMessagesTest, OnlyTheErrorsOfAFailedBatchCountOnTheEmbeddedEngine)
{
    runScript("PRINT 'antes'\r\nINSERT INTO NOWHERE (a) VALUES (1)\r\nPRINT 'despues'\r\nGO\r\n");
    const auto& failures = runner.failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].native, 208);
}

TEST_F(ScriptMessagesTest, OnlyTheErrorsOfAFailedBatchCountOnTheServer)
{
    PrintingServer server;
    db().setLink(&server);
    runScript("PRINT 'antes'\r\nINSERT INTO NOWHERE (a) VALUES (1)\r\nGO\r\n");
    db().setLink(nullptr);
    const auto& failures = runner.failures();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].native, 208);
}

namespace {

// Stops the running batch once the box paints the text wanted: the batch has no end of its own.
class PaintedText : public QObject {
public:
    PaintedText(sqltools::StatusBox* box, QString wanted, ado::Connection& cnn)
        : box_(box), wanted_(std::move(wanted)), cnn_(cnn)
    {
        box->installEventFilter(this);
    }
    bool painted = false;

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::Paint && box_->face().caption.startsWith(wanted_) && !painted) {
            painted = true;
            cnn_.Cancel();
        }
        return false;
    }

private:
    sqltools::StatusBox* box_;
    QString wanted_;
    ado::Connection& cnn_;
};

} // namespace

// The box shows a batch's message while the batch still runs, though it came right after another text: the
// throttle's timer cannot fire then, and nothing it held back stays unpainted.
TEST_F(ScriptMessagesTest, TheProgressBoxPaintsAMessageWhileItsBatchRuns)
{
    QWidget form;
    auto* box = new sqltools::StatusBox(&form);
    box->resize(300, 20);
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    PaintedText watch(box, QStringLiteral("paso uno"), db().gCnn);
    // the loop ends only at the cancel that the painted text makes; the timeout keeps a failure from hanging
    db().gCnn.setCommandTimeout(60);
    session.gParametroAdicional = QStringLiteral("Automatica");
    bool permiteDrop = false;
    runner.Ejecutar(script(QStringLiteral("paso.sql"), "declare @i int=0\r\nPRINT 'paso uno'\r\n"
                                                       "while 1=1 set @i+=1\r\nGO\r\n"),
                    &form, {}, permiteDrop, false);
    EXPECT_TRUE(watch.painted);
    ASSERT_EQ(runner.failures().size(), 1u);
    EXPECT_EQ(runner.failures()[0].description, "Operation canceled");
}
