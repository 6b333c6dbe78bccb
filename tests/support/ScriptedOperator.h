#pragma once

#include "platform/Operator.h"

#include <QStringList>
#include <deque>

namespace testsupport {

// The operator of a test: answers the prompts it was told to expect, in order. A prompt it did not expect
// fails the test and gets the caller's declared automatic answer; expectations left unused fail the test
// when the operator is destroyed. A fragment matches when the prompt's text or title contains it (an empty
// fragment matches any prompt of that kind).
class ScriptedOperator : public platform::Operator {
public:
    // An answer to expectMessage: the box's default button, as Enter gives it.
    static constexpr int kEnter = -1;

    ScriptedOperator() = default;
    ~ScriptedOperator() override;

    ScriptedOperator& expectMessage(const QString& fragment, int answer);
    ScriptedOperator& expectInput(const QString& fragment, const platform::InputAnswer& answer);
    ScriptedOperator& expectNotice(const QString& fragment);
    ScriptedOperator& expectError(const QString& fragment, int answer);
    ScriptedOperator& expectFile(const QString& fragment, const platform::FileAnswer& answer);

    // Without strictness, unexpected prompts get their automatic answer and no failure.
    void setStrict(bool strict) { strict_ = strict; }
    bool allAnswered() const { return queue_.empty(); }

    // Every prompt seen, as "<kind>: <text>" (secret inputs show "***" for the answer).
    const QStringList& prompts() const { return prompts_; }
    // The default button's answer of every message box seen, in order.
    const QList<int>& messageDefaults() const { return messageDefaults_; }
    // Wait-window calls, "show: title" / "lines: a / b / c" / "hide".
    const QStringList& waitLog() const { return waitLog_; }
    // Answer setWaitLines gives (true: the operator pressed cancel).
    void setWaitCancel(bool cancel) { waitCancel_ = cancel; }

    int message(const platform::MessageRequest& request) override;
    platform::InputAnswer input(const platform::InputRequest& request) override;
    void notice(const platform::NoticeRequest& request) override;
    int errorDialog(const platform::ErrorRequest& request) override;
    platform::FileAnswer chooseFile(const platform::FileRequest& request) override;
    void showWait(const QString& title, bool cancellable) override;
    bool setWaitLines(const QString& line1, const QString& line2, const QString& line3) override;
    void hideWait() override;

    using Operator::input;
    using Operator::message;
    using Operator::notice;

private:
    enum class Kind { Message, Input, Notice, Error, File };
    struct Expectation {
        Kind kind;
        QString fragment;
        int answer = 0;
        platform::InputAnswer input;
        platform::FileAnswer file;
    };

    // The next expectation when it matches; otherwise records the failure and returns nullptr.
    const Expectation* take(Kind kind, const QString& text, const QString& title);
    static const char* kindName(Kind kind);

    std::deque<Expectation> queue_;
    Expectation current_{};
    QStringList prompts_;
    QList<int> messageDefaults_;
    QStringList waitLog_;
    bool strict_ = true;
    bool waitCancel_ = false;
};

} // namespace testsupport
