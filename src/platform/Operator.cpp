#include "platform/Operator.h"
#include "platform/Secrets.h"

#include "platform/Text.h"

namespace platform {

QList<int> answersOf(int styleValue)
{
    switch (style::buttons(styleValue)) {
    case style::OkCancel:
        return {OK, Cancel};
    case style::AbortRetryIgnore:
        return {Abort, Retry, Ignore};
    case style::YesNoCancel:
        return {Yes, No, Cancel};
    case style::YesNo:
        return {Yes, No};
    case style::RetryCancel:
        return {Retry, Cancel};
    default:
        return {OK};
    }
}

int defaultAnswerOf(int styleValue)
{
    const QList<int> answers = answersOf(styleValue);
    const int index = style::defaultButton(styleValue) / style::DefaultButton2;
    return answers.value(index, answers.first());
}

QString answerName(int answer)
{
    switch (answer) {
    case OK:
        return QStringLiteral("OK");
    case Cancel:
        return QStringLiteral("Cancel");
    case Abort:
        return QStringLiteral("Abort");
    case Retry:
        return QStringLiteral("Retry");
    case Ignore:
        return QStringLiteral("Ignore");
    case Yes:
        return QStringLiteral("Yes");
    case No:
        return QStringLiteral("No");
    default:
        return QString::number(answer);
    }
}

QString toQtFileFilter(const QString& filter)
{
    if (!filter.contains(QLatin1Char('|')))
        return filter;
    const QStringList parts = filter.split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        if (patterns.trimmed() == QLatin1String("*.*"))
            patterns = QStringLiteral("*");
        out << parts[i].trimmed() + QStringLiteral(" (") + patterns.trimmed() + QLatin1Char(')');
    }
    return out.join(QStringLiteral(";;"));
}

int Operator::message(const QString& text, int styleValue, const QString& title, int automaticAnswer)
{
    return message(MessageRequest{text, styleValue, title, automaticAnswer});
}

InputAnswer Operator::input(const QString& prompt, const QString& title, const QString& defaultText,
                            const InputAnswer& automaticAnswer)
{
    InputRequest r;
    r.prompt = prompt;
    r.title = title;
    r.defaultText = defaultText;
    r.automaticAnswer = automaticAnswer;
    return input(r);
}

void Operator::notice(const QString& text, int styleValue, const QString& title, int timeoutSeconds)
{
    notice(NoticeRequest{text, styleValue, title, timeoutSeconds});
}

void MsgBoxTemporal::MostrarAvisoTemporal(Operator& op, const QString& mensaje, qint16 style,
                                          const QString& titulo, qint16 segundos)
{
    op.notice(NoticeRequest{mensaje, style, titulo, segundos});
}

namespace {

QString oneLine(const QString& text)
{
    QString t = text;
    t.replace(QStringLiteral("\r\n"), QStringLiteral(" | "));
    t.replace(QLatin1Char('\n'), QStringLiteral(" | "));
    t.replace(QLatin1Char('\r'), QStringLiteral(" | "));
    return t;
}

QString titled(const QString& title)
{
    return title.isEmpty() ? QString() : QStringLiteral("[") + oneLine(title) + QStringLiteral("] ");
}

} // namespace

AutomaticOperator::AutomaticOperator(LogSink log) : log_(std::move(log)) {}

void AutomaticOperator::log(const QString& line)
{
    if (log_)
        log_(maskSecrets(line));
}

int AutomaticOperator::message(const MessageRequest& r)
{
    int answer = r.automaticAnswer;
    QString note;
    if (!answersOf(r.style).contains(answer)) {
        answer = defaultAnswerOf(r.style);
        note = QStringLiteral(" (declared ") + answerName(r.automaticAnswer) +
               QStringLiteral(" is not a button of this box: default button taken)");
    }
    log(QStringLiteral("Operator: message ") + titled(r.title) + oneLine(r.text) + QStringLiteral(" -> ") +
        answerName(answer) + note);
    return answer;
}

InputAnswer AutomaticOperator::input(const InputRequest& r)
{
    const InputAnswer& a = r.automaticAnswer;
    QString shown = a.cancelled
                        ? QStringLiteral("cancelled")
                        : (r.secret ? QStringLiteral("***") : QLatin1Char('"') + a.text + QLatin1Char('"'));
    log(QStringLiteral("Operator: input ") + titled(r.title) + oneLine(r.prompt) + QStringLiteral(" -> ") +
        shown);
    return a;
}

void AutomaticOperator::notice(const NoticeRequest& r)
{
    log(QStringLiteral("Operator: notice ") + titled(r.title) + oneLine(r.text) + QStringLiteral(" -> ") +
        answerName(OK));
}

int AutomaticOperator::errorDialog(const ErrorRequest& r)
{
    int answer = r.automaticAnswer;
    if (answer != Abort && answer != Retry && answer != Ignore)
        answer = Abort;
    log(QStringLiteral("Operator: error ") + titled(r.source + QStringLiteral(" - ") + r.routine) +
        QString::number(r.number) + QStringLiteral(" ") + oneLine(r.description) + QStringLiteral(" -> ") +
        answerName(answer));
    return answer;
}

FileAnswer AutomaticOperator::chooseFile(const FileRequest& r)
{
    const FileAnswer& a = r.automaticAnswer;
    log(QStringLiteral("Operator: file choice ") + titled(r.title) + QStringLiteral("-> ") +
        (a.cancelled ? QStringLiteral("cancelled") : a.path));
    return a;
}

void AutomaticOperator::showWait(const QString& title, bool)
{
    lastWaitLines_.clear();
    log(QStringLiteral("Operator: wait window ") + oneLine(title));
}

bool AutomaticOperator::setWaitLines(const QString& line1, const QString& line2, const QString& line3)
{
    QStringList lines;
    for (const QString& l : {line1, line2, line3})
        if (!l.isEmpty())
            lines << oneLine(l);
    const QString joined = lines.join(QStringLiteral(" / "));
    if (joined != lastWaitLines_ && !joined.isEmpty())
        log(QStringLiteral("Operator: wait ") + joined);
    lastWaitLines_ = joined;
    return false;
}

void AutomaticOperator::hideWait()
{
    lastWaitLines_.clear();
}

} // namespace platform
