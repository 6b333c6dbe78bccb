// How much of other projects' SQL Server scripts the embedded engine runs: sample-database installers and
// open-source upgrade chains, batch by batch through ado::Connection. See usage() for the folders it reads.
#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Environment.h"
#include "dbaccess/ado/Errors.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <optional>

namespace {

const char* const kUsage =
    "usage: public_scripts [--only NAME]... [--data DIR] [--timeout SECONDS] FOLDER\n"
    "\n"
    "Runs public SQL Server scripts batch by batch (a batch ends at a line holding only GO) through\n"
    "ado::Connection on the embedded engine. FOLDER is either\n"
    "  an installers folder: its *.sql, each on a fresh database, or\n"
    "  a chains folder: one sub-folder per project, whose *.sql run in name order on one database.\n"
    "\n"
    "The scripts belong to their projects and are not kept here. Assemble them with assemble.py of the\n"
    "team's shared/public-scripts folder, beside the repository (its README, installers.tsv and\n"
    "chains.tsv name the repositories, commits and paths):\n"
    "  assemble.py MIRRORS OUT   ->  OUT/installers/*.sql and OUT/chains/<project>/NNN_*.sql\n"
    "  public_scripts OUT/installers\n"
    "  public_scripts OUT/chains\n"
    "\n"
    "stdout: one line per batch, tab-separated: script, batch number (from 1), ok|refused|error, the\n"
    "native error number (0 when ok), the batch's first words, the error's text. A refusal is the\n"
    "layer's 50000 saying the embedded engine does not run the form; any other 50000 (a script's own\n"
    "RAISERROR) is an error. Lines starting with '#' give the totals of each script, of each project\n"
    "and of all: ok out of all batches, refusals beside. A chain's install batches are its install\n"
    "files' (the first file, and files named *_install_* or *_create_*), or, in a file of versioned\n"
    "migrations ('-- :VERSION n' marks), those of version 1; every other batch is an upgrade batch.\n"
    "\n"
    "  --only NAME        only this script (without .sql) or project; may be repeated\n"
    "  --data DIR         keep the databases in DIR/<script or project>/ (emptied first), not in a\n"
    "                     temporary folder\n"
    "  --timeout SECONDS  the command time-out of each batch (default 600; 0: none)\n";

enum class Outcome { Ok, Refused, Error };

const char* outcomeName(Outcome o)
{
    switch (o) {
    case Outcome::Ok:
        return "ok";
    case Outcome::Refused:
        return "refused";
    case Outcome::Error:
        break;
    }
    return "error";
}

struct Tally {
    int batches = 0;
    int ok = 0;
    int refused = 0;

    void add(Outcome o)
    {
        ++batches;
        ok += o == Outcome::Ok;
        refused += o == Outcome::Refused;
    }
    void add(const Tally& t)
    {
        batches += t.batches;
        ok += t.ok;
        refused += t.refused;
    }
    QString text() const
    {
        return QStringLiteral("%1/%2 ok, %3 refused, %4 errors")
            .arg(ok)
            .arg(batches)
            .arg(refused)
            .arg(batches - ok - refused);
    }
};

struct ChainTally {
    Tally install;
    Tally upgrade;

