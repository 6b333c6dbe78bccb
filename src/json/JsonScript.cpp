/*
 * Runs a script written as JSON and returns the text it produces. Eval parses the script with the
 * lenient reader and walks the root array. Each command object goes to ExecCommand, which recurses
 * through arrays and hands dictionaries to runCommands, where each key names a command whose
 * fields are evaluated again through ExecCommand. Commands reach the user only through the
 * Operator. Variables live in a store that Eval never clears, so later calls on the same object
 * still see them.
 */
#include "json/JsonScript.h"

#include "platform/Operator.h"
#include "json/JsonReader.h"
#include "json/StringBuilder.h"

namespace json {

namespace {

struct LevelGuard {
    int& level;
    explicit LevelGuard(int& l) : level(l) { ++level; }
    ~LevelGuard() { --level; }
};

// A field taken raw (not evaluated) as text; no text for null.
std::optional<QString> rawText(const Value& v)
{
    if (v.isNull())
        return std::nullopt;
    // Containers are rejected rather than evaluated, so a name, type or case must be written
    // literally.
    if (v.isContainer())
        throw RuntimeError::typeMismatch();
    return v.scalarText();
}

// Joins a dictionary's values with commas for an unknown command's placeholder; a null or
// container value throws.
QString placeholderParameters(const Value& params)
{
    if (!params.isDictionary())
        return {}; // an array gives empty parentheses
    const Dictionary& d = *params.toDictionary();
    QString out;
    for (int i = 0; i < d.Count(); ++i) {
        const Value& v = d.valueAt(i);
        if (v.isNull())
            throw RuntimeError::invalidNull();
        if (v.isContainer())
            throw RuntimeError::typeMismatch();
        if (i)
            out += u',';
        out += v.scalarText();
    }
    return out;
}

} // namespace

cJSONScript::cJSONScript(platform::Operator& op) : op_(op) {}

QString cJSONScript::Eval(const QString& sJSON)
{
    JSON reader;
    const Value root = reader.ReadJson(sJSON);
    cStringBuilder out;
    // A root that begins with neither a brace nor a bracket already leaves a line in the errors,
    // so the message branch covers it.
    if (reader.ReadErrors().isEmpty() && !root.isEmpty()) {
        if (root.isDictionary()) {
            // Its items would be looked up by the numbers 1..Count, which match no text key.
            if (root.toDictionary()->Count() > 0)
                throw RuntimeError::objectRequired();
            return {};
        }
        const Collection& items = *root.toCollection();
        const int n = items.Count();
        // Items are numbered from 1. Null writes "null", text and dates are copied without
        // evaluation and containers are run. Any other scalar, such as a top-level number, throws.
        for (int i = 1; i <= n; ++i) {
            const Value& item = items.Item(i);
            switch (item.kind()) {
            case Value::Kind::Null:
                out.Append(u"null");
                break;
            case Value::Kind::Text:
            case Value::Kind::Date:
                out.Append(item.scalarText());
                break;
            case Value::Kind::Dictionary:
            case Value::Kind::Collection:
                out.Append(ExecCommand(item));
                break;
            default:
                throw RuntimeError::objectRequired();
            }
        }
    } else {
        // Nothing has run: the parse errors are shown and the result is an empty text.
        platform::MessageRequest request;
        request.text = reader.ReadErrors();
        request.style = platform::style::OkOnly | platform::style::Exclamation;
        request.title = QStringLiteral("Parser Error");
        request.automaticAnswer = platform::OK;
        op_.message(request);
    }
    return out.toString();
}

QString cJSONScript::ExecCommand(const Value& obj)
{
    // A script nested too deep yields this text in place of its result instead of throwing.
    if (NestingLevel > MaxNestingLevel)
        return QStringLiteral("ERROR: Nesting level exceeded.");
    LevelGuard guard(NestingLevel);
    switch (obj.kind()) {
    case Value::Kind::Dictionary:
        return runCommands(*obj.toDictionary());
    case Value::Kind::Collection: {
        cStringBuilder out;
        for (const Value& item : obj.toCollection()->items())
            out.Append(ExecCommand(item));
        return out.toString();
    }
    case Value::Kind::Number:
    case Value::Kind::Double:
    case Value::Kind::Empty:
        // Numbers are always written with a point: a comma in their text becomes ".".
        return obj.scalarText().replace(u',', u'.');
    default:
        return obj.scalarText();
    }
}

Dictionary& cJSONScript::variableStore()
{
    // Created on first use and never cleared here, so variables outlast the Eval that set them.
    if (!Variables)
        Variables = Dictionary::create();
    return *Variables;
}

// A text command value leaves params empty, hence objectRequired.
Value cJSONScript::rawField(const Value& params, const QString& name)
{
    if (params.isDictionary())
        return params.toDictionary()->item(name);
    if (params.isCollection())
        throw RuntimeError::invalidCall(); // an array has no named fields
    throw RuntimeError::objectRequired();  // the member value was a text
}

QString cJSONScript::evaluateField(const Value& params, const QString& name)
{
    return ExecCommand(rawField(params, name));
}

QString cJSONScript::runCommands(const Dictionary& commands)
{
    cStringBuilder out;
    const QStringList keys = commands.Keys();
    // Commands run in the order Keys gives, and their outputs are concatenated; names match
    // without regard to case.
    for (const QString& key : keys) {
        const Value v = commands.item(key);
        Value params;
        // A command's value is either a parameter object or array, or a text; only return and
        // unknown commands make use of a text.
        if (!v.isText() && !v.isContainer())
            throw RuntimeError::objectRequired();
        if (v.isContainer())
            params = v;
        const QString command = key.toLower();

        if (command == u"alert") {
            platform::MessageRequest request;
            request.text = evaluateField(params, QStringLiteral("message"));
            request.title = evaluateField(params, QStringLiteral("title"));
            request.style = platform::style::OkOnly | platform::style::Information;
            request.automaticAnswer = platform::OK;
            op_.message(request);
        } else if (command == u"input") {
            platform::InputRequest request;
            request.prompt = evaluateField(params, QStringLiteral("prompt"));
            request.title = evaluateField(params, QStringLiteral("title"));
            request.defaultText = evaluateField(params, QStringLiteral("default"));
            request.automaticAnswer = platform::InputAnswer::value(request.defaultText);
            const platform::InputAnswer answer = op_.input(request);
            if (!answer.cancelled)
                out.Append(answer.text);
        } else if (command == u"switch") {
            // The default is evaluated before the cases are looked at, so commands inside it run
            // even when a case matches. Cases are raw texts compared without regard to case; the
            // first match's return field is evaluated and the rest are skipped.
            QString result = evaluateField(params, QStringLiteral("default"));
            const QString wanted = evaluateField(params, QStringLiteral("case")).toLower();
            const Value items = rawField(params, QStringLiteral("items"));
            if (!items.isCollection())
                throw RuntimeError::objectRequired();
            const Collection& list = *items.toCollection();
            const int n = list.Count();
            for (int i = 1; i <= n; ++i) {
                const Value& item = list.Item(i);
                if (!item.isDictionary())
                    throw RuntimeError::objectRequired();
                const std::optional<QString> itemCase =
                    rawText(item.toDictionary()->item(QStringLiteral("case")));
                if (itemCase && itemCase->toLower() == wanted) {
                    result = evaluateField(item, QStringLiteral("return"));
                    break;
                }
            }
            out.Append(result);
        } else if (command == u"set") {
            const std::optional<QString> name = rawText(rawField(params, QStringLiteral("name")));
            if (!name)
                throw RuntimeError::invalidNull();
            // Evaluated before the store is touched, so a value that reads its own name works.
            const QString value = evaluateField(params, QStringLiteral("value"));
            variableStore().set(*name, value);
        } else if (command == u"get") {
            const std::optional<QString> name = rawText(rawField(params, QStringLiteral("name")));
            if (!name)
                throw RuntimeError::invalidNull();
            Dictionary& store = variableStore();
            // Reading an unknown name adds it with an empty value, so reads also grow the store;
            // an empty result falls back to the evaluated default.
            if (!store.Exists(*name))
                store.Add(*name, Value());
            QString x = ExecCommand(store.item(*name));
            if (x.isEmpty())
                x = evaluateField(params, QStringLiteral("default"));
            out.Append(x);
        } else if (command == u"if") {
            // Both sides are always evaluated. eq ignores case, while gt, lt, gte and lte compare
            // UTF-16 units with case, so "Abc" gt "abc" is false because 'A' sorts before 'a'. A
            // missing or unknown type counts as false.
            const QString a = evaluateField(params, QStringLiteral("value1"));
            const QString b = evaluateField(params, QStringLiteral("value2"));
            const QString type =
                rawText(rawField(params, QStringLiteral("type"))).value_or(QString()).toLower();
            bool condition = false;
            if (type == u"eq")
                condition = a.toLower() == b.toLower();
            else if (type == u"gt")
                condition = QString::compare(a, b, Qt::CaseSensitive) > 0;
            else if (type == u"lt")
                condition = QString::compare(a, b, Qt::CaseSensitive) < 0;
            else if (type == u"gte")
                condition = QString::compare(a, b, Qt::CaseSensitive) >= 0;
            else if (type == u"lte")
                condition = QString::compare(a, b, Qt::CaseSensitive) <= 0;
            out.Append(evaluateField(params, condition ? QStringLiteral("true") : QStringLiteral("false")));
        } else if (command == u"return") {
            // Only a text value is returned, as written; a return holding an object is a type
            // mismatch.
            if (!v.isText())
                throw RuntimeError::typeMismatch();
            out.Append(v.toText());
        } else {
            // Unknown commands become placeholders: {"Total": {"a": "x", "b": "y"}} gives
            // <%TOTAL(x,y)%>. A text value stands as the argument list, and an array gives empty
            // parentheses.
            out.Append(u"<%");
            out.Append(key.toUpper());
            out.Append(u"(");
            out.Append(v.isText() ? v.toText() : placeholderParameters(params));
            out.Append(u")%>");
        }
    }
    return out.toString();
}

} // namespace json
