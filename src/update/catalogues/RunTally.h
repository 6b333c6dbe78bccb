#pragma once

#include <QString>
#include <QStringList>

namespace catalogues {

// What one update run did and what failed on its way, for the summary at its end and its exit status.
struct RunTally {
    int stepsRun = 0;
    int keyWrites = 0;
    int columnsAdded = 0;
    int columnsSkipped = 0; // their table does not exist
    int scriptsRun = 0;
    int scriptsMissing = 0;
    int statementsFailed = 0;  // statements, column additions and script batches that failed for good
    int statisticsSkipped = 0; // steps whose statistics work was left undone: no statistics database
    QStringList missingScripts;
    QString missingScriptsFile;    // holds the whole list once the run has written it
    QString missingScriptsProblem; // why the list could not be written

    bool failed() const { return scriptsMissing > 0 || statementsFailed > 0 || statisticsSkipped > 0; }
    // The summary's lines for the log.
    QStringList summary() const;
};

} // namespace catalogues
