// Steps whose scripts compare texts and uniqueidentifiers as vendors write them, run by the update run on the
// embedded engine: a stock trigger that picks its rows by a char(3) code, and settings keyed by a blog's
// uniqueidentifier written in one case and read in the other. SQL Server's answers.

#include "ScriptStep.h"

using namespace catalogues::forms;

namespace {

const char kStockScript[] =
    R"(CREATE TABLE [dbo].[Products] ([ProductID] int NOT NULL PRIMARY KEY, [Stock] int NOT NULL)
GO
CREATE TABLE [dbo].[InventoryTransactions] (
  [TransactionID] int IDENTITY(1,1) NOT NULL PRIMARY KEY,
  [ProductID] int NOT NULL,
  [TransactionType] char(3) NOT NULL, -- IN / OUT
  [Quantity] int NOT NULL)
GO
CREATE TRIGGER [dbo].[trg_InventoryTransactions_Insert] ON [dbo].[InventoryTransactions]
AFTER INSERT
AS
BEGIN
  SET NOCOUNT ON;
  UPDATE dbo.Products
  SET Stock = Stock
    + ISNULL((SELECT SUM(i.Quantity) FROM inserted i
              WHERE i.ProductID = Products.ProductID AND i.TransactionType='IN'), 0)
    - ISNULL((SELECT SUM(Quantity) FROM inserted i
              WHERE i.ProductID=Products.ProductID AND TransactionType = 'OUT'), 0)
  WHERE ProductID IN (SELECT ProductID FROM inserted);
END
GO
CREATE PROCEDURE dbo.usp_AddTransaction
  @ProductID int, @Type char(3), @Quantity int
AS
BEGIN
  SET NOCOUNT ON
  IF @Type NOT IN ('IN','OUT')
  BEGIN
    RAISERROR('Transaction type must be IN or OUT', 16, 1)
    RETURN
  END
  INSERT INTO dbo.InventoryTransactions (ProductID, TransactionType, Quantity) VALUES (@ProductID, @Type, @Quantity)
END
GO
INSERT INTO dbo.Products VALUES (1, 180)
GO
)";

const char kSettingsScript[] =
    R"(CREATE TABLE dbo.blogs (
  BlogId uniqueidentifier NOT NULL CONSTRAINT PK_blogs PRIMARY KEY,
  Name nvarchar(100) NOT NULL)
GO
CREATE TABLE dbo.settings (
  BlogId uniqueidentifier NOT NULL,
  SettingName nvarchar(50) NOT NULL,
  SettingValue nvarchar(max) NULL,
  CONSTRAINT PK_settings PRIMARY KEY (BlogId, SettingName))
GO
insert into dbo.blogs (BlogId, Name) values ('27604f05-86ad-47ef-9e05-950bb762570c', N'Blog')
GO
DECLARE @blog uniqueidentifier
SET @blog = '27604F05-86AD-47EF-9E05-950BB762570C'
INSERT dbo.settings (BlogId, SettingName, SettingValue) VALUES (@blog, N'Theme', N'Clean')
INSERT dbo.settings (BlogId, SettingName, SettingValue) VALUES ('27604F05-86AD-47EF-9E05-950BB762570C', N'Title', N'Mi blog')
GO
)";

using ComparedValuesStep = ScriptStep;

TEST_F(ComparedValuesStep, AStockTriggerPicksItsRowsByACharCode)
{
    runScriptStep(QStringLiteral("INVENTARIO.sql"), kStockScript, "inventario.sql",
                  {sql("INSERT INTO InventoryTransactions (ProductID, TransactionType, Quantity) VALUES "
                       "(1, 'IN', 10), (1, 'OUT', 8), (1, 'IN ', 3)"),
                   sql("EXEC dbo.usp_AddTransaction @ProductID=1, @Type='IN', @Quantity=4"),
                   sql("EXEC dbo.usp_AddTransaction 1, 'out', 4")});
    // 180 + 10 - 8 + 3 = 185; then 4 in and 4 out
    EXPECT_EQ(query("SELECT Stock FROM Products"), QStringList{"185"});
    EXPECT_EQ(query("SELECT COUNT(*) FROM InventoryTransactions WHERE TransactionType='IN'"),
              QStringList{"3"});
}

TEST_F(ComparedValuesStep, SettingsKeyedByABlogsUniqueidentifierJoinWhateverItsCase)
{
    runScriptStep(QStringLiteral("BLOG.sql"), kSettingsScript, "blog.sql");
    EXPECT_EQ(query("SELECT s.SettingName FROM dbo.settings s INNER JOIN dbo.blogs b ON b.BlogId=s.BlogId "
                    "ORDER BY s.SettingName"),
              (QStringList{"Theme", "Title"}));
    EXPECT_EQ(query("SELECT SettingValue FROM settings WHERE BlogId='27604f05-86ad-47ef-9e05-950bb762570c' "
                    "AND SettingName='Theme'"),
              QStringList{"Clean"});
    EXPECT_EQ(query("SELECT CAST(BlogId AS varchar(36)) FROM blogs"),
              QStringList{"27604F05-86AD-47EF-9E05-950BB762570C"});
}

} // namespace
