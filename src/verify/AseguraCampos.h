#pragma once

#include <QString>
#include <QVariant>

#include <functional>
#include <vector>

class QWidget;

namespace runtime {
class Session;
}

namespace verify {

// How a piece of the verification ended: it ran, something in it failed (the operator was told), or the
// operator answered Abortar and nothing more is to run.
enum class StepEnd { Ran, Failed, Aborted };

// The script runner as the verification calls it: path, the window whose picStatus shows progress (or
// nullptr), statement filter, drop permission (in-out), one statement per line.
using ScriptRunnerFn = std::function<StepEnd(const QString& path, QWidget* window, const QString& filter,
                                             bool& dropAllowed, bool lineMode)>;

// One item of the field plan, in the order the step runs them.
struct PlanItem {
    enum Kind { Column, Statement, Script, Mark };
    Kind kind = Column;
    // A column entry, passed to VerCampoDB exactly as written.
    QString table;
    QString column;
    QString type;
    bool nullable = true;
    QVariant defaultValue; // invalid: no default; an int: a number; a QString: a text
    // The statement, the script's file name or the progress mark's label.
    QString text;
};

// The 355 column entries with the statement, the three scripts and the 15 progress marks between them.
const std::vector<PlanItem>& planAseguraCampos();

// Makes sure every column of the plan exists in the main database (a missing table is passed over),
// runs the statement and the three scripts beside the program through `runScript`. A script the operator
// aborted ends it there.
StepEnd AseguraCampos(runtime::Session& session, const ScriptRunnerFn& runScript);

// A script path as the runner gets it: the file found in its folder whatever its letter case, else the
// path unchanged so the runner reports it missing.
QString resolveScriptPath(const QString& path);

} // namespace verify
