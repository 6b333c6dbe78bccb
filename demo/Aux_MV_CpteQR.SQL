IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[Aux_MV_CpteQR]') AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
CREATE TABLE [dbo].[Aux_MV_CpteQR] (ID int NOT NULL PRIMARY KEY)
GO
