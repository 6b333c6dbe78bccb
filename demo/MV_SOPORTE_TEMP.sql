IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[MV_SOPORTE_TEMP]') AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
CREATE TABLE [dbo].[MV_SOPORTE_TEMP] (numero_ticket nvarchar(20) NULL)
GO
