#include "platform/Toolkit.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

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
