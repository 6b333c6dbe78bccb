IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[V_Ta_InterODBC]') AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
CREATE TABLE [dbo].[V_Ta_InterODBC] (ID int NOT NULL PRIMARY KEY)
GO
