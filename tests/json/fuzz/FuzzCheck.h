#pragma once

// Properties every input must keep; shared by the seeded random test, the sanitizer run and the
// libFuzzer target.

#include "platform/Operator.h"
#include "json/JsonReader.h"
#include "json/JsonScript.h"

#include <QString>

namespace json::fuzz {

// Answers every prompt with its automatic answer and shows nothing.
class SilentOperator : public platform::Operator {
public:
    int message(const platform::MessageRequest& r) override { return r.automaticAnswer; }
    platform::InputAnswer input(const platform::InputRequest& r) override { return r.automaticAnswer; }
    void notice(const platform::NoticeRequest&) override {}
    int errorDialog(const platform::ErrorRequest& r) override { return r.automaticAnswer; }
    platform::FileAnswer chooseFile(const platform::FileRequest& r) override { return r.automaticAnswer; }
    void showWait(const QString&, bool) override {}
    bool setWaitLines(const QString&, const QString&, const QString&) override { return false; }
    void hideWait() override {}
};

// Empty when every property holds; otherwise what broke.
inline QString checkOneInput(const QString& text)
{
    JSON reader;
    const Value root = reader.ReadJson(text);
    const QString errors = reader.ReadErrors();
    if (!root.isEmpty() && !root.isContainer())
        return QStringLiteral("root is neither nothing nor a container");
    if (root.isEmpty() != (errors == u"Invalid JSON"))
        return QStringLiteral("nothing read without \"Invalid JSON\", or the reverse");
    if (errors.size() > JSON::MaxErrorText)
        return QStringLiteral("error text beyond its bound");
    if (root.isContainer()) {
        // Whatever was read, its strict text reads back cleanly and writes the same again.
        const QString written = JSON::WriteJson(root);
        JSON again;
        const Value back = again.ReadJson(written);
        if (!again.ReadErrors().isEmpty())
            return QStringLiteral("written text does not read back: ") + again.ReadErrors();
        if (JSON::WriteJson(back) != written)
            return QStringLiteral("written text reads back as another tree");
    }
    SilentOperator op;
    cJSONScript script(op);
    try {
        script.Eval(text);
    } catch (const RuntimeError&) {
        // A script of the wrong shape fails by design.
    }
    if (script.nestingLevel() != 0)
        return QStringLiteral("nesting level not restored");
    return {};
}

} // namespace json::fuzz
