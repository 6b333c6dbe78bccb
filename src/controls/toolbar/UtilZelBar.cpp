/*
 * Works out the toolbar's colour style and caption font from INI settings. RutaCompleta turns file
 * names into paths: the family file name goes to the context's family INI path and other bare
 * names go to the program folder. Every INI lookup goes through LeerIni. User, database and
 * computer names come from the context's environment, command-line arguments and host name, and
 * are upper-cased to build section names such as "<USER>_<DB>Styles". ObtenerEstiloBarra tries
 * candidate sections, a scan of the file, the context's library reader and a legacy section in
 * turn, then passes the number to the platform theme mapping.
 */
#include "controls/toolbar/UtilZelBar.h"

#include "platform/Identity.h"
#include "platform/Ini.h"
#include "platform/Paths.h"
#include "platform/TextCodec.h"
#include "platform/ThemeStyle.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSysInfo>

#include <cmath>

namespace toolbar {

namespace {

// One palette for each style 1 to 5, indexed by style minus one; each holds the normal, active and
// bar colours in that order.
const StylePalette kPalettes[5] = {
    {rgb(96, 138, 204), rgb(20, 78, 170), rgb(170, 205, 245)},
    {rgb(42, 42, 42), rgb(59, 59, 59), rgb(204, 204, 204)},
    {rgb(160, 155, 135), rgb(130, 125, 105), rgb(70, 70, 70)},
    {rgb(135, 133, 150), rgb(105, 103, 125), rgb(35, 75, 150)},
    {rgb(122, 122, 122), rgb(88, 88, 88), rgb(212, 212, 212)},
};

// Serves both as the suffix of per-user section names and as the key read inside those sections.
const QString kStyles = QStringLiteral("Styles");

} // namespace

StylePalette paletaEstilo(int style)
{
    // NormalizarEstilo keeps the index within 0..4: style 3 reads kPalettes[2], and 0 or 9 fall
    // back to style 2, which is kPalettes[1].
    return kPalettes[NormalizarEstilo(style) - 1];
}

StylePalette paletaVSCode()
{
    return {rgb(52, 52, 52), rgb(74, 74, 74), rgb(255, 255, 255)};
}

int NormalizarEstilo(int n)
{
    return n >= 1 && n <= 5 ? n : 2;
}

int MapearEstilo(int stored)
{
    return platform::toolbarStyleOfTheme(stored);
}

std::optional<int> leadingNumber16(const QString& text)
{
    // The numeric prefix a stored value starts with ("12abc" is 12, "x" is 0).
    const QString s = text.trimmed();
    // k scans an optional sign, then integer digits, then an optional dot and its fraction; for
    // "-3.7x" it stops at 4.
    int k = 0;
    if (k < s.size() && (s[k] == QLatin1Char('-') || s[k] == QLatin1Char('+')))
        ++k;
    const int digitsFrom = k;
    while (k < s.size() && s[k].isDigit())
        ++k;
    if (k < s.size() && s[k] == QLatin1Char('.')) {
        ++k;
        while (k < s.size() && s[k].isDigit())
            ++k;
    }
    if (k == digitsFrom)
        return 0;
    bool ok = false;
    const double v = s.left(k).toDouble(&ok);
    if (!ok)
        return 0;
    // nearbyint uses the current rounding mode, which rounds to nearest-even by default, so "2.5"
    // gives 2 and "-3.7" gives -4; nullopt comes only when the rounded value is outside
    // -32768..32767.
    const double r = std::nearbyint(v);
    if (r < -32768 || r > 32767)
        return std::nullopt;
    return static_cast<int>(r);
}

QString UtilZelBar::AgregarBarra(const QString& path)
{
    const QString p = path.trimmed();
    // Blank input stays blank, and a path that already ends in either separator is returned
    // unchanged; otherwise a forward slash is appended.
    if (p.isEmpty() || p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))
        return p;
    return p + QLatin1Char('/');
}

