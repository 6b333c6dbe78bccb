// Runs each reader of outside text or files on seeded random mutations of its seeds (the tests' fixtures and
// the forms the tests use), for a bounded number of inputs, in a build with AddressSanitizer and
// UndefinedBehaviorSanitizer: a fault ends the run there. Besides surviving, a reader keeps the property the
// tests check of it: a value the INI writer writes reads back.
//
//   readers_fuzz_sanitized --iterations N --seed S [--fixtures DIR] [--only NAME]

#include "controls/toolbar/PropertyBag.h"
#include "controls/toolbar/ToolbarContext.h"
#include "controls/toolbar/UtilZel.h"
#include "dbaccess/RegisteredConnections.h"
#include "legacyimport/LegacyRecords.h"
#include "lookup/ColumnWidths.h"
#include "platform/Ini.h"
#include "runtime/CadenaParametros.h"
#include "runtime/MascaraConsulta.h"
#include "sqltools/ScriptText.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <vector>

namespace {

using Rng = std::mt19937;

// Bytes the readers give a meaning to, more likely than any other byte in a mutation.
const char kSpecial[] = {'\r', '\n', '\0', '=', '[', ']', ';',    '@',    '"',    '\'',   ',',    '.', ' ',
                         '\t', '-',  'e',  '9', '/', '*', '\xff', '\xfe', '\x13', '\xa0', '\xe9', 'G', 'O'};

// The first rng() call chooses the source. Half the bytes come from kSpecial, and the other half
// are uniform over all 256 values.
char randomByte(Rng& rng)
{
    return rng() % 2 ? kSpecial[rng() % sizeof kSpecial] : char(rng() % 256);
}

// A few random edits: bytes changed, inserted, removed, a range repeated, or a piece of another seed spliced.
QByteArray mutate(QByteArray b, const std::vector<QByteArray>& seeds, Rng& rng)
{
    // Each input gets 1 to 8 edits. Each edit picks a position from 0 to the size inclusive, so
    // insertions can append, and an empty input puts every edit at 0.
    const int edits = 1 + int(rng() % 8);
    for (int e = 0; e < edits; ++e) {
        const qsizetype at = b.isEmpty() ? 0 : qsizetype(rng() % quint32(b.size() + 1));
        switch (rng() % 6) {
        case 0:
            // The position may equal the size, where there is no byte to replace, so that case
            // does nothing.
            if (at < b.size())
                b[at] = randomByte(rng);
            break;
        case 1:
            b.insert(at, randomByte(rng));
            break;
        case 2:
            // Removes up to 15 bytes; QByteArray::remove stops at the end of the data.
            b.remove(at, qsizetype(rng() % 16));
            break;
        case 3: {
            const qsizetype n = qsizetype(rng() % 64);
            // Repeats up to 63 bytes starting at the position. mid returns fewer bytes, or none,
            // near the end.
            b.insert(at, b.mid(at, n));
            break;
        }
        case 4: {
            // Every reader has at least one seed, so the modulo is never by zero. Up to 255 bytes
            // are spliced in from a random offset of the chosen seed.
            const QByteArray& other = seeds[rng() % seeds.size()];
            const qsizetype from = other.isEmpty() ? 0 : qsizetype(rng() % quint32(other.size()));
            b.insert(at, other.mid(from, qsizetype(rng() % 256)));
            break;
        }
        default:
            // Cuts the input at the position, which may empty it.
            b.truncate(at);
        }
    }
    return b;
}

// Prints the reader, the broken property and the input in hex so the case can be replayed, then
// aborts so the sanitized run ends as on any other fault.
[[noreturn]] void broken(const char* reader, const QString& what, const QByteArray& input)
{
    std::fprintf(stderr, "%s: %s\ninput (hex): %s\n", reader, qPrintable(what), input.toHex().constData());
    std::abort();
}

// Writes the bytes to a file with the given name in the temporary folder. A failure to open or to
// write every byte aborts, so the reader is never run on a file it was not given.
QString writeTemp(const QTemporaryDir& dir, const char* name, const QByteArray& bytes)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        std::abort();
    return path;
}

// One fuzz target. name is matched against --only and printed, seeds are the starting inputs, and
// run must call broken when a property fails.
struct Reader {
    const char* name;
    std::vector<QByteArray> seeds;
    std::function<void(const QByteArray&)> run;
};

// A missing or unreadable file gives an empty seed instead of failing.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

