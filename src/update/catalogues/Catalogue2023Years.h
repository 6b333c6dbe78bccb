#pragma once

// The steps of the 2018-2023 catalogue, one unit per year, in the order the catalogue tests them.

#include "update/catalogues/Step.h"

namespace catalogues {

std::vector<Step> steps2018();
std::vector<Step> steps2019();
std::vector<Step> steps2020();
std::vector<Step> steps2021();
std::vector<Step> steps2022();
std::vector<Step> steps2023();

// The amounts and renewal of related account files: 21/05/2022, and again 01/09/2023.
Actions contratosImportes();
// The barcodes that electronic vouchers lack, built from their CAE.
void codigosBarraCAE(UpdateRun& run);

} // namespace catalogues
