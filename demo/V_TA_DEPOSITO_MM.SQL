IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[V_ta_deposito_mm]') AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
CREATE TABLE [dbo].[V_ta_deposito_mm] (ID int NOT NULL PRIMARY KEY)
GO