QString UtilZelBar::RutaCompleta(const QString& fileName) const
{
    const QString name = fileName.trimmed();
    if (name.isEmpty())
        return {};
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return name;
    // The family file lives where the host says ([Family] IniFile), by default in the program folder.
    if (name.compare(FamilyIniName, Qt::CaseInsensitive) == 0 && !ctx_.familyIniPath.isEmpty())
        return ctx_.familyIniPath;
    // Example: "other.ini" with program folder "/opt/app" gives "/opt/app/other.ini"; the family
    // name reaches this line only when the context has no family path.
    return AgregarBarra(ctx_.programFolder) + name;
}

QString UtilZelBar::LeerIni(const QString& fileName, const QString& section, const QString& key,
                            const QString& defaultValue) const
{
    const QString path = RutaCompleta(fileName);
    if (path.isEmpty())
        return defaultValue;
    const QString v = platform::IniFile(path).read(section, key, QString());
    // An empty stored value cannot be told apart from a missing key: both return defaultValue.
    return v.isEmpty() ? defaultValue : v;
}

QString UtilZelBar::UsuarioEstilo() const
{
    QString u = ctx_.env(QStringLiteral("USERNAME")).trimmed();
    if (u.isEmpty())
        u = ctx_.env(QStringLiteral("USER")).trimmed();
    return u.isEmpty() ? QStringLiteral("DEFAULT") : u;
}

QString UtilZelBar::computerName() const
{
    QString pc = ctx_.env(QStringLiteral("COMPUTERNAME")).trimmed();
    return pc.isEmpty() ? QSysInfo::machineHostName().trimmed() : pc;
}

QString UtilZelBar::BaseEstilo() const
{
    // Order of precedence: the "@dbname=" command-line value, then ZVK_DBNAME, GDBNAME and DBNAME;
    // the check at the top of the loop stops at the first non-empty value.
    QString v = LeerParametroLinea(QStringLiteral("@dbname"));
    for (const char* name : {"ZVK_DBNAME", "GDBNAME", "DBNAME"}) {
        if (!v.isEmpty())
            break;
        v = ctx_.env(QString::fromLatin1(name)).trimmed();
    }
    return v.isEmpty() ? QStringLiteral("DEFAULT") : v;
}

QString UtilZelBar::LeerParametroLinea(const QString& tag) const
{
    const QString c = ctx_.arguments.join(QLatin1Char(' ')).trimmed();
    const QString t = tag.trimmed().toUpper();
    if (c.isEmpty() || t.isEmpty())
        return {};
    // Only the first case-insensitive match of the tag is examined; if "=" does not follow it, the
    // result is empty even when a later match has one.
    const int p = c.toUpper().indexOf(t);
    if (p < 0)
        return {};
    const QString r = c.mid(p + t.size()).trimmed();
    if (!r.startsWith(QLatin1Char('=')))
        return {};
    // Example: the arguments "@DBNAME = \"Ventas\";x" give "Ventas". The text after "=" is cut at
    // the first ";", trimmed, and stripped of one pair of enclosing quotes.
    QString v = r.mid(1);
    const int semi = v.indexOf(QLatin1Char(';'));
    if (semi >= 0)
        v.truncate(semi);
    v = v.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        v = v.mid(1, v.size() - 2);
    return v.trimmed();
}

namespace {

// The stored style of a section: -1 when not usable, nullopt when its number overflows.
std::optional<int> sectionStyle(const UtilZelBar& bar, const QString& fileName, const QString& section)
{
    // A blank name, a missing value and numbers outside 0..99 all give -1; text without a leading
    // number, such as "x", reads as 0 and so counts as a usable style.
    if (section.trimmed().isEmpty())
        return -1;
    const QString v = bar.LeerIni(fileName, section, kStyles, QString()).trimmed();
    if (v.isEmpty())
        return -1;
    const std::optional<int> n = leadingNumber16(v);
    if (!n)
        return std::nullopt;
    return *n >= 0 && *n <= 99 ? *n : -1;
}

} // namespace

