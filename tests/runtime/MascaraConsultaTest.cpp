/*
 * Checks the query-mask file, made of fixed-width records encoded in Windows-1252. Each record has
 * a title of 100 bytes, a table of 100, columns of 500 and a filter of 500, then CRLF, for 1202
 * bytes in all. CreaMascaraConsultas writes eleven default records to gRutaMascaraConsultas, after
 * any records already in the file. AgregaMascaras first completes a truncated last record, and
 * LeeMascaras reads the records back. CodificaMascara and DecodificaMascara convert a single
 * record.
 */
#include "runtime/MascaraConsulta.h"
#include "runtime/ModuleGlobals.h"
#include "support/TempDir.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace ModGlobal;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened yields an empty array, so the size checks fail instead of the
    // test stopping.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A record built by hand from the field widths, independent of the codec.
QByteArray handRecord(const QByteArray& t, const QByteArray& tabla, const QByteArray& cols,
                      const QByteArray& filtro = {})
{
    const auto pad = [](QByteArray b, int w) { return b + QByteArray(w - b.size(), ' '); };
    // Worked widths: 100 + 100 + 500 + 500 + 2 = 1202, matching one encoded record.
    return pad(t, 100) + pad(tabla, 100) + pad(cols, 500) + pad(filtro, 500) + "\r\n";
}

} // namespace

TEST(MascaraConsulta, NewFileHoldsTheElevenDefaultRecordsByteForByte)
{
    testsupport::TempDir dir;
    runtime::ModuleGlobals g;
    g.gConsultas.gRutaMascaraConsultas = dir.file(QStringLiteral("consultas.brq"));
    ASSERT_TRUE(CreaMascaraConsultas(g));

    const QByteArray bytes = readBytes(g.gConsultas.gRutaMascaraConsultas);
    // Eleven records of 1202 bytes each: 11 × 1202 = 13222.
    ASSERT_EQ(bytes.size(), 13222);
    EXPECT_EQ(bytes.mid(0, 1202), handRecord("ARTICULOS", "V_MA_ARTICULOS", "|DESCRIPCION|IDARTICULO|"));
    // Index 3 is the fourth default record. Index 10, checked next, is the last one.
    EXPECT_EQ(bytes.mid(3 * 1202, 1202),
              handRecord("CONTACTOS", "MA_CONTACTOS", "|Nombre_y_Apellido|Domicilio|Localidad|Telefono|"));
    EXPECT_EQ(bytes.mid(10 * 1202, 1202),
              handRecord("DEPOSITO", "V_TA_DEPOSITO", "|Descripcion|IdDeposito|"));
    // The title "CONTACTOS" is 9 bytes, followed by 91 spaces of padding to fill 100.
    EXPECT_EQ(bytes.mid(3 * 1202, 100), QByteArray("CONTACTOS") + QByteArray(91, ' '));
    // Read as text: eleven lines of 1200 characters.
    const QList<QByteArray> lines = bytes.split('\n');
    // The file ends with "\n", so splitting gives eleven lines plus an empty twelfth piece.
    ASSERT_EQ(lines.size(), 12);
    for (int i = 0; i < 11; ++i) {
        EXPECT_EQ(lines[i].size(), 1201) << i; // 1200 and the CR
        EXPECT_TRUE(lines[i].endsWith('\r'));
    }
    EXPECT_TRUE(lines[11].isEmpty());
}

TEST(MascaraConsulta, ExistingFileGetsTheMasksAddedAfterItsRecords)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("consultas.brq"));
    const QByteArray own = handRecord("MIA", "V_MV_TARJETAS", "|A|");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(own);
    }
    runtime::ModuleGlobals g;
    g.gConsultas.gRutaMascaraConsultas = path;
    ASSERT_TRUE(CreaMascaraConsultas(g));
    const QByteArray bytes = readBytes(path);
    // The one existing record plus the eleven defaults: 12 × 1202.
    EXPECT_EQ(bytes.size(), 12 * 1202);
    EXPECT_EQ(bytes.left(1202), own);
    // The defaults begin straight after the existing record, with nothing between them.
    EXPECT_EQ(bytes.mid(1202, 9), QByteArray("ARTICULOS"));
}

