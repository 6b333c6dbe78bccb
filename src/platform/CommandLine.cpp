#include "platform/CommandLine.h"

#include "platform/Text.h"

#include <QString>

#include <cstring>

namespace platform {

void hidePasswordArguments(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        // Positions are found in the text and overwritten in the bytes; bytes that are no valid local text
        // are read one character each.
        QString text = QString::fromLocal8Bit(bytes);
        const bool exact = text.toLocal8Bit() == bytes;
        if (!exact)
            text = QString::fromLatin1(bytes);
        const auto byteAt = [&](qsizetype pos) { return exact ? text.left(pos).toLocal8Bit().size() : pos; };
        for (auto item = text::nextParameterItem(text); item;
             item = text::nextParameterItem(text, item->at + 1)) {
            if (!item->name.contains(QLatin1String("password"), Qt::CaseInsensitive))
                continue;
            const qsizetype from = byteAt(item->valueFrom);
            std::memset(argv[i] + from, '*', size_t(byteAt(item->valueTo) - from));
        }
    }
}

ArgumentCopy::ArgumentCopy(int argc, char** argv) : argc_(argc)
{
    strings_.reserve(size_t(argc));
    for (int i = 0; i < argc; ++i)
        strings_.emplace_back(argv[i]);
    for (QByteArray& s : strings_)
        pointers_.push_back(s.data());
    pointers_.push_back(nullptr);
    hidePasswordArguments(argc, argv);
}

} // namespace platform