std::vector<Reader> readers(const QString& fixtures, const QTemporaryDir& tmp,
                            toolbar::ToolbarContext& context)
{
    // Some run lambdas hold tmp and context by reference, so both must outlive the returned
    // vector, as they do in main.
    std::vector<Reader> out;

    // INI: every read survives, and a value written reads back with every other key of the file unchanged.
    out.push_back({"ini",
                   {"[KestGestion]\r\nPathSistema=/opt/gestion\r\nLista=a,b;c\r\n", "[S]\r\nA=1\r",
                    "[A]\nX=1", "; comment\r\n[ S ]\r\n K = \"v\" \r\n[T]\r\nDup=1\r\nDup=2\r\n", ""},
                   [](const QByteArray& bytes) {
                       const platform::IniDocument original(bytes);
                       // The index of the unedited document is the baseline that every other key
                       // must still match after the write.
                       const QHash<QString, QString> before = original.index();
                       QStringList sections = original.sections();
                       sections << QStringLiteral("FUZZ");
                       // Writes once into the first section read and once into the appended "FUZZ"
                       // section. If the file has no sections, both passes use "FUZZ".
                       for (const QString& section : {sections.first(), sections.last()}) {
                           // A fresh document for each pass, so the first pass's write cannot hide
                           // a fault in the second.
                           platform::IniDocument doc(bytes);
                           for (const QString& key : doc.keys(section))
                               doc.read(section, key);
                           doc.write(section, QStringLiteral("Clave"), QStringLiteral("valor 1"));
                           if (doc.read(section, QStringLiteral("Clave")) != QLatin1String("valor 1"))
                               broken("ini", QStringLiteral("a written value does not read back"), bytes);
                           const QHash<QString, QString> after = doc.index();
                           const QString written =
                               platform::IniDocument::indexKey(section, QStringLiteral("Clave"));
                           // Every key other than the written one must keep its value. A key that
                           // vanished reads back as an empty value, so it fails too unless it was
                           // empty before.
                           for (auto it = before.begin(); it != before.end(); ++it)
                               if (it.key() != written && after.value(it.key()) != it.value())
                                   broken("ini", QStringLiteral("a write changed another value"), bytes);
                           // Removal is only exercised; its result is not checked.
                           doc.removeKey(section, QStringLiteral("Clave"));
                       }
                   }});

    // Legacy records: each layout's file read record by record (the file reader hands out whole records only)
    // and every record decoded.
    std::vector<QByteArray> legacy;
    // The seeds are the first 4096 bytes of each layout's fixture file. A missing fixture gives an
    // empty seed.
    for (const char* f : {"QZLRUB.DAT", "QZLITM.DAT", "QZLMLI.DAT", "QZLREC.DAT", "QZLPVD.DAT"})
        legacy.push_back(fileBytes(fixtures + QStringLiteral("/legacy/") + QLatin1String(f)).left(4096));
    out.push_back(
        {"legacy records", legacy, [&tmp](const QByteArray& bytes) {
             const legacyimport::LegacyText text;
             // Every layout reads the same file, written under one name and opened with each
             // layout's record length in turn.
             const QString path = writeTemp(tmp, "QZLPVD.DAT", bytes);
             const auto each = [&](int length, const std::function<void(const QByteArray&)>& decode) {
                 legacyimport::RecordFile file(path, length);
                 // Reads indices 0 to count() + 1, two past the last record, so out-of-range reads
                 // are exercised too. Empty results are not decoded.
                 if (file.open())
                     for (qint64 i = 0; i <= file.count() + 1; ++i)
                         if (const QByteArray record = file.read(i); !record.isEmpty())
                             decode(record);
             };
             using namespace legacyimport;
             each(RegistroRubro::kLength, [&](const QByteArray& r) { RegistroRubro::decode(r, text); });
             each(RegistroArticulo::kLength, [&](const QByteArray& r) { RegistroArticulo::decode(r, text); });
             each(RegistroMovimiento::kLength,
                  [&](const QByteArray& r) { RegistroMovimiento::decode(r, text); });
             each(RegistroRecibo::kLength, [&](const QByteArray& r) { RegistroRecibo::decode(r, text); });
             each(RegistroProveedor::kLength,
                  [&](const QByteArray& r) { RegistroProveedor::decode(r, text); });
             // The first four bytes, in native byte order, become a number for the date converter.
             // Shorter inputs skip this.
             if (bytes.size() >= 4) {
                 qint32 n = 0;
                 std::memcpy(&n, bytes.constData(), sizeof n);
                 FechaDesdeNumeroTexto(n);
             }
         }});

    // Scripts: the decoder, the line and batch splitters, the console's splitter and the placeholders.
    std::vector<QByteArray> scripts{"SELECT 1\r\nGO\r\nSELECT 2\r\nGO 3\r\n",
                                    "/* GO */ SELECT '\r\nGO\r\n'\r\n",
                                    QByteArray("\xff\xfe"
                                               "S\0E\0L\0",
                                               8)};
    // Adds every .sql file under the source tree's demo folder, truncated to 8192 bytes.
    for (const QFileInfo& f :
         QDir(QStringLiteral(ACT_SOURCE_DIR "/demo")).entryInfoList({QStringLiteral("*.sql")}))
        scripts.push_back(fileBytes(f.filePath()).left(8192));
    out.push_back({"script splitter", scripts, [](const QByteArray& bytes) {
                       const QString text = sqltools::decodeScript(bytes);
                       const QStringList lines = sqltools::splitLines(text);
                       sqltools::splitBatches(lines);
                       sqltools::splitConsoleBatches(text);
                       for (const QString& line : lines) {
                           sqltools::isSeparatorLine(line);
                           sqltools::lineNeedsDropCode(line);
                       }
                       // Substitution runs only when the text holds a placeholder. It is given a
                       // fixed moment and name so that each run sees the same input.
                       if (sqltools::holdsPlaceholder(text))
                           sqltools::substitutePlaceholders(text,
                                                            QDateTime(QDate(2024, 2, 29), QTime(23, 59)),
                                                            QStringLiteral("DEMO"), {});
                   }});

    // Query masks: a record of any length, and a mask file of any bytes.
    std::vector<QByteArray> masks;
    // The seeds are the encoded default masks, so mutations start from records the decoder
    // accepts.
    for (const ModGlobal::MascaraConsulta& m : ModGlobal::MascarasPorDefecto())
        masks.push_back(ModGlobal::CodificaMascara(m));
    out.push_back({"query masks", masks, [&tmp](const QByteArray& bytes) {
                       // The same bytes are decoded once as a single record and then read as a
                       // whole mask file.
                       ModGlobal::DecodificaMascara(bytes);
                       QList<ModGlobal::MascaraConsulta> read;
                       ModGlobal::LeeMascaras(writeTemp(tmp, "MASCARAS.BRQ", bytes), &read);
                   }});

    // Column widths: the widths file of any bytes, asked for several tables and column counts.
    out.push_back({"column widths",
                   {"TABLA;1440;2880,5\r\nV_MA_ARTICULOS;100;200;300\r\n", "tabla;1.5;x;;\r\r\n"},
                   [&tmp](const QByteArray& bytes) {
                       const QString path = writeTemp(tmp, lookup::kWidthsFile, bytes);
                       // Three table names, one of them empty, each asked with 0, 3 and 40
                       // columns.
                       for (const char* table : {"TABLA", "V_MA_ARTICULOS", ""})
                           for (int columns : {0, 3, 40})
                               lookup::readColumnWidths(path, QString::fromLatin1(table), columns);
                   }});

    // Registered connections: one line, and the whole file.
    out.push_back({"registered connections",
                   {"EMPRESA,EMPRESA,sa,\"cl,ave\",SERVIDOR\r\nOTRA, OTRA ,u,,srv\r", "\"a"},
                   [&tmp](const QByteArray& bytes) {
                       // The bytes are parsed once as one Latin-1 line, then written out and read
                       // back as the whole file.
                       dbaccess::parseRegisteredLine(QString::fromLatin1(bytes));
                       QList<dbaccess::RegisteredConnection> lines;
                       dbaccess::readRegisteredConnections(writeTemp(tmp, "BASES.TXT", bytes), &lines);
                   }});

    // The parameter string.
    out.push_back(
        {"parameter string",
         {"@Server=sqlite;@DbName=DEMO;@Usuario=sa;@Password=a=b;@ParametroAdicional=Automatica;",
          " ; @server=S; @dbname=D; @usuario=U; @Password=; druv@ ; @UsuarioLogeado = ana@x; @Caja=1;"},
         [](const QByteArray& bytes) {
             // Decoded as UTF-8. The tags include one without '@', a bare "@" and an empty tag.
             const QString line = QString::fromUtf8(bytes);
             ModGlobal::LeeParametros(line);
             for (const char* tag : {"@Server", "Password", "@Caja", "@", ""})
                 ModGlobal::ValorParametro(line, QString::fromLatin1(tag));
         }});

    // The toolbar's saved state: every setting the reader knows, with values of every kind the bytes spell.
    out.push_back({"toolbar saved state",
                   {QByteArray(64, '\0'), QByteArray(64, '\xff'), QByteArray("\x7f\xf0\0\0\0\0\0\0", 8)},
                   [&context](const QByteArray& bytes) {
                       static const char* const names[] = {
                           "Enabled",        "ShowCaptions", "ItemHeight",
                           "ItemGap",        "ButtonGap",    "SeparacionBotones",
                           "TopBotones",     "TopOffset",    "HorizontalStartPad",
                           "HorizontalGap",  "GroupGap",     "GroupBreakTag",
                           "IconSize",       "IconPx",       "TamanoIcono",
                           "Estilo",         "Horizontal",   "EstiloVSCode",
                           "NormalBackColor"};
                       toolbar::MapPropertyBag bag;
                       // Each full 10-byte chunk gives one setting: byte 0 picks the name, byte 1
                       // picks the kind, and bytes 2 to 9 give the value. Trailing bytes short of
                       // a chunk are ignored, so a 64-byte seed gives 6 settings.
                       for (qsizetype at = 0; at + 10 <= bytes.size(); at += 10) {
                           // The quint8 cast keeps the index non-negative where char is signed.
                           const char* name = names[quint8(bytes[at]) % (sizeof names / sizeof *names)];
                           double d = 0;
                           // memcpy reads the bytes without alignment or aliasing trouble. The
                           // double takes all eight bytes, and the int takes the first four of the
                           // same bytes.
                           std::memcpy(&d, bytes.constData() + at + 2, sizeof d);
                           qint32 i = 0;
                           std::memcpy(&i, bytes.constData() + at + 2, sizeof i);
                           QVariant value;
                           // Byte 1 modulo 4 picks a double, an int, an 8-character Latin-1 string
                           // or a bool from the int's lowest bit.
                           switch (quint8(bytes[at + 1]) % 4) {
                           case 0:
                               value = d;
                               break;
                           case 1:
                               value = i;
                               break;
                           case 2:
                               value = QString::fromLatin1(bytes.mid(at + 2, 8));
                               break;
                           default:
                               value = (i & 1) != 0;
                           }
                           bag.WriteProperty(QString::fromLatin1(name), value);
                       }
                       // After reading the bag, the bar is sized, laid out, its first four items
                       // repainted and the whole bar rendered to an image, so that drawing runs
                       // with the fuzzed values.
                       toolbar::UtilZel bar(context);
                       bar.ReadProperties(bag);
                       bar.resize(640, 80);
                       bar.model().Redistribuir();
                       for (int i = 0; i < 4; ++i)
                           bar.model().RepintarItem(i);
                       QImage image(bar.size(), QImage::Format_ARGB32);
                       bar.render(&image);
                   }});
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    // Set before QApplication is built, so no display is needed.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    long iterations = 2000;
    unsigned seed = 1;
    QString fixtures = QStringLiteral(ACT_FIXTURES_DIR);
    QString only;
    // Options are read in pairs, so a trailing option without a value is ignored, as is any
    // unknown option. strtol gives 0 for a non-number, and zero iterations runs the seeds only.
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--iterations") == 0)
            iterations = std::strtol(argv[i + 1], nullptr, 10);
        else if (std::strcmp(argv[i], "--seed") == 0)
            seed = unsigned(std::strtoul(argv[i + 1], nullptr, 10));
        else if (std::strcmp(argv[i], "--fixtures") == 0)
            fixtures = QString::fromLocal8Bit(argv[i + 1]);
        else if (std::strcmp(argv[i], "--only") == 0)
            only = QString::fromLocal8Bit(argv[i + 1]);
    }
    QTemporaryDir tmp;
    toolbar::ToolbarContext context;
    // The toolbar's folders and settings file all point into the temporary folder. The environment
    // lookup always gives an empty string, the user name is fixed, and twips per pixel is 15.
    context.programFolder = tmp.path() + QLatin1Char('/');
    context.moduleFolder = context.programFolder;
    context.familyIniPath = tmp.filePath(QStringLiteral("qelvix.ini"));
    context.environment = [](const QString&) { return QString(); };
    context.identityUserName = [] { return QStringLiteral("ana"); };
    context.twipsPerPixel = 15;

    for (const Reader& reader : readers(fixtures, tmp, context)) {
        if (!only.isEmpty() && only != QLatin1String(reader.name))
            continue;
        // Every reader restarts from the same seed, so a reader's inputs are the same whether it
        // runs alone with --only or after the others.
        Rng rng(seed);
        // The seeds run unmutated first, so a fault in a plain fixture shows before any mutation.
        for (const QByteArray& s : reader.seeds)
            reader.run(s);
        for (long i = 0; i < iterations; ++i)
            reader.run(mutate(reader.seeds[rng() % reader.seeds.size()], reader.seeds, rng));
        // Reached only if no run aborted.
        std::printf("%s: %zu seeds and %ld inputs, seed %u: no fault\n", reader.name, reader.seeds.size(),
                    iterations, seed);
    }
    return 0;
}