    Tally all() const
    {
        Tally t = install;
        t.add(upgrade);
        return t;
    }
    void add(const ChainTally& c)
    {
        install.add(c.install);
        upgrade.add(c.upgrade);
    }
    QString text() const
    {
        return QStringLiteral("install %1; upgrade %2; all %3")
            .arg(install.text(), upgrade.text(), all().text());
    }
};

void print(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

QString oneLine(QString text, int most)
{
    text.replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    return text.trimmed().left(most);
}

// Batches end at a line holding only GO (blanks around it allowed, any case); blank batches are skipped.
QStringList batchesOf(const QString& script)
{
    QStringList batches{QString()};
    for (QString line : script.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        if (line.trimmed().compare(QLatin1String("GO"), Qt::CaseInsensitive) == 0)
            batches << QString();
        else
            batches.last() += line + QLatin1Char('\n');
    }
    batches.removeIf([](const QString& b) { return b.trimmed().isEmpty(); });
    return batches;
}

// The batch's first words after the comments it opens with: enough to tell statements apart in a list.
QString firstWords(const QString& batch)
{
    qsizetype at = 0;
    for (;;) {
        while (at < batch.size() && batch.at(at).isSpace())
            ++at;
        if (batch.mid(at, 2) == QLatin1String("--")) {
            at = batch.indexOf(QLatin1Char('\n'), at);
        } else if (batch.mid(at, 2) == QLatin1String("/*")) {
            at = batch.indexOf(QLatin1String("*/"), at);
            if (at >= 0)
                at += 2;
        } else {
            break;
        }
        if (at < 0)
            return {};
    }
    const QStringList words =
        batch.mid(at, 400).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    return oneLine(words.mid(0, 6).join(QLatin1Char(' ')), 80);
}

Outcome outcomeOf(const ado::Status& st)
{
    if (st.ok())
        return Outcome::Ok;
    // Every refusal of the layer names the engine; a script's own RAISERROR 50000 does not.
    const ado::Error& e = st.error();
    if (e.NativeError == 50000 &&
        e.Description.contains(QLatin1String("embedded engine"), Qt::CaseInsensitive))
        return Outcome::Refused;
    return Outcome::Error;
}

// The version a batch of versioned migrations belongs to (the mark it holds), else `current`.
int versionOf(const QString& batch, int current)
{
    static const QRegularExpression mark(QStringLiteral("^--\\s*:VERSION\\s+(\\d+)"),
                                         QRegularExpression::MultilineOption |
                                             QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = mark.match(batch);
    return m.hasMatch() ? m.captured(1).toInt() : current;
}

bool isInstallFile(const QString& fileName)
{
    return fileName.startsWith(QLatin1String("000_")) || fileName.contains(QLatin1String("_install_")) ||
           fileName.contains(QLatin1String("_create_"));
}

struct Options {
    QString folder;
    QStringList only;
    QString dataFolder;
    int timeout = 600;
};

// One embedded database in a folder of its own: the server catalogue beside it is fresh too.
class Database {
public:
    Database(const Options& options, const QString& name)
    {
        if (options.dataFolder.isEmpty()) {
            temporary_.emplace();
            folder_ = temporary_->path();
        } else {
            folder_ = QDir(options.dataFolder).filePath(name);
            QDir(folder_).removeRecursively();
            QDir().mkpath(folder_);
        }
        ado::Environment env;
        env.dataFolder = folder_;
        cnn_.setEnvironment(env);
        cnn_.setCommandTimeout(options.timeout);
        status_ = cnn_.Open(
            QStringLiteral("Provider=SQLOLEDB;Data Source=sqlite;Initial Catalog=PUBSCRIPTS;User ID=sa;"
                           "Password=;"));
    }
    ~Database() { cnn_.Close(); }

    const ado::Status& status() const { return status_; }
    ado::Connection& connection() { return cnn_; }

private:
    std::optional<QTemporaryDir> temporary_;
    QString folder_;
    ado::Connection cnn_;
    ado::Status status_;
};

QStringList sqlFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.sql")}, QDir::Files, QDir::Name);
}

bool wanted(const Options& options, const QString& name)
{
    return options.only.isEmpty() || options.only.contains(name, Qt::CaseInsensitive);
}

// Runs one script's batches on a database, printing a line per batch and the script's totals. A batch counts
// as an install batch by its version mark when the script has them, else by `installScript`.
ChainTally runScript(ado::Connection& cnn, const QString& path, const QString& label, bool installScript)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "public_scripts: cannot read %s\n", qPrintable(path));
        std::exit(2);
    }
    ChainTally tally;
    int version = 0;
    int index = 0;
    for (const QString& batch : batchesOf(QString::fromUtf8(file.readAll()))) {
        ++index;
        version = versionOf(batch, version);
        const ado::Status st = cnn.Execute(batch);
        const Outcome outcome = outcomeOf(st);
        const bool install = version > 0 ? version == 1 : installScript;
        (install ? tally.install : tally.upgrade).add(outcome);
        print(QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6")
                  .arg(label)
                  .arg(index)
                  .arg(QLatin1String(outcomeName(outcome)))
                  .arg(st.ok() ? 0 : st.error().NativeError)
                  .arg(firstWords(batch), st.ok() ? QString() : oneLine(st.error().Description, 200)));
    }
    print(QStringLiteral("# %1: %2").arg(label, tally.all().text()));
    std::fflush(stdout);
    return tally;
}

bool openFailed(const Database& db)
{
    if (db.status().ok())
        return false;
    std::fprintf(stderr, "public_scripts: cannot open the embedded database: %d %s\n", db.status().number(),
                 qPrintable(db.status().description()));
    return true;
}

int runInstallers(const Options& options)
{
    Tally total;
    QStringList lines;
    for (const QString& file : sqlFiles(options.folder)) {
        const QString name = QFileInfo(file).completeBaseName();
        if (!wanted(options, name))
            continue;
        Database db(options, name);
        if (openFailed(db))
            return 3;
        const Tally t = runScript(db.connection(), QDir(options.folder).filePath(file), file, true).all();
        total.add(t);
        lines << QStringLiteral("## %1: %2").arg(name, t.text());
    }
    for (const QString& line : lines)
        print(line);
    print(QStringLiteral("## installers: %1").arg(total.text()));
    return 0;
}

int runChains(const Options& options, const QStringList& projects)
{
    ChainTally total;
    QStringList lines;
    for (const QString& project : projects) {
        if (!wanted(options, project))
            continue;
        const QString folder = QDir(options.folder).filePath(project);
        Database db(options, project);
        if (openFailed(db))
            return 3;
        ChainTally chain;
        for (const QString& file : sqlFiles(folder))
            chain.add(runScript(db.connection(), QDir(folder).filePath(file),
                                project + QLatin1Char('/') + file, isInstallFile(file)));
        total.add(chain);
        lines << QStringLiteral("## %1: %2").arg(project, chain.text());
    }
    for (const QString& line : lines)
        print(line);
    print(QStringLiteral("## chains: %1").arg(total.text()));
    return 0;
}

bool readOptions(const QStringList& args, Options* options)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const bool hasValue = i + 1 < args.size();
        if (a == QLatin1String("--only") && hasValue)
            options->only << args[++i];
        else if (a == QLatin1String("--data") && hasValue)
            options->dataFolder = QDir(args[++i]).absolutePath();
        else if (a == QLatin1String("--timeout") && hasValue)
            options->timeout = args[++i].toInt();
        else if (!a.startsWith(QLatin1String("--")) && options->folder.isEmpty())
            options->folder = a;
        else
            return false;
    }
    return !options->folder.isEmpty();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    Options options;
    if (!readOptions(app.arguments().mid(1), &options) || !QFileInfo(options.folder).isDir()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // A folder of scripts is an installers folder; one of project folders, a chains folder.
    if (!sqlFiles(options.folder).isEmpty())
        return runInstallers(options);
    const QStringList projects =
        QDir(options.folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (projects.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    return runChains(options, projects);
}
