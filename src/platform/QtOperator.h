#pragma once

#include "platform/Operator.h"

#include <QPointer>

class QFileDialog;
class QFont;
class QWidget;

namespace platform {

class WaitWindow;

// The window a dialog opens over: the modal window in front, else the active one, else `fallback` when it is
// shown, else a window that is. A dialog owned by the window in front cannot open behind it, and one owned by
// a hidden window would open where that window would be (the screen's corner).
QWidget* dialogOwner(QWidget* fallback);
// A dialog over a window that stays on top stays on top too, or it would open behind it.
void keepAboveOwner(QWidget* dialog, const QWidget* owner);
// The width a window needs so the window manager's title bar shows the whole title.
int titleBarWidth(const QString& title, const QFont& font);
// The open-file dialog as the program shows it: Qt's own (it takes the program's Spanish texts), sizes and
// dates of the list in Spanish, its columns wide enough for their captions.
void prepareFileDialog(QFileDialog& dialog);

// The operator at a screen: modal Qt dialogs.
class QtOperator : public Operator {
public:
    explicit QtOperator(QWidget* parent = nullptr);
    ~QtOperator() override;

    // Dialogs open over this window (the main window once it exists).
    void setParent(QWidget* parent);
    // The title of boxes that set none or give the program's file name (the main window's title); the
    // program's name until set.
    void setProgramTitle(const QString& title);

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
    QString titleOr(const QString& title) const;

    QPointer<QWidget> parent_;
    QString programTitle_;
    WaitWindow* wait_ = nullptr;
};

} // namespace platform
