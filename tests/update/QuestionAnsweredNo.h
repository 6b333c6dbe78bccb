#pragma once

// A chain of one step, from 05/11/2025 to 10/10/2026, whose question the operator answers No.

#include "update/StepsFrom2024.h"

inline catalogues::Catalogue oneStepAnsweredNo()
{
    catalogues::Catalogue toy = update::stepsFrom2024();
    toy.steps = {catalogues::Step{{QStringLiteral("05/11/2025")},
                                  QStringLiteral("10/10/2026"),
                                  {catalogues::Question{QStringLiteral("Actualizacion de prueba"),
                                                        platform::style::YesNo,
                                                        QString(),
                                                        platform::No,
                                                        {},
                                                        {},
                                                        true}},
                                  false,
                                  {}}};
    return toy;
}
