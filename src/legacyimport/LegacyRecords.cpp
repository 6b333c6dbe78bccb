/*
 * Decodes the fixed-length records of the legacy files and the values inside them. RecordFile
 * opens a file and hands out whole records by a 1-based index. Each Registro type's decode reads
 * little-endian integers and doubles at fixed byte offsets, and turns its text fields into strings
 * through LegacyText. LegacyText uses the code page from the settings and falls back to
 * Windows-1252. FechaDesdeNumero turns the legacy date numbers into dates, and InfoArchivo reports
 * a file's dates as day/month/year text and its size in bytes.
 */
#include "legacyimport/LegacyRecords.h"

#include "platform/Settings.h"
#include "platform/TextCodec.h"

#include <QDateTime>
#include <QFileInfo>
#include <QStringDecoder>
#include <QtEndian>

#include <cmath>
#include <cstring>

namespace legacyimport {

namespace {

// Each reader takes its bytes from offset onward, so the record must hold at least offset plus the
// value's size; RecordFile::read only ever returns full-length records.
qint16 int16At(const QByteArray& r, int offset)
{
    return qFromLittleEndian<qint16>(r.constData() + offset);
}

qint32 int32At(const QByteArray& r, int offset)
{
    return qFromLittleEndian<qint32>(r.constData() + offset);
}

double doubleAt(const QByteArray& r, int offset)
{
    // The eight bytes are read as an integer only to fix their byte order, then copied bit for bit
    // into the double, so the stored IEEE value is kept exactly.
    const quint64 bits = qFromLittleEndian<quint64>(r.constData() + offset);
    double value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

QString textAt(const QByteArray& r, int offset, int width, const LegacyText& text)
{
    return text.decode(r.mid(offset, width));
}

bool isWindows1252(const QString& name)
{
    // An empty name also selects the built-in Windows-1252 conversion.
    const QString n = name.trimmed().toLower();
    return n.isEmpty() || n == QLatin1String("windows-1252") || n == QLatin1String("cp1252") ||
           n == QLatin1String("1252");
}

QString dayText(const QDateTime& t)
{
    if (!t.isValid())
        return {};
    // The date is taken in UTC and written as day/month/year, without leading zeros on day or
    // month.
    const QDate d = t.toUTC().date();
    return QStringLiteral("%1/%2/%3").arg(d.day()).arg(d.month()).arg(d.year());
}

} // namespace

LegacyText::LegacyText(const QString& codePage) : codePage_(codePage)
{
    // Any other name gets a QStringDecoder; if Qt does not know the name, known_ is false and no
    // decoder is kept, so decode falls back to Windows-1252.
    if (!isWindows1252(codePage)) {
        auto decoder = std::make_unique<QStringDecoder>(codePage.trimmed().toLatin1().constData());
        known_ = decoder->isValid();
        if (known_)
            decoder_ = std::move(decoder);
    }
}

LegacyText::~LegacyText() = default;
LegacyText::LegacyText(LegacyText&&) noexcept = default;
LegacyText& LegacyText::operator=(LegacyText&&) noexcept = default;

LegacyText LegacyText::fromSettings(const platform::Settings& settings)
{
    return LegacyText(settings.text(QStringLiteral("LegacyImport"), QStringLiteral("CodePage"),
                                    QStringLiteral("windows-1252")));
}

QString LegacyText::decode(const QByteArray& bytes) const
{
    QByteArray b = bytes;
    // NUL bytes become blanks before decoding, so they read as spaces in the text.
    b.replace('\0', ' ');
    return decoder_ ? decoder_->decode(b) : platform::fromWindows1252(b);
}

RegistroRubro RegistroRubro::decode(const QByteArray& r, const LegacyText& text)
{
    RegistroRubro g;
    g.Descripcion = textAt(r, 0, 31, text);
    g.IdRubro = int16At(r, 31);
    return g;
}

RegistroArticulo RegistroArticulo::decode(const QByteArray& r, const LegacyText& text)
{
    RegistroArticulo g;
    g.Codigo = textAt(r, 0, 14, text);
    g.Descripcion = textAt(r, 14, 35, text);
    g.IdRubro = int16At(r, 51);
    g.Precio1 = doubleAt(r, 96);
    g.Precio2 = doubleAt(r, 104);
    g.Precio3 = doubleAt(r, 112);
    g.Costo = doubleAt(r, 120);
    return g;
}

RegistroMovimiento RegistroMovimiento::decode(const QByteArray& r, const LegacyText& text)
{
    RegistroMovimiento g;
    g.tip = textAt(r, 0, 1, text);
    g.Nro = int32At(r, 1);
    g.Seq = int16At(r, 5);
    g.Itm = textAt(r, 7, 19, text);
    g.Ca2 = doubleAt(r, 26);
    g.pre = doubleAt(r, 34);
    g.po1 = doubleAt(r, 50);
    g.po2 = doubleAt(r, 58);
    g.tsi = doubleAt(r, 122);
    g.pci = doubleAt(r, 138);
    g.fec = int32At(r, 146);
    g.Tal = int16At(r, 150);
    g.cdt = doubleAt(r, 166);
    g.cdi = doubleAt(r, 174);
    g.Cli = textAt(r, 392, 9, text);
    return g;
}

RegistroRecibo RegistroRecibo::decode(const QByteArray& r, const LegacyText& text)
{
    RegistroRecibo g;
    g.Tip = textAt(r, 0, 1, text);
    g.Nro = int32At(r, 1);
    g.Seq = int16At(r, 5);
    g.fec = int32At(r, 7);
    g.cup = int16At(r, 11);
    g.imp = doubleAt(r, 13);
    g.cta = textAt(r, 41, 3, text);
    g.ref = int32At(r, 44);
    g.Tal = int16At(r, 142);
    return g;
}

RegistroProveedor RegistroProveedor::decode(const QByteArray& r, const LegacyText& text)
{
    RegistroProveedor g;
    g.Codigo = textAt(r, 0, 8, text);
    g.Descripcion = textAt(r, 9, 30, text);
    g.Calle = textAt(r, 39, 26, text);
    g.Localidad = textAt(r, 65, 30, text);
    g.NumeroDocumento = textAt(r, 173, 15, text);
    return g;
}

RecordFile::RecordFile(const QString& path, int recordLength) : file_(path), length_(recordLength) {}

bool RecordFile::open()
{
    if (file_.fileName().isEmpty() || !QFileInfo(file_.fileName()).isFile() ||
        !file_.open(QIODevice::ReadOnly))
        return false;
    // Integer division, so a trailing partial record is not counted.
    count_ = file_.size() / length_;
    return true;
}

QByteArray RecordFile::read(qint64 i)
{
    // Records are numbered from 1: record 1 starts at byte 0 and record 3 at 2 × length. An index
    // out of range, a failed seek or a short read gives an empty array.
    if (i < 1 || i > count_ || !file_.seek((i - 1) * length_))
        return {};
    const QByteArray r = file_.read(length_);
    return r.size() == length_ ? r : QByteArray();
}

QDate FechaDesdeNumero(qint32 numero)
{
    constexpr qint32 kPrimeraForma = 19999998;
    QDate d;
    // Numbers up to 19999998 are day counts from the first base: 110099 gives that base date
    // itself, and 110100 the day after.
    if (numero <= kPrimeraForma) {
        d = QDate(2001, 8, 8).addDays(qint64(numero) - 110099);
    } else {
        // Halves go to the even day, as the old conversion rounded.
        const double dias = std::nearbyint((double(numero) - 28129358.0) / 256.0);
        d = QDate(2001, 1, 1).addDays(qint64(dias));
    }
    // Years outside 100 to 9999 count as no date.
    if (!d.isValid() || d.year() < 100 || d.year() > 9999)
        return {};
    return d;
}

QString FechaDesdeNumeroTexto(qint32 numero)
{
    const QDate d = FechaDesdeNumero(numero);
    return d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

bool InfoArchivo(const QString& path, QString* creado, QString* modificado, QString* accedido, double* bytes)
{
    const QFileInfo info(path);
    // Each output pointer may be null and is then left alone; when the file system gives no birth
    // time, the last-modified time is reported as the creation day.
    if (path.isEmpty() || !info.isFile() || !info.isReadable())
        return false;
    const QDateTime birth = info.birthTime();
    if (creado)
        *creado = dayText(birth.isValid() ? birth : info.lastModified());
    if (modificado)
        *modificado = dayText(info.lastModified());
    if (accedido)
        *accedido = dayText(info.lastRead());
    if (bytes)
        *bytes = double(info.size());
    return true;
}

} // namespace legacyimport
