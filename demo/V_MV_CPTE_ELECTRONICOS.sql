IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[V_MV_CPTE_ELECTRONICOS]') AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
CREATE TABLE [dbo].[V_MV_CPTE_ELECTRONICOS] (ID int NOT NULL PRIMARY KEY, IdRequerimiento int NULL, TC nvarchar(4) NULL, IdComprobante nvarchar(13) NULL, Tipo_Cpte int NULL, Punto_Vta int NULL, CAE nvarchar(20) NULL, VtoCAE nvarchar(10) NULL)
GO
