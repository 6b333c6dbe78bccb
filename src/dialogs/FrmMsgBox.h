#pragma once

#include "platform/Operator.h"

#include <QDialog>

#include <array>

class QLabel;
class QFrame;
class QPushButton;

namespace dialogs {

class StyleService;

// The image slot a message-box style value shows (0 critical, 1 information, 2 question,
// 3 exclamation, 4 none).
int imageSlotFor(int styleValue);

// The operator notice: one message under a title, hiding itself after `Espera` seconds.
class FrmMsgBox : public QDialog {
    Q_OBJECT
public:
    // `style` may be null (no theme, as in a test of the bare window).
    FrmMsgBox(const QString& titulo, const QString& mensaje, qint16 espera, StyleService* style,
              QWidget* parent = nullptr);

    QString Titulo;
    QString mensaje;
    qint16 Espera = 0;
    QVariant Boton;

    QLabel* LblMensaje = nullptr;
    QPushButton* CmdAceptar = nullptr;
    QFrame* Line1 = nullptr;
    std::array<QLabel*, 5> Image1{};

    // Makes exactly the slot of `styleValue` visible.
    void showImageFor(int styleValue);
    // Shows the window modally; returns when the operator closed it or, with a time-out, at its deadline.
    void run();
    void ActualizarLeyenda();

    // How the last display ended.
    bool closedByOperator() const { return closedByOperator_; }
    bool timedOut() const { return timedOut_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

public slots:
    void reject() override;

private:
    bool closedByOperator_ = false;
    bool timedOut_ = false;
};

// The screen operator with the notice shown in the themed notice window; everything else is passed on.
class NoticeWindowOperator : public platform::Operator {
public:
    NoticeWindowOperator(platform::Operator& inner, StyleService* style) : inner_(inner), style_(style) {}

    int message(const platform::MessageRequest& r) override { return inner_.message(r); }
    platform::InputAnswer input(const platform::InputRequest& r) override { return inner_.input(r); }
    void notice(const platform::NoticeRequest& request) override;
    int errorDialog(const platform::ErrorRequest& r) override { return inner_.errorDialog(r); }
    platform::FileAnswer chooseFile(const platform::FileRequest& r) override { return inner_.chooseFile(r); }
    void showWait(const QString& title, bool cancellable) override { inner_.showWait(title, cancellable); }
    bool setWaitLines(const QString& a, const QString& b, const QString& c) override
    {
        return inner_.setWaitLines(a, b, c);
    }
    void hideWait() override { inner_.hideWait(); }

    using Operator::input;
    using Operator::message;
    using Operator::notice;

private:
    platform::Operator& inner_;
    StyleService* style_;
};

} // namespace dialogs
