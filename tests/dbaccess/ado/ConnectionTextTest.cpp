#include "dbaccess/ado/ConnectionText.h"

#include <gtest/gtest.h>

TEST(ConnectionText, Placeholder)
{
    EXPECT_EQ(ado::maskPassword("Pwd=x;"), "Pwd=***;");
}
