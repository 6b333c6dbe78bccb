#pragma once

#include <QByteArray>
#include <QDate>
#include <QFile>
#include <QString>

#include <memory>

class QStringDecoder;

namespace platform {
class Settings;
}

namespace legacyimport {

// Text fields of the legacy files: one byte a character in a code page ([LegacyImport] CodePage,
// Windows-1252 by default). NUL filling becomes blanks, so trimming treats both alike.
class LegacyText {
public:
    explicit LegacyText(const QString& codePage = QStringLiteral("windows-1252"));
    ~LegacyText();
    LegacyText(LegacyText&&) noexcept;
    LegacyText& operator=(LegacyText&&) noexcept;

    static LegacyText fromSettings(const platform::Settings& settings);
    QString decode(const QByteArray& bytes) const;
    // False when the code page was not one the toolkit knows: decoding would then corrupt every text.
    bool known() const { return known_; }
    const QString& codePage() const { return codePage_; }

private:
    std::unique_ptr<QStringDecoder> decoder_; // null: the built-in Windows-1252 table
    QString codePage_;
    bool known_ = true;
};

// One record of "QZLRUB.DAT".
struct RegistroRubro {
    static constexpr int kLength = 33;
    QString Descripcion;
    qint16 IdRubro = 0;
    static RegistroRubro decode(const QByteArray& record, const LegacyText& text);
};

// One record of "QZLITM.DAT" (reserved fields are not read).
struct RegistroArticulo {
    static constexpr int kLength = 282;
    QString Codigo;
    QString Descripcion;
    qint16 IdRubro = 0;
    double Precio1 = 0;
    double Precio2 = 0;
    double Precio3 = 0;
    double Costo = 0;
    static RegistroArticulo decode(const QByteArray& record, const LegacyText& text);
};

// One record of "QZLMLI.DAT": 44 fields, of which these are read.
struct RegistroMovimiento {
    static constexpr int kLength = 401;
    QString tip;
    qint32 Nro = 0;
    qint16 Seq = 0;
    QString Itm;
    double Ca2 = 0;
    double pre = 0;
    double po1 = 0;
    double po2 = 0;
    double tsi = 0;
    double pci = 0;
    qint32 fec = 0;
    qint16 Tal = 0;
    double cdt = 0;
    double cdi = 0;
    QString Cli;
    static RegistroMovimiento decode(const QByteArray& record, const LegacyText& text);
};

// One record of "QZLREC.DAT": 16 fields, of which these are read.
struct RegistroRecibo {
    static constexpr int kLength = 154;
    QString Tip;
    qint32 Nro = 0;
    qint16 Seq = 0;
    qint32 fec = 0;
    qint16 cup = 0;
    double imp = 0;
    QString cta;
    qint32 ref = 0;
    qint16 Tal = 0;
    static RegistroRecibo decode(const QByteArray& record, const LegacyText& text);
};

// One record of "QZLPVD.DAT": eight text fields, of which these are read.
struct RegistroProveedor {
    static constexpr int kLength = 262;
    QString Codigo;
    QString Descripcion;
    QString Calle;
    QString Localidad;
    QString NumeroDocumento;
    static RegistroProveedor decode(const QByteArray& record, const LegacyText& text);
};

// A legacy file read record by record, opened read-only (nothing is ever created in the legacy folder).
class RecordFile {
public:
    RecordFile(const QString& path, int recordLength);
    bool open();
    QString errorString() const { return file_.errorString(); }
    // Whole records only: a trailing partial record is never read.
    qint64 count() const { return count_; }
    // Record i, counted from 1; empty when it cannot be read.
    QByteArray read(qint64 i);

private:
    QFile file_;
    int length_;
    qint64 count_ = 0;
};

// The legacy day number as a date: numbers up to 19,999,998 count days from 8 August 2001 = 110,099; larger
// ones carry the day times 256 plus 78 from 1 January 2001 (rounded half to even). Invalid outside the
// years 100 to 9999.
QDate FechaDesdeNumero(qint32 numero);
// The same as "dd/MM/yyyy", empty when there is no date.
QString FechaDesdeNumeroTexto(qint32 numero);

// What "Ver Datos" shows of a file: false when it is not a readable regular file. Dates are the UTC
// calendar day written d/M/yyyy.
bool InfoArchivo(const QString& path, QString* creado, QString* modificado, QString* accedido, double* bytes);

} // namespace legacyimport
