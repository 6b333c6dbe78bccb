/*
 * Drives cJSONScript::Eval, which reads a JSON script and returns the text produced by its values
 * and commands, joined in order. Prompts go to a platform operator. Here that is a
 * testsupport::ScriptedOperator, which answers only the messages and inputs a test queued
 * beforehand. Table tests pin the output of each command (set, get, if, switch, return and
 * placeholders) and list the scripts that raise RuntimeError. Later tests check that variables
 * persist, that alert and input reach the operator with their titles and icons, and that a read
 * error shows a message and runs nothing. After every Eval, passing or failing, nestingLevel()
 * must be back at 0.
 */
#include "platform/Operator.h"
#include "support/ScriptedOperator.h"
#include "json/JsonScript.h"

#include <gtest/gtest.h>
#include <vector>

using json::cJSONScript;
using json::RuntimeError;
using platform::InputAnswer;

namespace {

// Keeps every request so tests can check titles and icons as well as the text.
class RecordingOperator : public testsupport::ScriptedOperator {
public:
    std::vector<platform::MessageRequest> messages;
    std::vector<platform::InputRequest> inputs;

    // Each request is recorded first, then passed on, so the queued answer from ScriptedOperator
    // is still what the script receives.
    int message(const platform::MessageRequest& r) override
    {
        messages.push_back(r);
        return ScriptedOperator::message(r);
    }
    InputAnswer input(const platform::InputRequest& r) override
    {
        inputs.push_back(r);
        return ScriptedOperator::input(r);
    }
};

struct ScriptCase {
    const char* name;
    const char* script;
    const char* output;
};

void PrintTo(const ScriptCase& c, std::ostream* os)
{
    *os << c.name;
}

class EvalTable : public ::testing::TestWithParam<ScriptCase> {};

// set evaluates its value before storing it. So in SetReadsItsOwnName, the get inside it still
// finds x unset and returns "init".
TEST_P(EvalTable, Outputs)
{
    testsupport::ScriptedOperator op; // no prompt expected
    cJSONScript script(op);
    // No prompts are queued, so any row that reached the operator would not get a scripted answer.
    EXPECT_EQ(script.Eval(QString::fromUtf8(GetParam().script)).toStdString(), GetParam().output);
    EXPECT_EQ(script.nestingLevel(), 0);
}

// Outputs are joined in script order. get gives its default when the variable is missing or empty,
// and variable names are case-sensitive. if compares as text: eq ignores case, but lt, lte, gt and
// gte go by character code, so "10" gt "9" and "a" lte "B" are both false. An unknown or missing
// type takes the false branch. switch matches cases ignoring case, yet it always evaluates its
// default. Unknown keys print as <%KEY(args)%> with the key upper-cased and trailing blanks
// dropped, so "RETURN " still acts as return. 42 nested arrays give the error text; 41 do not.
INSTANTIATE_TEST_SUITE_P(
    Cases, EvalTable,
    ::testing::Values(
        ScriptCase{"EmptyArray", "[]", ""}, ScriptCase{"EmptyObject", "{}", ""},
        ScriptCase{"Texts", R"(["Hello ", "world"])", "Hello world"}, ScriptCase{"Null", "[null]", "null"},
        ScriptCase{"SetThenGet", R"([{"set":{"name":"x","value":"1"}},{"get":{"name":"x"}}])", "1"},
        ScriptCase{"GetMissingGivesDefault", R"([{"get":{"name":"y","default":"d"}}])", "d"},
        ScriptCase{"GetEmptyGivesDefault",
                   R"([{"set":{"name":"x","value":""}},{"get":{"name":"x","default":"d"}}])", "d"},
        ScriptCase{"NamesKeepCase",
                   R"([{"set":{"name":"x","value":"1"}},{"get":{"name":"X","default":"other"}}])", "other"},
        ScriptCase{
            "SetReadsItsOwnName",
            R"([{"set":{"name":"x","value":{"get":{"name":"x","default":"init"}}}},{"get":{"name":"x"}}])",
            "init"},
        ScriptCase{"IfComparesTextsNotNumbers",
                   R"([{"if":{"value1":"10","value2":"9","type":"gt","true":"T","false":"F"}}])", "F"},
        ScriptCase{"IfEqIgnoresCase",
                   R"([{"if":{"value1":"A","value2":"a","type":"EQ","true":"T","false":"F"}}])", "T"},
        ScriptCase{"IfUnknownType",
                   R"([{"if":{"value1":"a","value2":"a","type":"ne","true":"T","false":"F"}}])", "F"},
        ScriptCase{"IfNoType", R"([{"if":{"value1":"a","value2":"a","true":"T","false":"F"}}])", "F"},
        ScriptCase{"IfOrderings",
                   R"([{"if":{"value1":"a","value2":"b","type":"lt","true":"1","false":"0"}},)"
                   R"({"if":{"value1":"b","value2":"b","type":"gte","true":"1","false":"0"}},)"
                   R"({"if":{"value1":"b","value2":"b","type":"lte","true":"1","false":"0"}},)"
                   R"({"if":{"value1":"a","value2":"B","type":"lte","true":"1","false":"0"}},)"
                   R"({"if":{"value1":"ab","value2":"a","type":"gt","true":"1","false":"0"}}])",
                   "11101"},
        ScriptCase{"IfEvaluatesOnlyItsBranch",
                   R"([{"if":{"value1":"a","value2":"b","type":"eq","true":{"set":{"name":"t","value":"x"}},)"
                   R"("false":"F"}},{"get":{"name":"t","default":"unset"}}])",
                   "Funset"},
        ScriptCase{"SwitchMatchesIgnoringCase",
                   R"([{"switch":{"default":"none","case":"B","items":[{"case":"a","return":"A!"},)"
                   R"({"case":"b","return":"B!"}]}}])",
                   "B!"},
        ScriptCase{"SwitchWithoutMatch",
                   R"([{"switch":{"default":"none","case":"z","items":[{"case":"a","return":"A!"}]}}])",
                   "none"},
        ScriptCase{"SwitchDefaultAlwaysRuns",
                   R"([{"switch":{"default":{"set":{"name":"s","value":"ran"}},"case":"b",)"
                   R"("items":[{"case":"b","return":"B"}]}},{"get":{"name":"s"}}])",
                   "Bran"},
        ScriptCase{"PlaceholderText", R"([{"field":"abc"}])", "<%FIELD(abc)%>"},
        ScriptCase{"PlaceholderObject", R"([{"field":{"a":"1","b":"2"}}])", "<%FIELD(1,2)%>"},
        ScriptCase{"PlaceholderScalars", R"([{"Total":{"a":1.50,"b":true}}])", "<%TOTAL(1.5,true)%>"},
        ScriptCase{"PlaceholderArray", R"([{"field":[1,2]}])", "<%FIELD()%>"},
        ScriptCase{"ReturnIsNotEvaluated", R"([{"return":"<%X()%>"}])", "<%X()%>"},
        ScriptCase{"MembersRunInOrder", R"([{"return":"a","k":"b","RETURN ":"c"}])", "a<%K(b)%>c"},
        ScriptCase{"ValuesOfEveryKind", R"([[1.50, true, false, null, "t", -0.25e1]])",
                   "1.5truefalsenullt-2.5"},
        ScriptCase{"FortyOneNestedArraysAroundAText",
                   "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"x\"]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
                   "x"},
        ScriptCase{
            "FortyTwoNestedArraysAroundAText",
            "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[\"x\"]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]",
            "ERROR: Nesting level exceeded."}));

// These rows each raise RuntimeError out of Eval: a scalar root, a command whose argument is text
// or an array, a number or null as a member, switch items that are not an array, an object as
// return, and a null or nested placeholder argument. So does an if failure four levels deep.
// nestingLevel() back at 0 shows that every level unwound.
class EvalFailure : public ::testing::TestWithParam<ScriptCase> {};

TEST_P(EvalFailure, RaisesToTheCaller)
{
    testsupport::ScriptedOperator op;
    cJSONScript script(op);
    EXPECT_THROW(script.Eval(QString::fromUtf8(GetParam().script)), RuntimeError);
    EXPECT_EQ(script.nestingLevel(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, EvalFailure,
    ::testing::Values(ScriptCase{"RootNumber", "[5]", ""}, ScriptCase{"RootBoolean", "[true]", ""},
                      ScriptCase{"RootObjectWithMembers", R"({"a":"b"})", ""},
                      ScriptCase{"CommandWithText", R"([{"alert":"text"}])", ""},
                      ScriptCase{"CommandWithArray", R"([{"get":["x"]}])", ""},
                      ScriptCase{"MemberNumber", R"([{"field":5}])", ""},
                      ScriptCase{"MemberNull", R"([{"field":null}])", ""},
                      ScriptCase{"SwitchItemsNotArray", R"([{"switch":{"case":"a","items":"a"}}])", ""},
                      ScriptCase{"ReturnObject", R"([{"return":{"a":"b"}}])", ""},
                      ScriptCase{"PlaceholderNull", R"([{"field":{"a":null}}])", ""},
                      ScriptCase{"PlaceholderNested", R"([{"field":{"a":[1]}}])", ""},
                      ScriptCase{"DeepFailure", R"([[[[{"if":{"value1":{"x":7}}}]]]])", ""}));

TEST(JsonScript, FailureKeepsVariablesSetBeforeIt)
{
    testsupport::ScriptedOperator op;
    cJSONScript script(op);
    // The set runs before the bare 5 fails, and its variable is not rolled back.
    EXPECT_THROW(script.Eval(QStringLiteral(R"([{"set":{"name":"k","value":"v"}}, 5])")), RuntimeError);
    ASSERT_TRUE(script.variables());
    EXPECT_EQ(script.variables()->item(QStringLiteral("k")).toText(), QStringLiteral("v"));
}

TEST(JsonScript, VariablesLastBetweenEvals)
{
    testsupport::ScriptedOperator op;
    cJSONScript script(op);
    // variables() stays null until an Eval first runs a script.
    EXPECT_EQ(script.variables(), nullptr);
    script.Eval(QStringLiteral(R"([{"set":{"name":"x","value":"kept"}}])"));
    EXPECT_EQ(script.Eval(QStringLiteral(R"([{"get":{"name":"x"}}])")), QStringLiteral("kept"));
}

TEST(JsonScript, AlertShowsEvaluatedTextWithInformationIcon)
{
    RecordingOperator op;
    // The queued text is the evaluated message: "Hi " joined with get's default "there", since who
    // was never set.
    op.expectMessage(QStringLiteral("Hi there"), platform::OK);
    cJSONScript script(op);
    const QString out = script.Eval(QStringLiteral(
        R"([{"ALERT":{"message":["Hi ",{"get":{"name":"who","default":"there"}}],"title":"T"}}, "after"])"));
    // "after" is the whole output, so the alert adds nothing to it and the script goes on past it.
    EXPECT_EQ(out, QStringLiteral("after"));
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("T"));
    EXPECT_EQ(platform::style::icon(op.messages[0].style), platform::style::Information);
}

TEST(JsonScript, InputOutputsTheConfirmedTextOrNothingOnCancel)
{
    RecordingOperator op;
    // The answers are queued in order: the first input is confirmed with "Ann", the second is
    // cancelled.
    op.expectInput(QStringLiteral("Name?"), InputAnswer::value(QStringLiteral("Ann")));
    op.expectInput(QStringLiteral("Name?"), InputAnswer::cancel());
    cJSONScript script(op);
    const QString input = QStringLiteral(R"({"input":{"prompt":"Name?","title":"T","default":"Bob"}})");
    EXPECT_EQ(
        script.Eval(QStringLiteral("[") + input + QStringLiteral(",\"|\",") + input + QStringLiteral("]")),
        QStringLiteral("Ann|"));
    ASSERT_EQ(op.inputs.size(), 2u);
    EXPECT_EQ(op.inputs[0].title, QStringLiteral("T"));
    EXPECT_EQ(op.inputs[0].defaultText, QStringLiteral("Bob"));
    // Without an operator the default is taken.
    EXPECT_EQ(op.inputs[0].automaticAnswer.text, QStringLiteral("Bob"));
}

TEST(JsonScript, ReaderErrorsShowParserErrorAndRunNothing)
{
    RecordingOperator op;
    // The trailing comma gives the reader a "Type mismatch" error. Eval shows it in this message
    // and returns empty text without running the set, which is why variables() stays null.
    op.expectMessage(QStringLiteral("Parser Error"), platform::OK);
    cJSONScript script(op);
    EXPECT_EQ(script.Eval(QStringLiteral(R"([{"set":{"name":"x","value":"1"}},])")), QString());
    ASSERT_EQ(op.messages.size(), 1u);
    EXPECT_EQ(op.messages[0].title, QStringLiteral("Parser Error"));
    EXPECT_EQ(op.messages[0].text, QStringLiteral("Type mismatch: ]\r\n"));
    EXPECT_EQ(platform::style::icon(op.messages[0].style), platform::style::Exclamation);
    EXPECT_EQ(script.variables(), nullptr);
}

TEST(JsonScript, ExecCommandTakesHostValues)
{
    testsupport::ScriptedOperator op;
    cJSONScript script(op);
    // ExecCommand takes a Value built by the host rather than script text. A double prints as its
    // number, an empty Value as empty text, and a date-time as its date in yyyy-MM-dd form.
    EXPECT_EQ(script.ExecCommand(json::Value(2.5)), QStringLiteral("2.5"));
    EXPECT_EQ(script.ExecCommand(json::Value()), QString());
    EXPECT_EQ(script.ExecCommand(json::Value(QDateTime(QDate(2024, 1, 15), QTime(0, 0)))),
              QStringLiteral("2024-01-15"));
}

} // namespace
