#pragma once

// The step tables of 2024 on: the catalogue forms plus the driver's own menu rows and tasks.

#include "runtime/Session.h"
#include "update/TareasDesde2024.h"
#include "update/catalogues/Forms.h"
#include "update/catalogues/UpdateRun.h"

namespace update::steps {

using namespace catalogues;
using namespace catalogues::forms;
using driver_tasks::menuEntry;

} // namespace update::steps
