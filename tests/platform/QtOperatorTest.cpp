#include "platform/QtOperator.h"
#include "platform/WaitWindow.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Acts on the modal dialog once it is shown.
void whenModal(std::function<void(QWidget*)> act)
{
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            timer->stop();
            timer->deleteLater();
            act(w);
        }
    });
    timer->start();
}

void clickButton(QWidget* w, QMessageBox::StandardButton which)
{
    auto* box = qobject_cast<QMessageBox*>(w);
    ASSERT_NE(box, nullptr);
    box->button(which)->click();
}

} // namespace

TEST(QtOperator, MessageBoxShowsTheStyleAndReturnsTheClickedAnswer)
{
    QtOperator op;
    QString title;
    QMessageBox::StandardButton def = QMessageBox::NoButton;
    whenModal([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        title = box->windowTitle();
        def = box->standardButton(box->defaultButton());
        clickButton(w, QMessageBox::No);
    });
    EXPECT_EQ(op.message("Desea instalarlos ahora?",
                         style::YesNoCancel + style::Question + style::DefaultButton2, "ATENCION", Cancel),
              No);
    EXPECT_EQ(title, "ATENCION");
    EXPECT_EQ(def, QMessageBox::No);
}

TEST(QtOperator, ErrorDialogOffersAbortRetryIgnore)
{
    QtOperator op;
    whenModal([](QWidget* w) { clickButton(w, QMessageBox::Ignore); });
    EXPECT_EQ(op.errorDialog({208, "Invalid object", "DB_Dll", "AbrirRecordset", Abort}), Ignore);
}

TEST(QtOperator, NoticeClosesByItselfAfterItsTimeOut)
{
    QtOperator op;
    op.notice("Proceso Finalizado", style::Information, "Aviso", 1); // returns without any click
    SUCCEED();
}

TEST(QtOperator, SecretInputIsMasked)
{
    QtOperator op;
    QLineEdit::EchoMode mode = QLineEdit::Normal;
    whenModal([&](QWidget* w) {
        auto* dialog = qobject_cast<QInputDialog*>(w);
        ASSERT_NE(dialog, nullptr);
        mode = dialog->textEchoMode();
        dialog->setTextValue("s3cret");
        dialog->accept();
    });
    InputRequest r;
    r.prompt = "Password";
    r.secret = true;
    EXPECT_EQ(op.input(r).text, "s3cret");
    EXPECT_EQ(mode, QLineEdit::Password);
}

TEST(QtOperator, CancelledInputIsMarked)
{
    QtOperator op;
    whenModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_TRUE(op.input("Codigo", "", "x", InputAnswer::value("x")).cancelled);
}

TEST(QtOperator, WaitWindowShowsLinesUntilHidden)
{
    QtOperator op;
    op.showWait("Procesando", true);
    EXPECT_FALSE(op.setWaitLines("uno", "dos", "tres"));
    op.hideWait();
    EXPECT_FALSE(op.setWaitLines("x", "", "")); // hidden: no window, no cancel
}

TEST(QtOperator, CancelOfTheWaitWindowReachesTheCaller)
{
    QtOperator op;
    op.showWait("Procesando", true);
    WaitWindow* window = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* candidate = qobject_cast<WaitWindow*>(w); candidate && candidate->isVisible())
            window = candidate;
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->windowTitle(), "Procesando");
    window->findChild<QPushButton*>()->click();
    EXPECT_TRUE(op.setWaitLines("uno", "dos", "tres"));
    EXPECT_EQ(window->lines(), "uno\ndos\ntres");
    op.hideWait();
}
