#pragma once

#include "platform/SqlWords.h"

#include <QString>

#include <initializer_list>
#include <vector>

namespace platform::sql {

// The reading of T-SQL texts every part of the program shares: the engine's translator and the secret
// masker of the logs read a text into the same tokens.

// An operator's text, known when the program is built (one to three characters): the translator asks every
// token whether it is one, so the question is a length and a few characters.
struct OpText {
    consteval OpText(const char* op)
    {
        while (op[size]) {
            if (size == 3)
                throw "an operator is one to three characters";
            c[size] = char16_t(static_cast<unsigned char>(op[size]));
            ++size;
        }
        if (size == 0)
            throw "an operator is one to three characters";
    }
    char16_t c[3] = {};
    int size = 0;
};

// One significant token of a T-SQL text. Blanks and comments are not tokens; `spaceBefore`
// remembers that there was some, so a statement can be written back readably.
struct Token {
    enum Kind {
        Word,     // keyword or plain identifier
        Quoted,   // [bracketed] or "double-quoted" identifier, text without the quotes
        String,   // 'text', text without the quotes and with '' undoubled
        NString,  // N'text'
        Number,   // 12, 1.5, 0x1F
        Variable, // @name, @@name
        TempName, // #name, ##name
        Op,       // punctuation and operators: ( ) , . ; = <> <= >= != + - * / % < > ...
    };
    Kind kind = Word;
    std::uint16_t wordId =
        0;         // a Word's place in the listed words (SqlWords.h), kept with `upper` by setUpper
    QString text;  // as written (for Word: as written; compare with is())
    QString upper; // upper-case text for Word; a Variable's declared type where its reader knows it
    int pos = 0;   // offset in the source text
    int end = 0;   // offset just past it
    int line = 0;  // line number of its first character
    bool spaceBefore = false;
    bool lineStart = false; // first token on its line
    bool marked = false;    // a plain name holding @, # or $ after its first character (Cta#1, a@b)

    bool is(ListedWord word) const { return kind == Word && wordId == word.id; }
    bool isOneOf(std::initializer_list<ListedWord> words) const
    {
        if (kind != Word)
            return false;
        for (const ListedWord w : words)
            if (wordId == w.id)
                return true;
        return false;
    }
    bool isOp(OpText op) const
    {
        if (kind != Op || text.size() != op.size)
            return false;
        const QChar* c = text.constData();
        for (int i = 0; i < op.size; ++i)
            if (c[i].unicode() != op.c[i])
                return false;
        return true;
    }
    bool isName() const { return kind == Word || kind == Quoted; }
    // A word's upper-case text is set here alone, so that its id goes with it.
    void setUpper(QString text)
    {
        upper = std::move(text);
        wordId = listedWordId(upper);
    }

};

struct LexResult {
    std::vector<Token> tokens;
    bool unterminated = false; // a quote, bracket or comment ran off the end
    bool openComment = false;  // ... and it was a /* comment
};

LexResult tokenize(const QString& text);
// Whether a word is one of SQL Server's reserved keywords (no plain name is spelled as one).
bool isReservedWord(QStringView word);

// Where reading a text goes on: the offset of a token and what stood before it.
struct LexPosition {
    int pos = 0;
    int line = 0;
    bool spaceBefore = false;
    bool lineStart = true;
};
// A long text read a piece at a time: its tokens from `from` on, `count` of them or fewer when it ends
// (`ended`), as tokenize() reads them from the whole text.
LexResult tokenizeSome(const QString& text, const LexPosition& from, size_t count, bool* ended);
// Where reading goes on to read `t` again.
LexPosition positionOf(const Token& t);

} // namespace platform::sql
