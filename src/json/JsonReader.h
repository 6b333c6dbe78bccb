#pragma once

#include "json/StringBuilder.h"
#include "json/Value.h"

#include <QByteArray>
#include <QString>
#include <array>

namespace json {

// The lenient JSON reader: turns a text into dictionaries and ordered collections. It never fails:
// every problem adds a line to the error text that ReadErrors returns, and reading goes on where it
// can. One instance reads one text at a time.
class JSON {
public:
    // Deeper nesting ends the reading with a "Nesting too deep" line instead of exhausting the stack.
    static constexpr int MaxDepth = 512;
    // The error text stops growing here; lines quoting the rest of a huge text would otherwise pile up.
    static constexpr qsizetype MaxErrorText = 1 << 20;

    // The root dictionary or collection; the empty value when the text does not begin with "{" or "[".
    Value ReadJson(const QString& text);
    // The lines collected by the last ReadJson.
    QString ReadErrors() const { return ErrorText; }

    // Strict JSON text of a tree, members in their order. The empty value is written as null.
    static QString WriteJson(const Value& value);
    static void WriteJson(const Value& value, QString& out);
    // The same text encoded as UTF-8, written directly (for files and peers).
    static QByteArray WriteJsonUtf8(const Value& value);

private:
    Value ReadValue();
    DictionaryPtr ReadObject();
    CollectionPtr ReadArray();
    QString ReadString();
    Value ReadNumber();
    bool ReadBoolean();
    Value ReadNull();
    QString ReadKey();
    void SkipBlanks();

    bool enter();
    int readEscape();
    // Shares one text among equal short keys and strings: fewer allocations on typical documents.
    QString intern(QStringView text);
    void addLine(QStringView a, QStringView b = {}, QStringView c = {}, QStringView d = {});
    QString position() const { return QString::number(pos_ + 1); }
    QStringView rest() const;
    QStringView next20() const;
    QStringView last20() const;

    QString ErrorText;
    QString text_;
    const char16_t* s_ = nullptr;
    qsizetype n_ = 0;
    qsizetype pos_ = 0; // 0-based; messages show it 1-based
    int depth_ = 0;
    QString failure_;         // pending failure description, unwinding to the root
    bool aborted_ = false;    // nesting limit reached: every level returns at once
    bool badLiteral_ = false; // the last literal was invalid and did not move
    cStringBuilder sb_;
    std::array<QString, 1024> cache_;
};

} // namespace json
