#include "platform/Paths.h"

#include <gtest/gtest.h>

TEST(Paths, FolderEndsInExactlyOneSeparator)
{
    struct Case {
        const char* in;
        const char* out;
    };
    const Case cases[] = {
        {"/opt/app", "/opt/app/"},
        {"/opt/app///", "/opt/app/"},
        {"C:\\Prog\\", "C:\\Prog\\"},
        {"C:\\Prog", "C:\\Prog\\"},
        {"/", "/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::withTrailingSeparator(QString::fromUtf8(c.in)), QString::fromUtf8(c.out)) << c.in;
}
