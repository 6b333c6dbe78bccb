IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[MV_Ingresos_Clientes]') AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
CREATE TABLE [dbo].[MV_Ingresos_Clientes] (ID int NOT NULL PRIMARY KEY)
GO
