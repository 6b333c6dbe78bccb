#pragma once

#include <QList>
#include <QString>
#include <functional>

namespace platform {

// Answer values of the platform's message boxes.
enum Answer : int { OK = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7 };

// Message-box style value: buttons + icon + default button, as the old MsgBox took it.
namespace style {
constexpr int OkOnly = 0;
constexpr int OkCancel = 1;
constexpr int AbortRetryIgnore = 2;
constexpr int YesNoCancel = 3;
constexpr int YesNo = 4;
constexpr int RetryCancel = 5;
constexpr int Critical = 16;
constexpr int Question = 32;
constexpr int Exclamation = 48;
constexpr int Information = 64;
constexpr int DefaultButton1 = 0;
constexpr int DefaultButton2 = 256;
constexpr int DefaultButton3 = 512;

constexpr int buttons(int s)
{
    return s & 0x0F;
}
constexpr int icon(int s)
{
    return s & 0x70;
}
constexpr int defaultButton(int s)
{
    return s & 0x300;
}
} // namespace style

// The answers a style's buttons can give, in button order ({OK} for OkOnly).
QList<int> answersOf(int styleValue);
// The answer of the default button of a style.
int defaultAnswerOf(int styleValue);
// "OK", "Cancel", "Abort", ... for logs; the number for anything else.
QString answerName(int answer);
// A file filter "Text|*.txt|All|*.*" (the old form) as Qt's "Text (*.txt);;All (*)"; Qt's form passes.
QString toQtFileFilter(const QString& filter);

// Text the operator typed, or cancelled (text then empty).
struct InputAnswer {
    bool cancelled = false;
    QString text;

    static InputAnswer cancel() { return {true, {}}; }
    static InputAnswer value(const QString& t) { return {false, t}; }
};

// A chosen file path, or cancelled (path then empty).
struct FileAnswer {
    bool cancelled = false;
    QString path;

    static FileAnswer cancel() { return {true, {}}; }
    static FileAnswer chosen(const QString& p) { return {false, p}; }
};

struct MessageRequest {
    QString text;
    int style = style::OkOnly;
    QString title;
    int automaticAnswer = OK; // what a run without an operator answers
};

struct InputRequest {
    QString prompt;
    QString title;
    QString defaultText;
    bool secret = false; // masked on screen, "***" in every log
    InputAnswer automaticAnswer = InputAnswer::cancel();
};

// A notice that closes by itself after timeoutSeconds (0: waits for the operator).
struct NoticeRequest {
    QString text;
    int style = style::Information;
    QString title;
    int timeoutSeconds = 0;
};

// The shared error dialog: Abort, Retry, Ignore; answers 3, 4 or 5.
struct ErrorRequest {
    long number = 0;
    QString description;
    QString source;
    QString routine;
    int automaticAnswer = Abort;
};

struct FileRequest {
    QString title;
    QString filter; // "Scripts (*.sql)|*.sql|All (*.*)|*.*" or Qt's "Scripts (*.sql);;All (*)"
    QString folder;
    FileAnswer automaticAnswer = FileAnswer::cancel();
};

// Every question to the operator goes through this seam, so tests and the automatic mode can answer.
// Each request declares its automatic answer: the one that loses no data and lets the run go on where
// that is safe, otherwise the one that stops in order.
class Operator {
public:
    virtual ~Operator() = default;

    virtual int message(const MessageRequest& request) = 0;
    virtual InputAnswer input(const InputRequest& request) = 0;
    virtual void notice(const NoticeRequest& request) = 0;
    virtual int errorDialog(const ErrorRequest& request) = 0;
    virtual FileAnswer chooseFile(const FileRequest& request) = 0;

    // The wait window: stays until hidden; setWaitLines returns true once the operator asked to cancel.
    virtual void showWait(const QString& title, bool cancellable) = 0;
    virtual bool setWaitLines(const QString& line1, const QString& line2, const QString& line3) = 0;
    virtual void hideWait() = 0;

    // Short forms.
    int message(const QString& text, int styleValue, const QString& title, int automaticAnswer);
    InputAnswer input(const QString& prompt, const QString& title, const QString& defaultText,
                      const InputAnswer& automaticAnswer);
    void notice(const QString& text, int styleValue, const QString& title, int timeoutSeconds);
};

namespace MsgBoxTemporal {
// The operator notice with a time-out: the notice window at a screen, a log line in automatic runs.
void MostrarAvisoTemporal(Operator& op, const QString& mensaje, qint16 style, const QString& titulo,
                          qint16 segundos);
} // namespace MsgBoxTemporal

// Sink for one log line.
using LogSink = std::function<void(const QString&)>;

// Answers everything with the declared automatic answer, never waits, logs prompt and answer.
class AutomaticOperator : public Operator {
public:
    explicit AutomaticOperator(LogSink log);

    int message(const MessageRequest& request) override;
    InputAnswer input(const InputRequest& request) override;
    void notice(const NoticeRequest& request) override;
    int errorDialog(const ErrorRequest& request) override;
    FileAnswer chooseFile(const FileRequest& request) override;
    void showWait(const QString& title, bool cancellable) override;
    bool setWaitLines(const QString& line1, const QString& line2, const QString& line3) override;
    void hideWait() override;

    using Operator::input;
    using Operator::message;
    using Operator::notice;

private:
    void log(const QString& line);
    LogSink log_;
    QString lastWaitLines_;
};

} // namespace platform
