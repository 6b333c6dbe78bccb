#include "support/ScriptedOperator.h"

#include <gtest/gtest.h>

namespace testsupport {

using namespace platform;

ScriptedOperator::~ScriptedOperator()
{
    for (const Expectation& e : queue_)
        ADD_FAILURE() << "expected " << kindName(e.kind) << " prompt never came: \""
                      << e.fragment.toStdString() << "\"";
}

const char* ScriptedOperator::kindName(Kind kind)
{
    switch (kind) {
    case Kind::Message:
        return "message";
    case Kind::Input:
        return "input";
    case Kind::Notice:
        return "notice";
    case Kind::Error:
        return "error";
    case Kind::File:
        return "file";
    }
    return "?";
}

ScriptedOperator& ScriptedOperator::expectMessage(const QString& fragment, int answer)
{
    queue_.push_back({Kind::Message, fragment, answer, {}, {}});
    return *this;
}

ScriptedOperator& ScriptedOperator::expectInput(const QString& fragment, const InputAnswer& answer)
{
    queue_.push_back({Kind::Input, fragment, 0, answer, {}});
    return *this;
}

ScriptedOperator& ScriptedOperator::expectNotice(const QString& fragment)
{
    queue_.push_back({Kind::Notice, fragment, OK, {}, {}});
    return *this;
}

ScriptedOperator& ScriptedOperator::expectError(const QString& fragment, int answer)
{
    queue_.push_back({Kind::Error, fragment, answer, {}, {}});
    return *this;
}

ScriptedOperator& ScriptedOperator::expectFile(const QString& fragment, const FileAnswer& answer)
{
    queue_.push_back({Kind::File, fragment, 0, {}, answer});
    return *this;
}

const ScriptedOperator::Expectation* ScriptedOperator::take(Kind kind, const QString& text,
                                                            const QString& title)
{
    prompts_ << QString::fromLatin1(kindName(kind)) + QStringLiteral(": ") + text;
    if (!queue_.empty()) {
        const Expectation& e = queue_.front();
        if (e.kind == kind && (text.contains(e.fragment) || title.contains(e.fragment))) {
            current_ = e;
            queue_.pop_front();
            return &current_;
        }
    }
    if (strict_) {
        std::string wanted = queue_.empty() ? std::string("nothing")
                                            : std::string(kindName(queue_.front().kind)) + " \"" +
                                                  queue_.front().fragment.toStdString() + "\"";
        ADD_FAILURE() << "unexpected " << kindName(kind) << " prompt \"" << text.toStdString()
                      << "\" (title \"" << title.toStdString() << "\"); expected " << wanted;
    }
    return nullptr;
}

int ScriptedOperator::message(const MessageRequest& r)
{
    const QList<int> possible = answersOf(r.style);
    EXPECT_TRUE(possible.contains(r.automaticAnswer))
        << "declared automatic answer " << r.automaticAnswer << " is not a button of \""
        << r.text.toStdString() << "\"";
    messageDefaults_ << defaultAnswerOf(r.style);
    const Expectation* e = take(Kind::Message, r.text, r.title);
    if (!e)
        return r.automaticAnswer;
    if (e->answer == kEnter)
        return defaultAnswerOf(r.style);
    EXPECT_TRUE(possible.contains(e->answer))
        << "scripted answer " << e->answer << " is not a button of \"" << r.text.toStdString() << "\"";
    return e->answer;
}

InputAnswer ScriptedOperator::input(const InputRequest& r)
{
    const Expectation* e = take(Kind::Input, r.prompt, r.title);
    return e ? e->input : r.automaticAnswer;
}

void ScriptedOperator::notice(const NoticeRequest& r)
{
    take(Kind::Notice, r.text, r.title);
}

int ScriptedOperator::errorDialog(const ErrorRequest& r)
{
    EXPECT_TRUE(r.automaticAnswer == Abort || r.automaticAnswer == Retry || r.automaticAnswer == Ignore)
        << "declared automatic answer " << r.automaticAnswer << " of an error dialog";
    const QString text = QString::number(r.number) + QLatin1Char(' ') + r.description;
    const Expectation* e = take(Kind::Error, text, r.source + QStringLiteral(" - ") + r.routine);
    return e ? e->answer : r.automaticAnswer;
}

FileAnswer ScriptedOperator::chooseFile(const FileRequest& r)
{
    const Expectation* e = take(Kind::File, r.title, r.filter);
    return e ? e->file : r.automaticAnswer;
}

void ScriptedOperator::showWait(const QString& title, bool)
{
    waitLog_ << QStringLiteral("show: ") + title;
}

bool ScriptedOperator::setWaitLines(const QString& line1, const QString& line2, const QString& line3)
{
    waitLog_ << QStringLiteral("lines: ") + line1 + QStringLiteral(" / ") + line2 + QStringLiteral(" / ") +
                    line3;
    return waitCancel_;
}

void ScriptedOperator::hideWait()
{
    waitLog_ << QStringLiteral("hide");
}

} // namespace testsupport
