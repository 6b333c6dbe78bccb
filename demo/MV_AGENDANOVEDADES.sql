IF NOT EXISTS (SELECT * FROM dbo.sysobjects WHERE id = OBJECT_ID(N'[dbo].[mv_agendaNovedades]') AND OBJECTPROPERTY(id, N'IsUserTable') = 1)
CREATE TABLE [dbo].[mv_agendaNovedades] (ID int NOT NULL, CONSTRAINT PK_Mv_AgendaNovedades PRIMARY KEY (ID))
GO
