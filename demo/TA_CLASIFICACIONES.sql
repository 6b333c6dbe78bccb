IF EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[TA_CLASIFICACIONES]') AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
DROP TABLE [dbo].[TA_CLASIFICACIONES]
GO
CREATE TABLE [dbo].[TA_CLASIFICACIONES] (Codigo nvarchar(4) NOT NULL PRIMARY KEY, Descripcion nvarchar(50) NULL, Color int NULL, fechahora_grabacion datetime NULL)
GO
