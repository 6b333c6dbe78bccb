#pragma once

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <functional>

namespace ado {
class Recordset;
}
namespace runtime {
class Session;
}

namespace maintenance {

// The four dated one-off fixes: 0 movement costs from their article, 1 document surcharges from their
// condition, 2 CANTIDADUD of base-unit movements, 3 the once-only exchange of the two dates of MV_ASIENTOS.
class ArticleFixes {
public:
    explicit ArticleFixes(runtime::Session& session);

    // The progress label.
    std::function<void(const QString&)> detail;
    // Today, for the once-only mark.
    std::function<QDate()> today = [] { return QDate::currentDate(); };

    // Runs the chosen options in order; `chosen(k)` is read when option k's turn comes. A stop request ends
    // the option in progress after its current row and starts no later option.
    void run(const std::function<bool(int)>& chosen);
    void requestStop() { stop_ = true; }
    bool stopRequested() const { return stop_; }

    void CargaCosto();
    void CargaRecargo();
    void CorrigeCantidadUd();
    void ProcesaEjercicio();

private:
    // Selects the rows' keys with the source value, then writes each row by its key; `update` builds the
    // statement from the value (as a number literal) and the key values.
    void fixRows(const QString& select, const QString& valueColumn, const QStringList& keyColumns,
                 const std::function<QString(const QString& value, const QVariantList& key)>& update);
    // True when a read failed (its error was shown); an answer Abortar stops the run.
    bool readFailed(const ado::Recordset& rs);
    void show(const QString& text);
    void message(const QString& text);

    runtime::Session& session_;
    bool stop_ = false;
};

} // namespace maintenance
