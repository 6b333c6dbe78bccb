#pragma once

#include "legacyimport/LegacyRecords.h"

#include "dbaccess/ado/Errors.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace dbaccess {
class DB_Dll;
}
namespace runtime {
class Session;
}
namespace ado {
class Recordset;
}

namespace legacyimport {

// The paths "Ver Datos" builds from the folder; they outlive the window, as the old module kept them.
struct LegacyFiles {
    QString CarpetaDatos;
    QString ArchivoRUB;
    QString ArchivoITM;
    QString ArchivoMLI;
    QString ArchivoREC;
    QString ArchivoPVD;
    QString ArchivoCLI; // built, never read
    QString ArchivoPRO; // built, never read

    // The folder with one trailing separator (typed with or without it), and the files in it. An empty
    // folder gives empty paths, so no file of the working folder is taken for a legacy one.
    void VerDatos(const QString& carpeta);
};

// The step files by box number: 0 categories, 1 articles, 2 movements, 3 receipts, 4 suppliers.
QString archivoDePaso(const LegacyFiles& files, int box);
// The notice for a step file that is not there ("No se ha encontrado el Archivo de Rubros: ...").
QString avisoNoEncontrado(int box, const QString& path);

// Which steps a run makes.
struct ImportSelection {
    bool Rubros = false;
    bool Articulos = false;
    bool Movimientos = false;
    bool Recibos = false;
    bool Proveedores = false;
};

// The numeric value of a text as the old number reader took it (blanks anywhere skipped, reading stops at
// the first character that cannot continue a number; 0 when the text starts with none).
double valorNumerico(const QString& text);
// The supplier number a code's numeric value stands for: a whole number of 1 to 99999999 (the eight digits
// the code field holds); nothing for any other value, which no account can be made of.
std::optional<qint64> numeroProveedor(double valor);
// The supplier account: heading code, then the number with at least four digits, trimmed.
QString cuentaProveedor(const QString& titulo, qint64 numero);

class ImportRun;

// One step of the run: its file, the tables it needs, and what it does with one record. The run gives it
// the frame: the file opened read-only, records counted and read by number, errors asked about.
class ImportStep {
public:
    explicit ImportStep(ImportRun& run) : run_(run) {}
    virtual ~ImportStep() = default;

    // The step's box on the window, 0 to 4, which also names its file.
    virtual int box() const = 0;
    virtual int recordLength() const = 0;
    // "Rubros", "Articulos", ... as the progress line names them.
    virtual QString noun() const = 0;
    // Each table the step reads or writes with the columns it uses.
    virtual std::vector<std::pair<QString, QStringList>> tables() const = 0;
    // Before the first record; false skips the step.
    virtual bool prepare() { return true; }
    // Work before the first record, asked about like a record when it fails.
    virtual ado::Status begin() { return {}; }
    // Filters and writes record i; a failure is the run's to ask about.
    virtual ado::Status record(qint64 i, const QByteArray& bytes) = 0;
    // Drops any row left half written (after an error).
    virtual void cancelPending() = 0;
    // The notice shown when the step ends normally; empty for none.
    virtual QString endNotice() const { return {}; }
    // The record's own text on the progress line.
    QString detail;

protected:
    ImportRun& run_;
};

// The legacy import run ("ActualizarDatos"): the selected steps in their fixed order, each through the same
// frame. Writes go through recordsets of the main connection with bound values.
class ImportRun {
public:
    ImportRun(runtime::Session& session, const LegacyFiles& files, QString tituloProveedor);
    ~ImportRun();

    void ActualizarDatos(const ImportSelection& selection);

    // The progress line ("Actualizando i de n Rubros...").
    std::function<void(const QString&)> progress;

    runtime::Session& session() const { return session_; }
    dbaccess::DB_Dll& db() const;
    const LegacyFiles& files() const { return files_; }
    const LegacyText& text() const { return text_; }
    const QString& tituloProveedor() const { return titulo_; }

    // Opens a recordset on one statement without the layer's own dialog; its failure comes back instead.
    ado::Status open(ado::Recordset& rs, const QString& sql, bool forWriting);
    void message(const QString& text);
    // The failure of a record whose field holds nothing the step can write ("Registro 3 de Proveedores:
    // ..."), asked about like any other: Ignore passes it over.
    static ado::Status badRecord(qint64 i, const QString& noun, const QString& why);

    // What the last step did (tests read it).
    enum class StepEnd { Done, Skipped, Abandoned };
    const QList<QPair<QString, StepEnd>>& ends() const { return ends_; }

private:
    StepEnd runStep(ImportStep& step);
    bool tablesReady(const ImportStep& step);
    // Retry, Ignore or Abort for a failing record.
    int askAbout(const ado::Status& error);

    runtime::Session& session_;
    const LegacyFiles& files_;
    QString titulo_;
    LegacyText text_;
    QList<QPair<QString, StepEnd>> ends_;
};

} // namespace legacyimport
