#pragma once

#include <QString>
#include <QStringList>

namespace dbaccess {

// What decides the restricted-view rewrite of one statement.
struct RestrictedViewRules {
    bool esAdmin = false;
    bool confidencialidad = false; // the DATOS setting "SS_CONFIDENCIALIDAD"
    QString executable;            // running program's name, without folder and extension
    // Programs that read V_TA_DEPOSITO and V_TA_FAMILIAS themselves (compared without regard to case).
    QStringList depositoExempt;
    QStringList familiasExempt;
};

// Default exemption lists (the installation's settings can replace them).
QStringList defaultDepositoExempt();
QStringList defaultFamiliasExempt();

// A statement with the seven restricted objects replaced by their "SS_" views for a user who is not an
// administrator, and every "@Admin_" marker removed. Names are found between delimiters (whitespace,
// the start or end of the text, "(", ",", ")" and, after a name, "."); definitions (CREATE, ALTER, DROP)
// are never rewritten, so a restricted view is never defined over itself.
QString restrictedViews(const QString& sql, const RestrictedViewRules& rules);

} // namespace dbaccess
