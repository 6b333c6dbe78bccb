#include "platform/Toolkit.h"

#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>
#include <memory>

// A modal question minimised by the window manager comes back at once; an ordinary window stays minimised.
TEST(ModalWindows, AMinimisedModalWindowComesBackAndAnOrdinaryOneStaysMinimised)
{
    platform::keepModalWindowsInView(*QCoreApplication::instance());
    QDialog question;
    question.setModal(true);
    question.show();
    QWidget ordinary;
    ordinary.show();
    QApplication::processEvents();

    question.setWindowState(Qt::WindowMinimized);
    ordinary.setWindowState(Qt::WindowMinimized);
    QApplication::processEvents();
    EXPECT_FALSE(question.isMinimized());
    EXPECT_TRUE(question.isVisible());
    EXPECT_TRUE(ordinary.isMinimized());
}

// A dialog made without a parent opens owned by the window in front, or by the main window when none is in
// front (a menu that just closed leaves no active window); an ordinary window owns itself.
TEST(ModalWindows, AParentlessDialogIsOwnedByTheWindowInFrontOrTheMainWindow)
{
    QMainWindow main;
    std::unique_ptr<QObject> keeper(platform::ownParentlessDialogs(*QCoreApplication::instance(), &main));
    main.show();
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));

    QDialog question;
    question.show();
    QApplication::processEvents();
    ASSERT_NE(question.windowHandle(), nullptr);
    EXPECT_EQ(question.windowHandle()->transientParent(), main.windowHandle());
    question.hide();

    QApplication::setActiveWindow(nullptr);
    ASSERT_EQ(QApplication::activeWindow(), nullptr);
    QDialog tool;
    tool.show();
    QApplication::processEvents();
    ASSERT_NE(tool.windowHandle(), nullptr);
    EXPECT_EQ(tool.windowHandle()->transientParent(), main.windowHandle());

    QWidget other;
    other.show();
    QApplication::processEvents();
    EXPECT_EQ(other.windowHandle()->transientParent(), nullptr);
}
