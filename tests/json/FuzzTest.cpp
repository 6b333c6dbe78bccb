/*
 * Runs json::fuzz::checkOneInput over three kinds of input: seeded random texts, written documents
 * that were then mutated, and a fixed list of awkward fragments. checkOneInput returns an empty
 * string when every property holds; otherwise its text is compared, so a failure prints that text
 * beside the input that caused it. The fixed seeds make a failing run repeat exactly.
 */
#include "fuzz/FuzzCheck.h"
#include "fuzz/FuzzInputs.h"

#include <gtest/gtest.h>

namespace {

TEST(Fuzz, SeededRandomTextsKeepEveryProperty)
{
    std::mt19937 rng(7);
    for (int i = 0; i < 5000; ++i) {
        const QString text = json::fuzz::randomText(rng, 120);
        ASSERT_EQ(json::fuzz::checkOneInput(text).toStdString(), "") << text.toStdString();
    }
}

TEST(Fuzz, MutatedValidDocumentsKeepEveryProperty)
{
    std::mt19937 rng(11);
    for (int i = 0; i < 5000; ++i) {
        // The random tree is wrapped in a collection root so WriteJson emits an array root, the
        // kind of root the reader accepts, before mutate damages the text.
        auto root = json::Collection::create();
        root->Add(json::fuzz::randomTree(rng));
        const QString text = json::fuzz::mutate(json::JSON::WriteJson(root), rng);
        ASSERT_EQ(json::fuzz::checkOneInput(text).toStdString(), "") << text.toStdString();
    }
}

TEST(Fuzz, HandPickedHardCasesKeepEveryProperty)
{
    // Each entry stops inside an escape, comment, key or literal, or has mixed quote kinds, a huge
    // exponent, a lone surrogate escape or unbalanced brackets.
    const char16_t* cases[] = {
        u"[\"\\",      u"[\"\\u",
        u"{\"\\u12",   u"{'",
        u"{\"a",       u"{a",
        u"[/*",        u"[//",
        u"[*/",        u"{:",
        u"{::",        u"[,,,]",
        u"{,,}",       u"[tru",
        u"[nul",       u"{a:tru",
        u"{a:nul",     u"[1e99999999999999999999]",
        u"[-.e]",      u"{'a\"':1}",
        u"{\"a'\":1}", u"[\"\\uD800\"]",
        u"[((((((]",   u"{}}}}",
        u"[[[[]]",     u"{a:{b:{c:[1,]}}}",
    };
    for (const char16_t* c : cases)
        EXPECT_EQ(json::fuzz::checkOneInput(QString::fromUtf16(c)).toStdString(), "")
            << QString::fromUtf16(c).toStdString();
}

} // namespace
