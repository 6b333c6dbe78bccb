#pragma once

namespace catalogues {

class UpdateRun;

// The named functions of the 2005 table.
namespace tasks2005 {

// 13/05/2005: every stock row gets its amount without VAT, row by row, with a caption per row.
void importeSinIva(UpdateRun& run);

// 27/11/2005: the missing taxable base of each withholding of a 'pg' voucher copied from its 'opg' origin.
void repairWithholdingBases(UpdateRun& run);

} // namespace tasks2005
} // namespace catalogues
