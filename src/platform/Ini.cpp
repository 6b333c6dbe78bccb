#include "platform/Ini.h"

#include "platform/Paths.h"
#include "platform/TextCodec.h"

#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <vector>

namespace platform {

namespace {

struct Line {
    qsizetype start; // first byte
    qsizetype end;   // one past the content (before CR LF / LF)
    qsizetype next;  // one past the line end
    enum Kind { Other, Section, Key } kind;
    QString name;  // section or key, trimmed
    QString value; // key's raw value, trimmed
};

std::vector<Line> split(const QByteArray& bytes)
{
    std::vector<Line> lines;
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype nl = bytes.indexOf('\n', pos);
        const qsizetype next = nl < 0 ? bytes.size() : nl + 1;
        qsizetype end = nl < 0 ? bytes.size() : nl;
        // Only LF ends a line: a CR the file was cut after stays in the line, for the writer to complete.
        if (nl >= 0 && end > pos && bytes.at(end - 1) == '\r')
            --end;
        Line line{pos, end, next, Line::Other, {}, {}};
        const QString text = fromWindows1252(bytes.mid(pos, end - pos)).trimmed();
        if (text.startsWith(QLatin1Char('['))) {
            line.kind = Line::Section;
            const qsizetype close = text.indexOf(QLatin1Char(']'));
            line.name = text.mid(1, close < 0 ? -1 : close - 1).trimmed();
        } else if (!text.startsWith(QLatin1Char(';'))) {
            const qsizetype eq = text.indexOf(QLatin1Char('='));
            if (eq > 0) {
                line.kind = Line::Key;
                line.name = text.left(eq).trimmed();
                line.value = text.mid(eq + 1).trimmed();
            }
        }
        lines.push_back(line);
        pos = next;
    }
    return lines;
}

bool same(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// Index range [first, last) of the section's body; first == -1 when the section is missing.
std::pair<int, int> findSection(const std::vector<Line>& lines, const QString& section)
{
    const QString wanted = section.trimmed();
    for (int i = 0; i < int(lines.size()); ++i) {
        if (lines[i].kind == Line::Section && same(lines[i].name, wanted)) {
            int j = i + 1;
            while (j < int(lines.size()) && lines[j].kind != Line::Section)
                ++j;
            return {i + 1, j};
        }
    }
    return {-1, -1};
}

int findKey(const std::vector<Line>& lines, std::pair<int, int> body, const QString& key)
{
    const QString wanted = key.trimmed();
    for (int i = body.first; i >= 0 && i < body.second; ++i)
        if (lines[i].kind == Line::Key && same(lines[i].name, wanted))
            return i;
    return -1;
}

// What ends a file's unfinished last line: LF after a lone CR (the file was cut inside a CR LF), else CR LF.
QByteArray lineEndAfter(const QByteArray& bytes)
{
    return bytes.endsWith('\r') ? QByteArray("\n") : QByteArray("\r\n");
}

QString unquote(const QString& v)
{
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        return v.mid(1, v.size() - 2);
    return v;
}

} // namespace

bool IniDocument::contains(const QString& section, const QString& key) const
{
    const auto lines = split(bytes_);
    return findKey(lines, findSection(lines, section), key) >= 0;
}

QString IniDocument::read(const QString& section, const QString& key, const QString& defaultValue) const
{
    const auto lines = split(bytes_);
    const int i = findKey(lines, findSection(lines, section), key);
    return i < 0 ? defaultValue : unquote(lines[i].value);
}

QString IniDocument::indexKey(const QString& section, const QString& key)
{
    return section.trimmed().toLower() + QLatin1Char('\n') + key.trimmed().toLower();
}

QHash<QString, QString> IniDocument::index() const
{
    // The first section of a name and the first key in it count, as read() finds them.
    QHash<QString, QString> out;
    QSet<QString> seen;
    QString current;
    bool counts = false;
    for (const Line& l : split(bytes_)) {
        if (l.kind == Line::Section) {
            current = l.name.toLower();
            counts = !seen.contains(current);
            seen.insert(current);
        } else if (l.kind == Line::Key && counts) {
            const QString k = indexKey(current, l.name);
            if (!out.contains(k))
                out.insert(k, unquote(l.value));
        }
    }
    return out;
}

QStringList IniDocument::sections() const
{
    QStringList out;
    for (const Line& l : split(bytes_))
        if (l.kind == Line::Section)
            out << l.name;
    return out;
}

QStringList IniDocument::keys(const QString& section) const
{
    const auto lines = split(bytes_);
    const auto body = findSection(lines, section);
    QStringList out;
    for (int i = body.first; i >= 0 && i < body.second; ++i)
        if (lines[i].kind == Line::Key)
            out << lines[i].name;
    return out;
}

void IniDocument::write(const QString& section, const QString& key, const QString& rawValue)
{
    // A line break in a value would start a line of its own and change other keys.
    QString value = rawValue;
    value.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    const auto lines = split(bytes_);
    const auto body = findSection(lines, section);
    const QByteArray pair = toWindows1252(key.trimmed() + QLatin1Char('=') + value);
    const int i = findKey(lines, body, key);
    if (i >= 0) {
        // Keep the key as written; only the value changes.
        const Line& l = lines[i];
        const qsizetype eq = bytes_.indexOf('=', l.start);
        const QByteArray newValue = toWindows1252(value);
        bytes_.replace(eq + 1, l.end - eq - 1, newValue);
        return;
    }
    if (body.first >= 0) {
        // After the section's last non-blank line.
        int last = body.first - 1;
        for (int j = body.first; j < body.second; ++j)
            if (lines[j].kind != Line::Other ||
                !bytes_.mid(lines[j].start, lines[j].end - lines[j].start).trimmed().isEmpty())
                last = j;
        const Line& l = lines[last];
        QByteArray insert = pair + "\r\n";
        if (l.next == l.end) // the file's last line has no line end
            insert.prepend(lineEndAfter(bytes_));
        bytes_.insert(l.next, insert);
        return;
    }
    if (!bytes_.isEmpty() && !bytes_.endsWith('\n'))
        bytes_.append(lineEndAfter(bytes_));
    bytes_.append('[' + toWindows1252(section.trimmed()) + "]\r\n" + pair + "\r\n");
}

bool IniDocument::removeKey(const QString& section, const QString& key)
{
    const auto lines = split(bytes_);
    const int i = findKey(lines, findSection(lines, section), key);
    if (i < 0)
        return false;
    bytes_.remove(lines[i].start, lines[i].next - lines[i].start);
    return true;
}

IniDocument IniFile::load() const
{
    QFile f(path_);
    if (!f.open(QIODevice::ReadOnly))
        return IniDocument();
    return IniDocument(f.readAll());
}

bool IniFile::save(const IniDocument& doc) const
{
    QSaveFile f(path_);
    if (!openSettingsFileForReplace(f) || f.write(doc.bytes()) != doc.bytes().size() || !f.commit()) {
        error_ = f.errorString();
        return false;
    }
    error_.clear();
    return true;
}

QString IniFile::read(const QString& section, const QString& key, const QString& defaultValue) const
{
    return load().read(section, key, defaultValue);
}

QStringList IniFile::sections() const
{
    return load().sections();
}

QStringList IniFile::keys(const QString& section) const
{
    return load().keys(section);
}

bool IniFile::write(const QString& section, const QString& key, const QString& value) const
{
    QFile existing(path_);
    if (existing.exists() && !existing.open(QIODevice::ReadOnly)) {
        error_ = existing.errorString();
        return false; // never replace a file we could not read
    }
    const QByteArray before = existing.isOpen() ? existing.readAll() : QByteArray();
    const bool there = existing.isOpen();
    existing.close();
    IniDocument doc(before);
    doc.write(section, key, value);
    // A file that already says so is left as it is: replacing it changes its folder's time, which voids
    // whatever keeps a listing of that folder.
    if (there && doc.bytes() == before) {
        error_.clear();
        return true;
    }
    return save(doc);
}

bool IniFile::removeKey(const QString& section, const QString& key) const
{
    IniDocument doc = load();
    if (!doc.removeKey(section, key))
        return true;
    return save(doc);
}

} // namespace platform
