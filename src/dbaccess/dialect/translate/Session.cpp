// The connection's SET options that change how values are read: SET LANGUAGE, SET DATEFORMAT and SET
// DATEFIRST. They live in the engine's SessionOptions, which the translator reads for the literals it reads
// itself and the registered functions read for the values they convert; the program cache keys its
// translations by the date order (Run.cpp).

#include "dbaccess/dialect/catalog/Catalog.h"
#include "dbaccess/dialect/exec/Engine.h"
#include "dbaccess/dialect/translate/Translation.h"

namespace dialect {

namespace {

// The languages of the server's catalogue scripts name most: the installation's own and English.
const Language kLanguages[] = {
    {"us_english", "English", DateOrder::Mdy, 7},      {"Español", "Spanish", DateOrder::Dmy, 1},
    {"British", "British English", DateOrder::Dmy, 1}, {"Deutsch", "German", DateOrder::Dmy, 1},
    {"Français", "French", DateOrder::Dmy, 1},         {"Italiano", "Italian", DateOrder::Dmy, 1},
    {"Português", "Portuguese", DateOrder::Dmy, 7},    {"Brasileiro", "Brazilian", DateOrder::Dmy, 7},
};

const std::pair<const char*, DateOrder> kDateOrders[] = {
    {"mdy", DateOrder::Mdy}, {"dmy", DateOrder::Dmy}, {"ymd", DateOrder::Ymd},
    {"ydm", DateOrder::Ydm}, {"myd", DateOrder::Myd}, {"dym", DateOrder::Dym},
};

} // namespace

const Language* findLanguage(const QString& nameOrAlias)
{
    const QString wanted = nameOrAlias.trimmed();
    for (const Language& l : kLanguages)
        if (wanted.compare(QString::fromUtf8(l.name), Qt::CaseInsensitive) == 0 ||
            wanted.compare(QString::fromUtf8(l.alias), Qt::CaseInsensitive) == 0)
            return &l;
    return nullptr;
}

std::optional<DateOrder> dateOrderNamed(const QString& name)
{
    for (const auto& [text, order] : kDateOrders)
        if (name.trimmed().compare(QLatin1String(text), Qt::CaseInsensitive) == 0)
            return order;
    return std::nullopt;
}

namespace detail {

// SET IDENTITY_INSERT [db.][schema.]table ON | OFF: one table of the session at a time.
std::optional<Step> identityInsert(const Toks& in)
{
    const Token& last = in.back();
    if (!(last.is("ON") || last.is("OFF")) || !in[in.size() - 2].isName())
        return failStep(errors::syntaxNear(last.text));
    const QString table = in[in.size() - 2].text;
    const bool on = last.is("ON");
    return nativeStep([table, on](Engine& e) {
        SessionOptions& s = e.options();
        if (e.identityColumn(table).isEmpty()) {
            if (tableColumns(e, table).isEmpty())
                return e.fail(errors::invalidObject(table));
            return e.fail(errors::noIdentityColumn(table));
        }
        if (!on) {
            if (sameName(s.identityInsert, table))
                s.identityInsert.clear();
            return true;
        }
        if (!s.identityInsert.isEmpty() && !sameName(s.identityInsert, table))
            return e.fail(errors::identityInsertElsewhere(s.identityInsert, table));
        s.identityInsert = realTableName(e, table);
        return true;
    });
}

std::optional<Step> sessionOption(const Toks& in)
{
    if (in.size() >= 4 && in[1].is("IDENTITY_INSERT"))
        return identityInsert(in);
    if (in.size() < 3 || in[2].kind == Token::Variable)
        return std::nullopt;
    // The argument is a word, a bracketed name or a text: SET LANGUAGE [Español], SET DATEFORMAT 'mdy'.
    const QString value = in[2].text;
    if (in.size() == 3 && in[1].is("DATEFORMAT")) {
        const std::optional<DateOrder> order = dateOrderNamed(value);
        if (!order)
            return failStep(errors::invalidDateOrder(value));
        return nativeStep([order = *order](Engine& e) {
            e.options().dateOrder = order;
            return true;
        });
    }
    if (in.size() == 3 && in[1].is("LANGUAGE")) {
        const Language* language = findLanguage(value);
        if (!language)
            return failStep(errors::unknownLanguage(value));
        return nativeStep([language](Engine& e) {
            SessionOptions& s = e.options();
            s.language = QString::fromUtf8(language->name);
            s.dateOrder = language->dateOrder;
            s.dateFirst = language->dateFirst;
            return true;
        });
    }
    return std::nullopt;
}

std::optional<DateOrder> dateOrderSetBy(const Toks& in)
{
    if (in.size() != 3 || in[2].kind == Token::Variable)
        return std::nullopt;
    if (in[1].is("DATEFORMAT"))
        return dateOrderNamed(in[2].text);
    if (in[1].is("LANGUAGE"))
        if (const Language* language = findLanguage(in[2].text))
            return language->dateOrder;
    return std::nullopt;
}

} // namespace detail

} // namespace dialect