int UtilZelBar::EstiloDeSeccion(const QString& fileName, const QString& section) const
{
    // Callers cannot tell an overflowing value from an unusable one here; both give -1.
    return sectionStyle(*this, fileName, section).value_or(-1);
}

QString UtilZelBar::BuscarSeccionEstilos(const QString& fileName) const
{
    const QString path = RutaCompleta(fileName);
    if (path.isEmpty())
        return {};
    QString text;
    if (!platform::readWindows1252File(path, &text))
        return {};
    // Trimming each line also strips the carriage return that CRLF files leave.
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.size() < 3 || !line.startsWith(QLatin1Char('[')) || !line.endsWith(QLatin1Char(']')))
            continue;
        const QString name = line.mid(1, line.size() - 2);
        // The first header whose name ends in "styles", in any case, wins; "[PC|U1_DBStyles]"
        // gives "PC|U1_DBStyles", and "[Styles]" itself also matches.
        if (name.right(6).toUpper() == QLatin1String("STYLES"))
            return name;
    }
    return {};
}

QStringList UtilZelBar::candidateSections(const QString& user, const QString& db) const
{
    const QString u = user.trimmed().toUpper();
    const QString d = db.trimmed().toUpper();
    const QString pc = computerName().toUpper();
    QStringList out;
    // Example with user "u1", database "db" and computer "pc": U1Styles, PC|U1Styles, U1_DBStyles,
    // PC|U1_DBStyles, DB_DBStyles; each blank name drops the entries that use it.
    if (!u.isEmpty())
        out << u + kStyles;
    if (!u.isEmpty() && !pc.isEmpty())
        out << pc + QLatin1Char('|') + u + kStyles;
    if (!u.isEmpty() && !d.isEmpty())
        out << u + QLatin1Char('_') + d + kStyles;
    if (!u.isEmpty() && !d.isEmpty() && !pc.isEmpty())
        out << pc + QLatin1Char('|') + u + QLatin1Char('_') + d + kStyles;
    if (!d.isEmpty())
        out << d + QLatin1Char('_') + d + kStyles;
    return out;
}

QString UtilZelBar::SeccionEstilos(const QString& fileName, const QString& user, const QString& db) const
{
    for (const QString& section : candidateSections(user, db)) {
        const std::optional<int> n = sectionStyle(*this, fileName, section);
        if (!n)
            return {}; // an overflowing number ends the search
        // The first candidate whose stored style is in 0..99 wins; when none qualifies, the file
        // is scanned for any header ending in "Styles".
        if (*n >= 0)
            return section;
    }
    return BuscarSeccionEstilos(fileName);
}

int UtilZelBar::ObtenerEstiloBarra(const QString& user, const QString& db) const
{
    QString u = user.trimmed().toUpper();
    if (u.isEmpty())
        u = UsuarioEstilo().toUpper();
    QString d = db.trimmed().toUpper();
    if (d.isEmpty())
        d = BaseEstilo().toUpper();
    const QString s = SeccionEstilos(FamilyIniName, u, d);
    QString v;
    if (!s.isEmpty())
        v = LeerIni(FamilyIniName, s, kStyles, QString()).trimmed();
    // The library reader is asked with default "0". The reader that fromSystem builds returns that
    // default on a miss, so with that reader the UtilZelBar_<DB> lookup and the final "4" are
    // never reached.
    if (v.isEmpty() && ctx_.libraryIniRead) {
        const QString who = ctx_.identityUserName ? ctx_.identityUserName() : QString();
        v = ctx_.libraryIniRead(FamilyIniName, who.toUpper() + kStyles, kStyles, QStringLiteral("0"));
    }
    if (v.isEmpty())
        v = LeerIni(FamilyIniName, QStringLiteral("UtilZelBar_") + d, QStringLiteral("Estilo"), QString())
                .trimmed();
    if (v.isEmpty())
        v = QStringLiteral("4");
    // An overflowing number becomes 0 before mapping, the same as text with no number.
    return MapearEstilo(leadingNumber16(v).value_or(0));
}

