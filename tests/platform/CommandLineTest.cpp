/*
 * Checks that building an ArgumentCopy from argc and argv overwrites, in the process's own
 * argument buffers, each byte of the value after a tag holding the password name with an asterisk,
 * while the copy keeps the original text and ends with a null pointer. ProcessArguments holds the
 * strings and a null-ended array of pointers into them.
 */
#include "platform/CommandLine.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstring>

using platform::ArgumentCopy;

namespace {

// Arguments in writable buffers, as the process receives them.
struct ProcessArguments {
    // The pointers go into the strings' own buffers, so strings must not be resized afterwards; at
    // reads back through them and sees any overwrite.
    explicit ProcessArguments(std::initializer_list<QByteArray> args) : strings(args)
    {
        for (QByteArray& s : strings)
            pointers.push_back(s.data());
        pointers.push_back(nullptr);
    }
    int argc() const { return int(strings.size()); }
    QByteArray at(int i) const { return QByteArray(pointers[size_t(i)]); }
    std::vector<QByteArray> strings;
    std::vector<char*> pointers;
};

} // namespace

TEST(CommandLine, PasswordValuesAreOverwrittenInPlaceAndTheCopyKeepsThem)
{
    struct Case {
        QByteArray in;
        QByteArray out;
    };
    // The UTF-8 ñ is two bytes, so clave, ñ and a make eight bytes and eight asterisks; invalid
    // bytes are masked one for one.
    const Case cases[] = {
        {"@Server=s;@Usuario=sa;@Password=hunter2;@ParametroAdicional=Automatica;",
         "@Server=s;@Usuario=sa;@Password=*******;@ParametroAdicional=Automatica;"},
        {"@Usuario=sa@password =hunter2", "@Usuario=sa@password =*******"}, // where the reader finds it
        {"@Password=;@PasswordBQ=ab;", "@Password=;@PasswordBQ=**;"},       // any tag holding the name
        {"@Password=clave\xc3\xb1"
         "a;@Caja=1;",
         "@Password=********;@Caja=1;"},          // every byte of the value
        {"@Password=\xff\xfe;", "@Password=**;"}, // no valid text
        {"sin clave", "sin clave"},
    };
    for (const Case& c : cases) {
        // Argument 2 is a second password tag, showing every argument is scanned: its four bytes
        // become four asterisks.
        ProcessArguments process{"actualizador", c.in, "@Password=otra;"};
        ArgumentCopy copy(process.argc(), process.pointers.data());
        EXPECT_EQ(process.at(1), c.out) << c.in.constData();
        EXPECT_EQ(process.at(2), QByteArray("@Password=****;"));
        EXPECT_EQ(process.at(0), QByteArray("actualizador"));
        ASSERT_EQ(copy.argc(), 3);
        EXPECT_EQ(QByteArray(copy.argv()[1]), c.in);
        EXPECT_EQ(QByteArray(copy.argv()[2]), QByteArray("@Password=otra;"));
        EXPECT_EQ(copy.argv()[3], nullptr);
    }
}
