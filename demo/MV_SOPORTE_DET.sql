IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[MV_SOPORTE_DET]') AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
CREATE TABLE [dbo].[MV_SOPORTE_DET] (numero_ticket nvarchar(20) NULL)
GO