TEST(MascaraConsulta, IncompleteLastRecordIsKeptAndCompleted)
{
    testsupport::TempDir dir;
    const QString path = dir.file(QStringLiteral("consultas.brq"));
    // Cutting at byte 700 keeps the title, table and columns (0–699) and drops the filter and the
    // CRLF.
    const QByteArray partial = handRecord("MIA", "T", "|A|").left(700);
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(partial);
    }
    ASSERT_TRUE(AgregaMascaras(path, {MascaraConsulta{QStringLiteral("X"), QStringLiteral("Y"), {}, {}}}));
    const QByteArray bytes = readBytes(path);
    // The cut record is padded back to 1202 bytes before the new one is appended.
    ASSERT_EQ(bytes.size(), 2 * 1202);
    EXPECT_EQ(bytes.left(1202), handRecord("MIA", "T", "|A|"));
    QList<MascaraConsulta> read;
    ASSERT_TRUE(LeeMascaras(path, &read));
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read[0],
              (MascaraConsulta{QStringLiteral("MIA"), QStringLiteral("T"), QStringLiteral("|A|"), {}}));
    EXPECT_EQ(read[1].titulo, QStringLiteral("X"));
}

TEST(MascaraConsulta, CodecIsWindows1252FixedWidthAndToleratesPadding)
{
    // Ñ and € both exist in Windows-1252, as 0xD1 and 0x80. The 150-character table is longer than
    // its 100-byte field.
    const MascaraConsulta m{QStringLiteral("A\u00d1O \u20ac"), QString(150, QLatin1Char('t')),
                            QStringLiteral("|C|"), QStringLiteral("ACTIVO = 1")};
    const QByteArray r = CodificaMascara(m);
    ASSERT_EQ(r.size(), 1202);
    EXPECT_EQ(r.left(6), QByteArray("A\xD1O \x80 "));
    // Text longer than its field is cut to the field width, not spilled into the next field.
    EXPECT_EQ(r.mid(100, 100), QByteArray(100, 't')); // cut to its field
    EXPECT_EQ(r.mid(700, 10), QByteArray("ACTIVO = 1"));
    const MascaraConsulta back = DecodificaMascara(r);
    EXPECT_EQ(back.titulo, m.titulo);
    EXPECT_EQ(back.tabla, QString(100, QLatin1Char('t')));
    EXPECT_EQ(back.filtro, m.filtro);

    QByteArray padded = r;
    // Replacing from byte 3 also overwrites the space and € after "A\xD1O", so the decoded title
    // is "AÑO".
    padded.replace(3, 97, QByteArray(97, '\0'));           // NUL padding after "A\xD1O"
    // The columns field starts at byte 200, and "|C|" fills 200–202. The rest up to 700 is 0xFF
    // bytes, which decoding drops.
    padded.replace(203, 497, QByteArray(497, char(0xFF))); // 0xFF padding after "|C|"
    const MascaraConsulta tolerant = DecodificaMascara(padded);
    EXPECT_EQ(tolerant.titulo, QStringLiteral("A\u00d1O"));
    EXPECT_EQ(tolerant.columnas, QStringLiteral("|C|"));
}

TEST(MascaraConsulta, EmptyPathOrMissingFolderFails)
{
    runtime::ModuleGlobals g;
    QString error;
    // A default ModuleGlobals has an empty path. The call fails and fills in the error text.
    EXPECT_FALSE(CreaMascaraConsultas(g, &error));
    EXPECT_FALSE(error.isEmpty());
    testsupport::TempDir dir;
    // A folder that does not exist is not created, so the call fails.
    g.gConsultas.gRutaMascaraConsultas = dir.file(QStringLiteral("no/such/consultas.brq"));
    EXPECT_FALSE(CreaMascaraConsultas(g, &error));
}
