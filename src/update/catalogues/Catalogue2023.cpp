/*
 * Builds the VerificaCampos2023 catalogue once from the yearly step lists for 2018 to 2023, joined
 * in year order and ending at 15/01/2024.
 */
#include "update/catalogues/Catalogue2023Years.h"
#include "update/catalogues/Catalogues.h"

namespace catalogues {

namespace {

std::vector<Step> table2023()
{
    std::vector<Step> out;
    for (auto year : {&steps2018, &steps2019, &steps2020, &steps2021, &steps2022, &steps2023}) {
        std::vector<Step> more = year();
        // Move iterators take the steps out of each temporary list instead of copying them. The
        // loop's year order is the chain order.
        out.insert(out.end(), std::make_move_iterator(more.begin()), std::make_move_iterator(more.end()));
    }
    return out;
}

} // namespace

const Catalogue& catalogue2023()
{
    static const Catalogue catalogue = [] {
        Catalogue c;
        c.name = QStringLiteral("VerificaCampos2023");
        c.predecessor = catalogue2006;
        c.endKey = QStringLiteral("15/01/2024");
        c.fillBound = dayMonthYear(15, 1, 2024);
        c.steps = table2023();
        return c;
    }();
    return catalogue;
}

} // namespace catalogues
