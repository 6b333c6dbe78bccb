#pragma once

#include "dbaccess/ShownValue.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace ado {
class Recordset;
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

// The SQL console's work, without a screen: runs a text batch by batch on the main connection.
class ConsoleModel {
public:
    ConsoleModel(platform::Services& services, dbaccess::DB_Dll& db);

    // The script file's text, or nothing when it cannot be read.
    static std::optional<QString> readScriptFile(const QString& path);

    // Runs the editor's text when it is not blank, else the file at `path` (never writing either), batch
    // by batch. `rowAdded` is called after each batch row is added or completed (the window repaints).
    void Ejecutar(const QString& editorText, const QString& path, bool permiteDrop,
                  const std::function<void()>& rowAdded = {});

    // The grid's rows; the first two stay empty, as the grid was always reset to two rows.
    const QList<ConsoleRow>& rows() const { return rows_; }
    // The last row set a batch of the run returned.
    const std::optional<ConsoleRows>& result() const { return result_; }
    // Gives the row set's memory back.
    void clearResult() { result_.reset(); }

private:
    platform::Services& services_;
    dbaccess::DB_Dll& db_;
    QList<ConsoleRow> rows_;
    std::optional<ConsoleRows> result_;
};

// The console's layout in twips: editor, splitter bar and grid below the file frame.
struct ConsoleLayout {
    int windowWidth = 7725;
    int windowHeight = 5760;
    int frameTop = 0, frameHeight = 735;
    int editorTop = 840, editorWidth = 7575, editorHeight = 1095;
    int barTop = 1920, barWidth = 7575, barHeight = 105;
    int gridTop = 2040, gridWidth = 7575, gridHeight = 1215;

    // New window size: widths follow it, the grid's height too.
    void resize(int width, int height);
    // The bar dragged to y: limited between the frame and the window's bottom; returns the limited y.
    int sizeControls(int y);
};

} // namespace sqltools
