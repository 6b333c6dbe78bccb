#pragma once

#include "sqltools/Torvask.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <utility>

namespace consolecancel {

using Cancel = std::function<void(sqltools::Torvask&)>;

// The two ways an operator stops a running batch.
inline const std::pair<const char*, Cancel> kCancels[] = {
    {"Cancelar", [](sqltools::Torvask& c) { QTest::mouseClick(c.CmdCancelarLote, Qt::LeftButton); }},
    {"Escape", [](sqltools::Torvask& c) { QTest::keyClick(c.TxtSql, Qt::Key_Escape); }},
};

struct WatchedRun {
    int turns = 0;              // turns of the event loop that found the batch running
    QString stateWhileRunning;  // the state line on the first of them
};

// Runs the console's text, which must not end by itself: the first turn of the event loop that finds the batch
// running does `meanwhile`, the next one cancels.
inline WatchedRun runUntilCancelled(sqltools::Torvask& console, const std::function<void()>& meanwhile,
                                    const Cancel& cancel)
{
    WatchedRun run;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!console.model().executing())
            return;
        if (++run.turns == 1) {
            run.stateWhileRunning = console.LblEstado->text();
            meanwhile();
            return;
        }
        watch.stop();
        cancel(console);
    });
    watch.start();
    console.CmdEjecutar->click();
    watch.stop();
    return run;
}

} // namespace consolecancel
