#pragma once

#include "json/Value.h"

#include <QString>
#include <optional>

namespace platform {
class Operator;
}

namespace json {

// Runs scripts written as JSON: an array of texts to output and objects whose members are commands
// (alert, input, switch, set, get, if, return; any other key writes a "<%KEY(params)%>" placeholder).
// Variables set by one Eval stay for later calls on the same object. Failures (a value of the wrong
// kind) reach the caller as RuntimeError.
class cJSONScript {
public:
    static constexpr int MaxNestingLevel = 40;

    explicit cJSONScript(platform::Operator& op);

    // The joined output of the script; a text with reader errors shows them under "Parser Error"
    // and runs nothing.
    QString Eval(const QString& sJSON);
    // The output of one value.
    QString ExecCommand(const Value& obj);

    // Name -> text; null until the first "set" or "get".
    const DictionaryPtr& variables() const { return Variables; }
    int nestingLevel() const { return NestingLevel; }

private:
    QString runCommands(const Dictionary& commands);
    // E(field): the field of a parameter object, evaluated.
    QString evaluateField(const Value& params, const QString& name);
    static Value rawField(const Value& params, const QString& name);
    Dictionary& variableStore();

    DictionaryPtr Variables;
    int NestingLevel = 0;
    platform::Operator& op_;
};

} // namespace json
