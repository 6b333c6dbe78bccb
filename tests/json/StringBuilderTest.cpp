/*
 * Tests cStringBuilder, a growable text buffer. Its Capacity grows in whole multiples of
 * ChunkSize, 8192 by default, while Length counts only the built text. Insert and Remove take
 * positions from 0, whereas Find takes its start from 1 and returns a 1-based position, with 0 for
 * no match. Bad positions and chunk sizes raise json::RuntimeError, and errorNumber reads the
 * number of that error.
 */
#include "json/StringBuilder.h"
#include "json/Value.h"

#include <gtest/gtest.h>

using json::cStringBuilder;

namespace {

// Returns 0 when f does not throw, so a test can tell "no error" apart from any numbered one.
int errorNumber(const std::function<void()>& f)
{
    try {
        f();
    } catch (const json::RuntimeError& e) {
        return e.number();
    }
    return 0;
}

TEST(StringBuilder, NewBuilderIsEmptyWithDefaultChunk)
{
    cStringBuilder sb;
    EXPECT_EQ(sb.Length(), 0);
    EXPECT_EQ(sb.Capacity(), 0);
    EXPECT_EQ(sb.ChunkSize(), 8192);
    EXPECT_EQ(sb.toString(), QString());
}

TEST(StringBuilder, GrowsInWholeChunks)
{
    cStringBuilder sb;
    sb.Append(u"x");
    EXPECT_EQ(sb.Capacity(), 8192);
    EXPECT_EQ(sb.Length(), 1);

    cStringBuilder big;
    big.Append(QString(20000, u'a'));
    // 20000 characters need three chunks of 8192, so capacity rounds up to 24576.
    EXPECT_EQ(big.Capacity(), 24576);
    EXPECT_EQ(big.Length(), 20000);

    cStringBuilder tight;
    // With a chunk size of 1, every append grows capacity exactly to the new length.
    tight.ChunkSize(1);
    for (const char16_t* part : {u"ab", u"c", u"defg"}) {
        tight.Append(part);
        EXPECT_EQ(tight.Capacity(), tight.Length());
    }
    EXPECT_EQ(tight.toString(), QStringLiteral("abcdefg"));
}

TEST(StringBuilder, TheStringKeepsCapacityUnlessEmpty)
{
    cStringBuilder sb;
    sb.Append(u"hello world");
    // Replacing the text with a non-empty one keeps the 8192 capacity; only an empty text releases
    // it, as the next lines show.
    sb.TheString(u"12345");
    EXPECT_EQ(sb.Length(), 5);
    EXPECT_EQ(sb.Capacity(), 8192);
    EXPECT_EQ(sb.toString(), QStringLiteral("12345"));
    sb.TheString(u"");
    EXPECT_EQ(sb.Length(), 0);
    EXPECT_EQ(sb.Capacity(), 0);
}

TEST(StringBuilder, AppendNLAddsCrLf)
{
    cStringBuilder sb;
    sb.AppendNL(u"x");
    EXPECT_EQ(sb.toString(), QStringLiteral("x\r\n"));
}

TEST(StringBuilder, InsertAtEveryValidIndexAndRefusesOthers)
{
    cStringBuilder sb;
    sb.Append(u"ace");
    sb.Insert(1, u"b");
    sb.Insert(3, u"d");
    sb.Insert(0, u">");
    sb.Insert(sb.Length(), u"<");
    EXPECT_EQ(sb.toString(), QStringLiteral(">abcde<"));
    // Insert accepts positions from 0 through Length. Length+1 and -1 both raise error 9 and leave
    // the text unchanged.
    EXPECT_EQ(errorNumber([&] { sb.Insert(sb.Length() + 1, u"x"); }), 9);
    EXPECT_EQ(errorNumber([&] { sb.Insert(-1, u"x"); }), 9);
    EXPECT_EQ(sb.toString(), QStringLiteral(">abcde<"));
}

TEST(StringBuilder, InsertLongerThanSpareRoomGrowsByAsManyChunksAsNeeded)
{
    cStringBuilder sb;
    sb.ChunkSize(10);
    sb.Append(u"0123456789");
    // The 10 characters fill capacity 10. Inserting 25 more needs 35, which rounds up to 40, that
    // is four chunks of 10.
    sb.Insert(5, QString(25, u'-'));
    EXPECT_EQ(sb.Capacity(), 40);
    EXPECT_EQ(sb.toString(), QStringLiteral("01234") + QString(25, u'-') + QStringLiteral("56789"));
}

TEST(StringBuilder, InsertOfItsOwnTextIsSafe)
{
    cStringBuilder sb;
    sb.ChunkSize(4);
    sb.Append(u"abcd");
    sb.Append(sb.view()); // the buffer grows while the part points into it
    EXPECT_EQ(sb.toString(), QStringLiteral("abcdabcd"));
}

TEST(StringBuilder, RemoveKeepsCapacityAndChecksBounds)
{
    cStringBuilder sb;
    sb.Append(u"abcdef");
    sb.Remove(1, 2);
    EXPECT_EQ(sb.toString(), QStringLiteral("adef"));
    sb.Remove(2, 0);
    EXPECT_EQ(sb.toString(), QStringLiteral("adef"));
    EXPECT_EQ(errorNumber([&] { sb.Remove(2, 3); }), 9);
    EXPECT_EQ(errorNumber([&] { sb.Remove(-1, 1); }), 9);
    EXPECT_EQ(errorNumber([&] { sb.Remove(0, -1); }), 9);
    sb.Remove(0, sb.Length());
    EXPECT_EQ(sb.Length(), 0);
    // Removing everything keeps the capacity, unlike TheString("") and Clear, which drop it to 0.
    EXPECT_EQ(sb.Capacity(), 8192);
}

TEST(StringBuilder, FindCountsFromOneWithinTheBuiltTextOnly)
{
    cStringBuilder sb;
    sb.Append(u"abc");
    EXPECT_EQ(sb.Find(QStringLiteral("c")), 3);
    // A third argument of 1 compares ignoring case; 0 compares exactly, so "C" is not found.
    EXPECT_EQ(sb.Find(QStringLiteral("C"), 1, 1), 3);
    EXPECT_EQ(sb.Find(QStringLiteral("C"), 1, 0), 0);
    EXPECT_EQ(sb.Find(QStringLiteral("a"), 0), 1);
    // A start below 1 searches from the first character, while start 2 skips the only 'a'.
    EXPECT_EQ(sb.Find(QStringLiteral("a"), -5), 1);
    EXPECT_EQ(sb.Find(QStringLiteral("a"), 2), 0);
    EXPECT_EQ(sb.Find(QString()), 0);

    sb.Append(u"xyz");
    // Find looks only at the first Length characters, so "x" and "cx" are not found although "xyz"
    // is still in the spare room.
    sb.Remove(3, 3); // "xyz" stays in the spare room
    EXPECT_EQ(sb.Find(QStringLiteral("x")), 0);
    EXPECT_EQ(sb.Find(QStringLiteral("cx")), 0);
}

TEST(StringBuilder, HeapMinimizeLeavesAtMostOneChunkSpare)
{
    cStringBuilder sb;
    sb.Append(QString(20000, u'a'));
    EXPECT_EQ(sb.Capacity(), 24576);
    // With 100 characters left, HeapMinimize shrinks 24576 to one chunk, 8192. A second call finds
    // nothing to release.
    sb.Remove(100, 19900);
    sb.HeapMinimize();
    EXPECT_EQ(sb.Capacity(), 8192);
    EXPECT_EQ(sb.toString(), QString(100, u'a'));
    sb.HeapMinimize();
    EXPECT_EQ(sb.Capacity(), 8192);
}

TEST(StringBuilder, ChunkSizeBelowOneIsRefusedAndTooLargeOverflows)
{
    cStringBuilder sb;
    // A zero chunk size raises error 5 and keeps 8192; 0x40000000 raises error 6.
    EXPECT_EQ(errorNumber([&] { sb.ChunkSize(0); }), 5);
    EXPECT_EQ(sb.ChunkSize(), 8192);
    EXPECT_EQ(errorNumber([&] { sb.ChunkSize(0x40000000); }), 6);
}

TEST(StringBuilder, ClearReleasesEverything)
{
    cStringBuilder sb;
    sb.Append(u"abc");
    sb.Clear();
    EXPECT_EQ(sb.Length(), 0);
    EXPECT_EQ(sb.Capacity(), 0);
    // After Clear, the by-value Append and Insert start from an empty buffer and still build "yz".
    sb.AppendByVal(QStringLiteral("z"));
    sb.InsertByVal(0, QStringLiteral("y"));
    EXPECT_EQ(sb.toString(), QStringLiteral("yz"));
}

} // namespace
