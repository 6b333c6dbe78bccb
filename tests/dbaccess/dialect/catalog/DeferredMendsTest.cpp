// What the first open of an earlier build's file left for the operator to mend is tried again at later opens:
// once the rows allow it, it is done.

#include "Fixture.h"

namespace {

// A file the build before uniqueidentifiers took one form left: two rows whose values are one
// uniqueidentifier in two cases, under a unique index.
constexpr const char* kTwoCases =
    "CREATE TABLE MV_DOC (ID int NOT NULL PRIMARY KEY, Clave uniqueidentifier NULL);"
    "CREATE UNIQUE INDEX IX_MV_DOC_Clave ON MV_DOC (Clave);"
    "INSERT INTO MV_DOC VALUES (1, '6f9619ff-8b86-d011-b42d-00c04fc964ff');"
    "INSERT INTO MV_DOC VALUES (2, '6F9619FF-8B86-D011-B42D-00C04FC964FF');"
    "INSERT INTO MV_DOC VALUES (3, 'a0eebc99-9c0b-4ef8-bb6d-6bb9bd380a11');"
    "PRAGMA user_version = 6;";

} // namespace

class DeferredMends : public DialectTest {
protected:
    // rows found by a lower-case text a subquery gives, as a script compares it
    int foundByLowerCase()
    {
        return scalar(QStringLiteral("select count(*) from [MV_DOC] where Clave=(select "
                                     "lower('A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11'))"))
            .toInt();
    }
};

TEST_F(DeferredMends, AUniqueIdentifierColumnLeftAsItWasComparesAsTheOthersOnceItsRowsAreMended)
{
    openEarlierFile(QStringLiteral("VIEJA"), kTwoCases);
    const QStringList first = tsql_->upgradeLeftovers();
    ASSERT_FALSE(first.isEmpty());
    EXPECT_TRUE(first.join(u'\n').contains(QLatin1String("MV_DOC"))) << first.join(u'\n').toStdString();
    // still as before while the rows collide, and listed again at each open
    close();
    open(QStringLiteral("VIEJA"));
    EXPECT_FALSE(tsql_->upgradeLeftovers().isEmpty());
    EXPECT_EQ(foundByLowerCase(), 0);
    // the operator mends the rows; the next open makes the column compare as the server does
    ok(QStringLiteral("DELETE FROM MV_DOC WHERE ID=1"));
    close();
    open(QStringLiteral("VIEJA"));
    EXPECT_TRUE(tsql_->upgradeLeftovers().isEmpty()) << tsql_->upgradeLeftovers().join(u'\n').toStdString();
    EXPECT_EQ(foundByLowerCase(), 1);
    EXPECT_EQ(column(QStringLiteral("SELECT CAST(Clave AS varchar(36)) FROM MV_DOC ORDER BY ID")),
              QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF,A0EEBC99-9C0B-4EF8-BB6D-6BB9BD380A11"));
}
