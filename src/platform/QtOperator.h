#pragma once

#include "platform/Operator.h"

#include <QPointer>

class QWidget;

namespace platform {

class WaitWindow;

// The operator at a screen: modal Qt dialogs.
class QtOperator : public Operator {
public:
    explicit QtOperator(QWidget* parent = nullptr);
    ~QtOperator() override;

    // Dialogs open over this window (the main window once it exists).
    void setParent(QWidget* parent);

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
    QPointer<QWidget> parent_;
    WaitWindow* wait_ = nullptr;
};

} // namespace platform
