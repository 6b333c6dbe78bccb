IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[V_MV_PreciosProvHis]') AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
CREATE TABLE [dbo].[V_MV_PreciosProvHis] (ID int NOT NULL PRIMARY KEY)
GO
