/*
 * Tests the legacy record decoders and their helpers. Each record of each fixture file is read
 * through RecordFile with the record type's length, decoded with a default LegacyText, and
 * compared field by field with the values listed under its kind in expected.json. Further tests
 * cover decoding text by code page, turning day numbers of two forms into dates and date text, and
 * InfoArchivo's report of a file's modification day and size.
 */
#include "legacyimport/LegacyRecords.h"

#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace legacyimport;

namespace {

QString fixture(const QString& name)
{
    // ACT_FIXTURES_DIR must be a string literal, since it is joined to the subfolder by literal
    // concatenation.
    return QStringLiteral(ACT_FIXTURES_DIR "/legacy/") + name;
}

QJsonArray expected(const char* kind)
{
    QFile f(fixture(QStringLiteral("expected.json")));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    // Takes the array under the kind's key, such as RUB. A missing file or key yields an empty
    // array, which the record count check then reports.
    return QJsonDocument::fromJson(f.readAll()).object().value(QLatin1String(kind)).toArray();
}

// Every record of a fixture file decoded, against the values the generating script wrote down.
template <typename Record>
void checkFile(const char* kind, const char* file, const std::function<QVariantMap(const Record&)>& fields)
{
    const QJsonArray want = expected(kind);
    // RecordFile divides the file into records of Record::kLength bytes each.
    RecordFile f(fixture(QString::fromLatin1(file)), Record::kLength);
    ASSERT_TRUE(f.open()) << file;
    // The trailing partial record of each file is never read.
    ASSERT_EQ(f.count(), want.size()) << file;
    // Records are numbered from 1, so expected entry i - 1 belongs to record i.
    const LegacyText text;
    for (qint64 i = 1; i <= f.count(); ++i) {
        const QVariantMap got = fields(Record::decode(f.read(i), text));
        const QJsonObject w = want.at(int(i - 1)).toObject();
        // Equal sizes plus a match for every expected key means the mapped record has exactly the
        // expected fields, no more and no fewer.
        EXPECT_EQ(got.size(), w.size()) << kind << " record " << i;
        for (auto it = w.begin(); it != w.end(); ++it) {
            const QVariant g = got.value(it.key());
            // A JSON string is compared as text; any other value is compared as a double, so
            // integer and money fields match by numeric value.
            if (it.value().isString())
                EXPECT_EQ(g.toString(), it.value().toString())
                    << kind << " " << i << " " << it.key().toStdString();
            else
                EXPECT_EQ(g.toDouble(), it.value().toDouble())
                    << kind << " " << i << " " << it.key().toStdString();
        }
    }
    // Asking for the record after the last one gives an empty result, not the partial bytes at the
    // end of the file.
    EXPECT_TRUE(f.read(f.count() + 1).isEmpty());
}

} // namespace

TEST(LegacyRecords, DecodersReproduceEveryFieldOfTheFixtures)
{
    // Each lambda maps a decoded record to name/value pairs, and the names must match that kind's
    // keys in expected.json.
    checkFile<RegistroRubro>("RUB", "QZLRUB.DAT", [](const RegistroRubro& r) {
        return QVariantMap{{QStringLiteral("Descripcion"), r.Descripcion},
                           {QStringLiteral("IdRubro"), r.IdRubro}};
    });
    checkFile<RegistroArticulo>("ITM", "QZLITM.DAT", [](const RegistroArticulo& r) {
        return QVariantMap{
            {QStringLiteral("Codigo"), r.Codigo},   {QStringLiteral("Descripcion"), r.Descripcion},
            {QStringLiteral("IdRubro"), r.IdRubro}, {QStringLiteral("Precio1"), r.Precio1},
            {QStringLiteral("Precio2"), r.Precio2}, {QStringLiteral("Precio3"), r.Precio3},
            {QStringLiteral("Costo"), r.Costo}};
    });
    checkFile<RegistroMovimiento>("MLI", "QZLMLI.DAT", [](const RegistroMovimiento& r) {
        return QVariantMap{
            {QStringLiteral("tip"), r.tip}, {QStringLiteral("Nro"), r.Nro}, {QStringLiteral("Seq"), r.Seq},
            {QStringLiteral("Itm"), r.Itm}, {QStringLiteral("Ca2"), r.Ca2}, {QStringLiteral("pre"), r.pre},
            {QStringLiteral("po1"), r.po1}, {QStringLiteral("po2"), r.po2}, {QStringLiteral("tsi"), r.tsi},
            {QStringLiteral("pci"), r.pci}, {QStringLiteral("fec"), r.fec}, {QStringLiteral("Tal"), r.Tal},
            {QStringLiteral("cdt"), r.cdt}, {QStringLiteral("cdi"), r.cdi}, {QStringLiteral("Cli"), r.Cli}};
    });
    checkFile<RegistroRecibo>("REC", "QZLREC.DAT", [](const RegistroRecibo& r) {
        return QVariantMap{
            {QStringLiteral("Tip"), r.Tip}, {QStringLiteral("Nro"), r.Nro}, {QStringLiteral("Seq"), r.Seq},
            {QStringLiteral("fec"), r.fec}, {QStringLiteral("cup"), r.cup}, {QStringLiteral("imp"), r.imp},
            {QStringLiteral("cta"), r.cta}, {QStringLiteral("ref"), r.ref}, {QStringLiteral("Tal"), r.Tal}};
    });
    checkFile<RegistroProveedor>("PVD", "QZLPVD.DAT", [](const RegistroProveedor& r) {
        return QVariantMap{{QStringLiteral("Codigo"), r.Codigo},
                           {QStringLiteral("Descripcion"), r.Descripcion},
                           {QStringLiteral("Calle"), r.Calle},
                           {QStringLiteral("Localidad"), r.Localidad},
                           {QStringLiteral("NumeroDocumento"), r.NumeroDocumento}};
    });
}

