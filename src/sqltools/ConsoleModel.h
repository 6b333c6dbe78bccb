#pragma once

#include "dbaccess/ShownValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace ado {
class Recordset;
struct Error;
}
namespace dbaccess {
class DB_Dll;
}
namespace platform {
struct Services;
}

namespace sqltools {

// One row of the console's batch grid.
struct ConsoleRow {
    QString exec;    // "Exec. <n>"
    QString outcome; // "Ejecutado...", "IGNORADO..." or the first error's description
    QString text;    // the batch as sent
};

// The row set a batch returned, kept as the connection read it: a grid reads only the cells it shows, so
// showing and replacing a result of hundreds of thousands of rows costs what is on the screen.
class ConsoleRows {
public:
    explicit ConsoleRows(std::unique_ptr<ado::Recordset> rs);
    ConsoleRows(ConsoleRows&&) noexcept;
    ConsoleRows& operator=(ConsoleRows&&) noexcept;
    ~ConsoleRows();

    int columnCount() const { return int(names_.size()); }
    qint64 rowCount() const;
    const QStringList& columns() const { return names_; }
    QVariant value(qint64 row, int column) const;
    // The cell as the console shows it (dbaccess::shownValue with the column's declared type).
    QString text(qint64 row, int column) const;
    // Whether the column holds numbers (by its declared type; by its first value when it declares none).
    bool isNumber(int column) const;

private:
    std::unique_ptr<ado::Recordset> rs_;
    QStringList names_;
    QList<dbaccess::ShownColumn> shown_;
};

// A row set and the batch that returned it ("Exec. <n>").
struct ConsoleResult {
    QString exec;
    ConsoleRows rows;
};

// The SQL console's work, without a screen: runs a text batch by batch on the main connection.
class ConsoleModel {
public:
    ConsoleModel(platform::Services& services, dbaccess::DB_Dll& db);

    // The script file's text, or nothing when it cannot be read.
    static std::optional<QString> readScriptFile(const QString& path);

    // Runs the editor's text when it is not blank, else the file at `path` (never writing either), batch
    // by batch. `rowAdded` is called after each batch row is added or completed (the window repaints);
    // `whileRunning` about every 50 ms while a batch runs (the window paints and
    // takes Cancelar; it must not use the connection); `runEnded` once the last batch has run, before the end
    // notice, so the window shows how the run ended behind it.
    void Ejecutar(const QString& editorText, const QString& path, bool permiteDrop,
                  const std::function<void()>& rowAdded = {}, const std::function<void()>& whileRunning = {},
                  const std::function<void()>& runEnded = {});
    // Stops the batch that runs as the server's cancel stops it; no batch after it runs. Called from
    // `whileRunning` (a click on Cancelar, Escape).
    void cancel();
    // A run is under way, and whether one of its batches is with the engine now.
    bool running() const { return running_; }
    bool executing() const { return executing_; }
    // The last run was cancelled.
    bool cancelled() const { return cancelled_; }
    // The last run went through batches of a text (ran or refused them): not so when it found nothing to run
    // or its file could not be read.
    bool ranBatches() const { return rows_.size() > 2; }
    // What the console says of a cancelled run, in the operator's language as its other messages.
    static QString cancelledText() { return QStringLiteral("Consulta cancelada por el usuario."); }

    // The grid's rows; the first two stay empty, as the grid was always reset to two rows.
    const QList<ConsoleRow>& rows() const { return rows_; }
    // What the run's batches said, in the order they said it: each PRINT and RAISERROR text, each error as
    // "Msg <number>: <text>" (masked as every shown error is), and the cancel. `rowAdded` is called as each
    // comes.
    const QStringList& messages() const { return messages_; }
    // Where the running (or last) batch's messages begin: those before it no longer change. Those from it on
    // are rewritten when its errors go among them, each time `errorsPlaced()` changes.
    qsizetype batchMessagesFrom() const { return batchMessagesFrom_; }
    int errorsPlaced() const { return errorsPlaced_; }
    // The row sets the run's batches returned, in their order.
    const std::vector<ConsoleResult>& results() const { return results_; }
    // Gives the row sets' memory back.
    void clearResults() { results_.clear(); }

private:
    // What of a run ended short of success: the failed batches and those refused for their DROP.
    struct ConsoleTally {
        QStringList failures;
        QStringList refused;
    };
    // The text to run: the editor's when not blank, else the file's (the operator may retry or give up when
    // it cannot be read); empty when there is nothing to run.
    QString consoleScriptText(const QString& editorText, const QString& path);
    // Sends one batch to the engine and notes on its row how it went, keeping what it returned.
    void runConsoleBatch(const QString& batch, ConsoleRow& row, ConsoleTally& tally);
    // The end-of-run notice: the success text only when every batch ran.
    void tellConsoleRunEnd(const ConsoleTally& tally);
    // The batch's errors into the messages, each in its place among those the batch said (from batchStart).
    void addErrors(qsizetype batchStart);

    platform::Services& services_;
    dbaccess::DB_Dll& db_;
    QList<ConsoleRow> rows_;
    QStringList messages_;
    qsizetype batchMessagesFrom_ = 0;
    int errorsPlaced_ = 0;
    std::vector<ConsoleResult> results_;
    bool running_ = false;
    bool executing_ = false;
    bool cancelled_ = false;
    // The error is the operator's own cancel of this run, not a timeout or a server's.
    bool cancelledHere(const ado::Error& e) const;
};

// The console's layout in twips: editor, splitter bar and grid below the file frame.
struct ConsoleLayout {
    int windowWidth = 7725;
    int windowHeight = 5760;
    int frameTop = 0, frameHeight = 735;
    int editorTop = 840, editorWidth = 7575, editorHeight = 1095;
    int barTop = 1920, barWidth = 7575, barHeight = 105;
    int gridTop = 2040, gridWidth = 7575, gridHeight = 1215;
    // Below the grids: the state line and Cancelar.
    static constexpr int kStateRow = 600;

    // New window size: widths follow it, the grid's height too.
    void resize(int width, int height);
    // The bar dragged to y: limited between the frame and the window's bottom; returns the limited y.
    int sizeControls(int y);
};

} // namespace sqltools
