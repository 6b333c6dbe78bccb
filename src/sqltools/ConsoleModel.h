#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <optional>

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

// The row set a batch returned.
struct ConsoleRows {
    QStringList columns;
    QList<QVariantList> rows;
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