TEST(LegacyRecords, TextFollowsTheCodePageSetting)
{
    // With the default setting, byte 0xD1 becomes Ñ and each of the two trailing zero bytes
    // becomes a blank.
    const QByteArray bytes("CA\xd1O\0\0", 6);
    EXPECT_EQ(LegacyText().decode(bytes), QStringLiteral("CAÑO  "));
    // Under IBM850 the same letter is byte 0xA5, so the code page decides the mapping from byte to
    // character.
    EXPECT_EQ(LegacyText(QStringLiteral("IBM850")).decode(QByteArray("CA\xa5O", 4)), QStringLiteral("CAÑO"));
    EXPECT_TRUE(LegacyText(QStringLiteral("IBM850")).known());
    // Blanks around the code page name are ignored when it is looked up.
    EXPECT_TRUE(LegacyText(QStringLiteral(" CP1252 ")).known());
    // A code page the system does not know is marked, so that the import can refuse it.
    EXPECT_FALSE(LegacyText(QStringLiteral("no-such-page")).known());
}

TEST(LegacyRecords, DayNumbersOfBothFormsBecomeDates)
{
    struct Case {
        qint32 n;
        const char* text;
    };
    // The expected text is day/month/year with two-digit day and month. The first group and the
    // group starting at 28129358 are the two number forms. An empty text means no date, and this
    // includes both ends of the qint32 range.
    const Case cases[] = {
        {110099, "08/08/2001"},
        {110100, "09/08/2001"},
        {110099 - 219, "01/01/2001"},
        {1, "01/03/1700"},
        {19999998, ""},
        {28129358, "01/01/2001"},
        {28129358 + 256, "02/01/2001"},
        {28129358 + 128, "01/01/2001"},
        {28129358 + 384, "03/01/2001"},
        {2147483647, ""},
        {-2147483647 - 1, ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FechaDesdeNumeroTexto(c.n), QString::fromLatin1(c.text)) << c.n;
        // Where the text is empty, FechaDesdeNumero must also give an invalid date, so the two
        // functions agree on which numbers have no date.
        EXPECT_EQ(FechaDesdeNumero(c.n).isValid(), *c.text != '\0') << c.n;
    }
}

TEST(LegacyRecords, FileInformationGivesTheUtcDayAndTheSize)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("QZLRUB.DAT"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // 12345 bytes, so the size reported below can be checked exactly.
    f.write(QByteArray(12345, 'x'));
    f.close();
    // The data is written and the file closed before the time is set, so no pending write can move
    // the modification time afterwards; setFileTime needs an open file.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 23:30 UTC falls on the next day in any zone east of UTC, so the expected day shows that the
    // UTC day is reported.
    ASSERT_TRUE(f.setFileTime(QDateTime(QDate(2004, 3, 5), QTime(23, 30), Qt::UTC),
                              QFileDevice::FileModificationTime));
    f.close();
    QString creado, modificado, accedido;
    double bytes = 0;
    // Every output pointer is optional; the calls below pass nullptr for the outputs they skip.
    ASSERT_TRUE(InfoArchivo(path, &creado, &modificado, &accedido, &bytes));
    EXPECT_EQ(modificado, QStringLiteral("5/3/2004"));
    EXPECT_EQ(bytes, 12345.0);
    // A folder, a missing file and no path at all are not found; the outputs stay as they were.
    modificado = QStringLiteral("sin cambio");
    // A folder is treated as not found, like a missing file, and a failed call writes none of its
    // outputs.
    EXPECT_FALSE(InfoArchivo(dir.path(), nullptr, &modificado, nullptr, nullptr));
    EXPECT_FALSE(
        InfoArchivo(dir.filePath(QStringLiteral("QZLITM.DAT")), nullptr, &modificado, nullptr, nullptr));
    EXPECT_FALSE(InfoArchivo(QString(), nullptr, &modificado, nullptr, nullptr));
    EXPECT_EQ(modificado, QStringLiteral("sin cambio"));
}