int UtilZelBar::EstiloDeArchivoBarra(const QString& path) const
{
    const QString p = path.trimmed();
    if (p.isEmpty() || !QFileInfo(p).isFile())
        return 0;
    // Theme is preferred over Estilo; the result is kept only when it is in 1..5, and anything
    // else gives 0.
    QString v = LeerIni(p, QStringLiteral("UtilZelBar"), QStringLiteral("Theme"), QString()).trimmed();
    if (v.isEmpty())
        v = LeerIni(p, QStringLiteral("UtilZelBar"), QStringLiteral("Estilo"), QString()).trimmed();
    if (v.isEmpty())
        return 0;
    const int n = leadingNumber16(v).value_or(0);
    return n >= 1 && n <= 5 ? n : 0;
}

int UtilZelBar::EstiloDeArchivoEstilos(const QString& path) const
{
    const QString p = path.trimmed();
    if (p.isEmpty() || !QFileInfo(p).isFile())
        return 0;
    const QString u = UsuarioEstilo().toUpper();
    const QString d = BaseEstilo().toUpper();
    // Lookup order is "<USER>_<DB>Styles", then "<DB>_<DB>Styles", then the Skin key of
    // [UtilZelBar]; unlike EstiloDeArchivoBarra, the number goes through MapearEstilo with no
    // range check.
    QString v = LeerIni(p, u + QLatin1Char('_') + d + kStyles, kStyles, QString()).trimmed();
    if (v.isEmpty())
        v = LeerIni(p, d + QLatin1Char('_') + d + kStyles, kStyles, QString()).trimmed();
    if (v.isEmpty())
        v = LeerIni(p, QStringLiteral("UtilZelBar"), QStringLiteral("Skin"), QString()).trimmed();
    if (v.isEmpty())
        return 0;
    return MapearEstilo(leadingNumber16(v).value_or(0));
}

QString UtilZelBar::fuenteTitulos() const
{
    // Example: user "u1" and database "db" read the Font key of section "U1_DBFont"; a value of
    // only spaces also falls back to "Segoe UI".
    const QString section =
        UsuarioEstilo().toUpper() + QLatin1Char('_') + BaseEstilo().toUpper() + QStringLiteral("Font");
    const QString name =
        LeerIni(FamilyIniName, section, QStringLiteral("Font"), QStringLiteral("Segoe UI")).trimmed();
    return name.isEmpty() ? QStringLiteral("Segoe UI") : name;
}

ToolbarContext ToolbarContext::fromSystem(const QString& familyIniPath)
{
    ToolbarContext c;
    c.programFolder = platform::programFolder();
    c.moduleFolder = c.programFolder;
    c.familyIniPath = familyIniPath.isEmpty() ? c.programFolder + FamilyIniName : familyIniPath;
    if (QCoreApplication::instance())
        c.arguments = QCoreApplication::arguments().mid(1);
    c.environment = [](const QString& name) { return qEnvironmentVariable(name.toLocal8Bit().constData()); };
    c.identityUserName = [] { return platform::Identity::fromSystem().userName(); };
    const QString iniPath = c.familyIniPath;
    // The file-name parameter is ignored: this reader always opens the family INI path captured
    // above.
    c.libraryIniRead = [iniPath](const QString&, const QString& section, const QString& key,
                                 const QString& defaultValue) {
        const QString v = platform::IniFile(iniPath).read(section, key, QString());
        return v.isEmpty() ? defaultValue : v;
    };
    // Only a GUI application has screens. Twips per pixel is 1440 divided by the logical DPI, so
    // 96 DPI gives 15 and 144 gives 10; otherwise the field keeps its default.
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        if (const QScreen* screen = QGuiApplication::primaryScreen())
            if (screen->logicalDotsPerInchX() > 0)
                c.twipsPerPixel = 1440.0 / screen->logicalDotsPerInchX();
    return c;
}

} // namespace toolbar
