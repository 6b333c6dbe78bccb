// Files earlier releases wrote (tests/fixtures/releases): this build's first open brings up their stored
// forms, after which each answers the queries as the release that wrote it answered them, its triggers fire,
// nothing is lost, and a second open changes nothing.

#include "Fixture.h"
#include "support/RawRows.h"

#include <QDir>

namespace {

QString releaseFile(const QString& name)
{
    return QStringLiteral(ACT_FIXTURES_DIR "/releases/") + name;
}

// The answers a release gave where it did not answer as the server does, and the server's: these alone may
// differ.
struct Mended {
    int query; // its place in queries.sql, from 0
    const char* now;
};

struct Release {
    const char* commit;
    std::vector<Mended> mended;
};

void PrintTo(const Release& r, std::ostream* os)
{
    *os << r.commit;
}

// Each query of the answers file and what the release answered.
struct Asked {
    QString query;
    QString answer;
};

std::vector<Asked> recordedAnswers(const QString& name)
{
    QFile file(releaseFile(name + QStringLiteral(".answers")));
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    std::vector<Asked> out;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (qsizetype i = 0; i + 1 < lines.size(); i += 2)
        out.push_back({lines[i], lines[i + 1].mid(3)});
    return out;
}

// What SQLite holds in the file, read past the layer: the stored-forms level, the schema and every table's
// rows in their stored order.
QStringList contents(const QString& path)
{
    sqlite3* h = nullptr;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return {QStringLiteral("cannot open")};
    const auto each = [h, &out](const QByteArray& sql) {
        return testsupport::appendRawRows(h, QString::fromUtf8(sql), out);
    };
    each("PRAGMA user_version");
    each("SELECT name, type, tbl_name, sql FROM sqlite_master ORDER BY name");
    // the stored columns (a computed one calls the layer's functions)
    for (const QString& table : each("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
        const QStringList columns =
            each(QStringLiteral("SELECT '\"' || name || '\"' FROM pragma_table_xinfo('%1') WHERE hidden = 0")
                     .arg(table)
                     .toUtf8());
        each(QStringLiteral("SELECT %1 FROM \"%2\"").arg(columns.join(QLatin1Char(',')), table).toUtf8());
    }
    sqlite3_close(h);
    return out;
}

// The user tables of a file and their row counts, read past the layer.
QStringList rowCounts(const QString& path)
{
    sqlite3* h = nullptr;
    QStringList out;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        return {QStringLiteral("cannot open")};
    QStringList tables;
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' "
                       "ESCAPE '\\' AND name NOT LIKE '\\_tsql\\_%' ESCAPE '\\' ORDER BY name",
                       -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
        tables << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    for (const QString& table : tables) {
        const QByteArray sql = QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table).toUtf8();
        if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            out << QStringLiteral("%1 %2").arg(table).arg(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
    }
    sqlite3_close(h);
    return out;
}

} // namespace

class ReleaseFiles : public DialectTest, public ::testing::WithParamInterface<Release> {
protected:
    // A query's answer as the writer of the files shows it.
    QString answer(const QString& query)
    {
        auto r = tsql_->execute(query);
        if (!r.ok)
            return QStringLiteral("(%1)").arg(r.error.native);
        if (!r.rows)
            return QStringLiteral("%1 rows").arg(r.recordsAffected);
        QStringList rows;
        while (r.rows->next()) {
            QStringList values;
            for (int c = 0; c < r.rows->record().count(); ++c)
                values << (r.rows->value(c).isNull() ? QStringLiteral("NULL")
                                                     : read(r.rows->value(c)).toString());
            rows << values.join(QLatin1Char('|'));
        }
        return rows.join(QStringLiteral("; "));
    }
};

TEST_P(ReleaseFiles, AnswerAsTheReleaseThatWroteThemOnceTheirFormsAreBroughtUp)
{
    const Release& release = GetParam();
    const QString name = QStringLiteral("R") + QLatin1String(release.commit);
    const QString path = dir_.file(name + QStringLiteral(".sqlite"));
    close();
    ASSERT_TRUE(QFile::copy(releaseFile(name + QStringLiteral(".sqlite")), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    const QStringList written = rowCounts(path);

    open(name);
    EXPECT_EQ(tsql_->upgradeLeftovers(), QStringList());
    close();
    EXPECT_EQ(rowCounts(path), written);
    const QStringList upgraded = contents(path);
    ASSERT_GT(upgraded.filter(QStringLiteral("Artí. ")).size(), 999)
        << upgraded.join(u'\n').left(2000).toStdString();
    open(name);
    EXPECT_EQ(tsql_->upgradeLeftovers(), QStringList());
    close();
    EXPECT_EQ(contents(path), upgraded);

    open(name);
    const std::vector<Asked> asked = recordedAnswers(name);
    ASSERT_FALSE(asked.empty());
    for (size_t i = 0; i < asked.size(); ++i) {
        QString expected = asked[i].answer;
        for (const Mended& m : release.mended)
            if (m.query == int(i))
                expected = QString::fromUtf8(m.now);
        EXPECT_EQ(answer(asked[i].query).toStdString(), expected.toStdString())
            << "query " << i << ": " << asked[i].query.toStdString() << "\n the release answered "
            << asked[i].answer.toStdString();
    }
    // the audit trigger wrote one row for each of the thousand prices the UPDATE changed
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM AUD_ARTICULOS")).toInt(), 1000);
}

// UPPER of an accented letter, which every release left as it was: the view's names and the LIKE that looks
// for them in capitals.
constexpr const char* kUpperView =
    "1|ARTÍ. 1|B|1.51|7|Artí. 1|Arti. 1|0|NULL|NULL|1|1.25; 7|ARTÍ. 7|B|10.59|7|Artí. 7|Arti. "
    "7|2|NULL|NULL|8|8.75; "
    "100|ARTÍ. 100|B|151.25|9|Artí. 10|Arti. 100|0|2|29/02/2004|125|125.00; "
    "1001|ÑANDÚ DE PELUCHE|G|0|16|Ñandú de|Ñandú de peluche|0|1|05/01/2004|0|0.00";
constexpr const char* kUpperFound = "ÑANDÚ DE PELUCHE";

INSTANTIATE_TEST_SUITE_P(
    Written, ReleaseFiles,
    ::testing::Values(
        Release{
            "99301aa",
            {
                // a date default it kept as written
                {2,
                 "1|B02|1.25|21|NULL|NULL|1; 2|C03|2.5|21|NULL|NULL|1; 3|A01|3.75|10.5|NULL|NULL|1; "
                 "7|B02|8.75|21|2|NULL|1; 8|C03|10|21|10|NULL|1; 100|B02|125|21|NULL|2004-02-29 10:30:00|1; "
                 "999|A01|1248.75|10.5|NULL|NULL|1; 1001|GEN|0|21|NULL|2004-01-05 00:00:00|1"},
                // the view it stored converts a decimal to text without its type, as it did ('125')
                {6, "1|ARTÍ. 1|B|1.51|7|Artí. 1|Arti. 1|0|NULL|NULL|1|1.25; "
                    "7|ARTÍ. 7|B|10.59|7|Artí. 7|Arti. 7|2|NULL|NULL|8|8.75; "
                    "100|ARTÍ. 100|B|151.25|9|Artí. 10|Arti. 100|0|2|29/02/2004|125|125; "
                    "1001|ÑANDÚ DE PELUCHE|G|0|16|Ñandú de|Ñandú de peluche|0|1|05/01/2004|0|0"},
                // a sum of rounded amounts it added as doubles
                {7, "1001|757007.5|8909|Ñandú de peluche"},
                {10, kUpperFound},
                // the functions and procedures it only recorded, and the audit trigger
                {11, "121|151.25"},
                {12, "29/02/2004"},
                {13, "A01|333|208541.25"},
                {14, "208958.75"},
                {15, "1 rows"},
                {17, "2; 10; 9"},
                // a foreign key it did not check
                {19, "(547)"},
                {22, "GEN|0|21|05/01/2004|1"},
                {25, "1000|1000|TRIGGER|TRIGGER"},
                {26, "1|1.25|2.25|01/01/1900; 2|2.50|3.50|01/01/1900; 100|125.00|126.00|29/02/2004; "
                     "1000|1250.00|1251.00|29/02/2004"},
                {28, "1000"},
            }},
        // a function whose decimal parameters it read as integers (125)
        Release{"15b6d36", {{6, kUpperView}, {10, kUpperFound}, {11, "121|151.25"}}},
        Release{"a95ff2d", {{6, kUpperView}, {10, kUpperFound}}},
        Release{"5a79c8e", {{6, kUpperView}, {10, kUpperFound}}}));
