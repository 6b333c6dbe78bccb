#include "platform/Operator.h"
#include "support/ScriptedOperator.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace platform;
using testsupport::ScriptedOperator;

TEST(OperatorStyle, AnswersAndDefaultButtonOfAStyle)
{
    struct Case {
        int style;
        QList<int> answers;
        int def;
    };
    const Case cases[] = {
        {style::OkOnly + style::Information, {OK}, OK},
        {style::OkCancel + style::DefaultButton2, {OK, Cancel}, Cancel},
        {style::AbortRetryIgnore + style::Critical + style::DefaultButton3, {Abort, Retry, Ignore}, Ignore},
        {style::YesNoCancel + style::Question, {Yes, No, Cancel}, Yes},
        {style::YesNo + style::DefaultButton2, {Yes, No}, No},
        {style::RetryCancel, {Retry, Cancel}, Retry},
        {style::YesNo + style::DefaultButton3, {Yes, No}, Yes}, // no third button: the first
    };
    for (const Case& c : cases) {
        EXPECT_EQ(answersOf(c.style), c.answers) << c.style;
        EXPECT_EQ(defaultAnswerOf(c.style), c.def) << c.style;
    }
}

TEST(OperatorStyle, OldFileFiltersBecomeQtFilters)
{
    EXPECT_EQ(toQtFileFilter("Scripts SQL|*.sql|Todos|*.*"), "Scripts SQL (*.sql);;Todos (*)");
    EXPECT_EQ(toQtFileFilter("Datos|*.dat;*.txt"), "Datos (*.dat *.txt)");
    EXPECT_EQ(toQtFileFilter("Texto (*.txt)"), "Texto (*.txt)");
}

class AutomaticOperatorTest : public ::testing::Test {
protected:
    QStringList log;
    AutomaticOperator op{[this](const QString& line) { log << line; }};
};

TEST_F(AutomaticOperatorTest, AnswersWithTheDeclaredAnswerAndLogsPromptAndAnswer)
{
    EXPECT_EQ(op.message("Desea instalarlos ahora?", style::YesNo + style::Question, "ATENCION", No), No);
    EXPECT_EQ(op.errorDialog({208, "Invalid object name", "DB_Dll", "AbrirRecordset", Ignore}), Ignore);
    op.notice("Proceso Finalizado", style::Information, "Aviso al Operador", 5);
    EXPECT_TRUE(op.input("Codigo?", "Supervisor", "", InputAnswer::value("42")).text == "42");
    EXPECT_TRUE(op.chooseFile({"Abrir script", "*.sql", "", FileAnswer::cancel()}).cancelled);
    ASSERT_EQ(log.size(), 5);
    EXPECT_EQ(log[0], "Operator: message [ATENCION] Desea instalarlos ahora? -> No");
    EXPECT_EQ(log[1], "Operator: error [DB_Dll - AbrirRecordset] 208 Invalid object name -> Ignore");
    EXPECT_EQ(log[2], "Operator: notice [Aviso al Operador] Proceso Finalizado -> OK");
    EXPECT_EQ(log[3], "Operator: input [Supervisor] Codigo? -> \"42\"");
    EXPECT_EQ(log[4], "Operator: file choice [Abrir script] -> cancelled");
}

TEST_F(AutomaticOperatorTest, SecretInputIsNeverLogged)
{
    InputRequest r;
    r.prompt = "Password";
    r.secret = true;
    r.automaticAnswer = InputAnswer::value("s3cret");
    EXPECT_EQ(op.input(r).text, "s3cret");
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0].contains("s3cret"));
    EXPECT_TRUE(log[0].endsWith("-> ***"));
}

TEST_F(AutomaticOperatorTest, PasswordsInPromptsAreMasked)
{
    op.message("No se pudo abrir Provider=SQLOLEDB;User ID=sa;Password=s3cret;", style::OkOnly, "", OK);
    ASSERT_EQ(log.size(), 1);
    EXPECT_FALSE(log[0].contains("s3cret"));
    EXPECT_TRUE(log[0].contains("Password=***"));
}

TEST_F(AutomaticOperatorTest, AnswerThatIsNoButtonFallsBackToTheDefaultButton)
{
    EXPECT_EQ(op.message("Listo", style::OkOnly, "", Yes), OK);
    EXPECT_EQ(op.errorDialog({1, "x", "s", "r", OK}), Abort);
    EXPECT_TRUE(log[0].contains("default button"));
}

TEST_F(AutomaticOperatorTest, MultiLineTextStaysOnOneLogLineAndWaitLinesAreNotRepeated)
{
    op.message("uno\r\ndos", style::OkOnly, "", OK);
    op.showWait("Procesando", false);
    EXPECT_FALSE(op.setWaitLines("a", "b", ""));
    op.setWaitLines("a", "b", "");
    op.hideWait();
    EXPECT_EQ(log, QStringList({"Operator: message uno | dos -> OK", "Operator: wait window Procesando",
                                "Operator: wait a / b"}));
}

TEST(ScriptedOperator, AnswersExpectedPromptsInOrder)
{
    ScriptedOperator op;
    op.expectMessage("instalarlos", Yes)
        .expectInput("Codigo", InputAnswer::value("1234"))
        .expectError("208", Retry)
        .expectFile("Abrir", FileAnswer::chosen("/tmp/a.sql"))
        .expectNotice("Finalizado");
    EXPECT_EQ(op.message("Desea instalarlos ahora?", style::YesNo, "", No), Yes);
    EXPECT_EQ(op.input("Codigo de supervisor", "", "", InputAnswer::cancel()).text, "1234");
    EXPECT_EQ(op.errorDialog({208, "Invalid object", "DB_Dll", "X", Abort}), Retry);
    EXPECT_EQ(op.chooseFile({"Abrir script", "", "", FileAnswer::cancel()}).path, "/tmp/a.sql");
    op.notice("Proceso Finalizado", 64, "", 0);
    EXPECT_TRUE(op.allAnswered());
    EXPECT_EQ(op.prompts().size(), 5);
}

TEST(ScriptedOperator, UnexpectedPromptFailsAndGetsTheAutomaticAnswer)
{
    ScriptedOperator op;
    int answer = 0;
    EXPECT_NONFATAL_FAILURE(answer = op.message("Borrar todo?", style::YesNo, "", No), "unexpected message");
    EXPECT_EQ(answer, No);
}

TEST(ScriptedOperator, PromptOfTheWrongKindOrTextFails)
{
    ScriptedOperator op;
    op.expectMessage("Continuar", Yes);
    EXPECT_NONFATAL_FAILURE(op.notice("Otra cosa", 64, "", 0), "expected message \"Continuar\"");
    EXPECT_NONFATAL_FAILURE(op.message("Otra cosa", style::YesNo, "", No), "unexpected message");
    EXPECT_EQ(op.message("Continuar?", style::YesNo, "", No), Yes);
}

TEST(ScriptedOperator, AnswerThatIsNoButtonOfTheBoxFails)
{
    ScriptedOperator op;
    op.expectMessage("Listo", Yes);
    EXPECT_NONFATAL_FAILURE(op.message("Listo", style::OkOnly, "", OK), "not a button");
}

TEST(ScriptedOperator, ExpectationsLeftOverFailAtDestruction)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedOperator op;
            op.expectMessage("nunca", OK);
        },
        "never came");
}

TEST(ScriptedOperator, LenientModeAnswersAutomatically)
{
    ScriptedOperator op;
    op.setStrict(false);
    EXPECT_EQ(op.message("x", style::OkCancel, "", Cancel), Cancel);
}
