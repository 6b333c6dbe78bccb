IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[V_TA_Interfaces_EquiSueldo]') AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
CREATE TABLE [dbo].[V_TA_Interfaces_EquiSueldo] (ID int NOT NULL PRIMARY KEY)
GO
