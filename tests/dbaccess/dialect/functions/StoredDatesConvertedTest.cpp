#include "Fixture.h"

// A value of a date type is converted from the form the engine stores, never read again in the session's
// date order: in a day-first session a date past the 12th converts to datetime as it is, and a date shows as
// a date (a time as a time) in a style of date and time.
class StoredDatesConverted : public DialectTest {};

namespace {

using Batch = DialectTest::BatchAnswer;

const Batch kDayFirst[] = {
    {"SET DATEFORMAT dmy"},
    {"CREATE TABLE [dbo].[Fechas]([Id] int,[Dia] date,[Alta] datetime,[Marca] datetime2,[Corta] "
     "smalldatetime)"},
    {"INSERT INTO Fechas VALUES (1,'25/03/2024','25/03/2024 10:11:12','2024-03-25T10:11:12.123',"
     "'25/03/2024 10:11')"},
    {"SELECT CONVERT(varchar(23),CAST([Dia] AS datetime),121) FROM Fechas", "2024-03-25 00:00:00.000"},
    {"select convert(varchar(23), cast(Dia as smalldatetime), 121) from dbo.Fechas",
     "2024-03-25 00:00:00.000"},
    {"SELECT CAST(Dia AS datetime2) FROM Fechas", "2024-03-25T00:00:00.000"},
    {"SELECT CONVERT(varchar, [Dia], 121) FROM Fechas", "2024-03-25"},
    {"SELECT CONVERT(varchar(30),Dia,120)+'|'+CONVERT(varchar(10),Dia,103) FROM Fechas",
     "2024-03-25|25/03/2024"},
    {"SELECT CONVERT(varchar,Alta,121) FROM Fechas", "2024-03-25 10:11:12.000"},
    // a style reads texts: a date's own value has no order to read it in
    {"SELECT CONVERT(varchar(23),CONVERT(datetime,Dia,101),121) FROM Fechas", "2024-03-25 00:00:00.000"},
    {"SELECT CONVERT(varchar(23),TRY_CAST(Dia AS datetime),121) FROM Fechas", "2024-03-25 00:00:00.000"},
    {"SELECT CONVERT(varchar(23),TRY_CONVERT(datetime,Dia,103),121) FROM Fechas", "2024-03-25 00:00:00.000"},
    {"SELECT CAST(Alta AS date), CAST(Corta AS date) FROM Fechas", "2024-03-25"},
    {"SELECT CONVERT(varchar(16),CAST(Marca AS smalldatetime),121) FROM Fechas", "2024-03-25 10:11"},
    {"SELECT COUNT(*) FROM Fechas WHERE CAST(Dia AS datetime)<Alta AND CAST(Corta AS date)=Dia", "1"},
    // wherever the value comes from
    {"SELECT CONVERT(varchar(23),CAST(f.Dia AS datetime),121) FROM (SELECT Dia FROM Fechas) AS f",
     "2024-03-25 00:00:00.000"},
    {"SELECT CONVERT(varchar(23),CAST(MAX(Dia) AS datetime),121) FROM Fechas", "2024-03-25 00:00:00.000"},
    {"SELECT CONVERT(varchar(23),CAST(DATEADD(day,1,Dia) AS datetime),121) FROM Fechas",
     "2024-03-26 00:00:00.000"},
    {"DECLARE @d date\nSELECT @d=Dia FROM Fechas\nSELECT CONVERT(varchar(23),CAST(@d AS datetime),121)",
     "2024-03-25 00:00:00.000"},
    {"declare @d date = '26/03/2024'; select convert(varchar, @d, 121)", "2024-03-26"},
    {"DECLARE @d date='2024-03-27';SELECT CONVERT(varchar(23),CONVERT(datetime,CAST(@d AS date)),121)",
     "2024-03-27 00:00:00.000"},
    {"CREATE PROCEDURE dbo.p_Fecha @f date AS SELECT CONVERT(varchar(23),CAST(@f AS datetime),121)"},
    {"DECLARE @x date; SELECT @x=Dia FROM Fechas; EXEC dbo.p_Fecha @x", "2024-03-25 00:00:00.000"},
    // a text is still read in the session's order: year, day, month
    {"SELECT CAST('2024-03-25' AS datetime)", nullptr, 242},
    {"SELECT CONVERT(varchar(23),CAST('2024-25-03' AS datetime),121)", "2024-03-25 00:00:00.000"},
};

} // namespace

TEST_F(StoredDatesConverted, ADayFirstSessionConvertsStoredDatesAsTheyAre)
{
    runBatches(kDayFirst);
}

TEST_F(StoredDatesConverted, ASpanishSessionConvertsStoredDatesAsTheyAre)
{
    const Batch cases[] = {
        {"SET LANGUAGE Español"},
        {"CREATE TABLE Fechas (Dia date NULL)"},
        {"INSERT Fechas VALUES ('31/12/2024')"},
        {"SELECT CONVERT(varchar(23),CAST(Dia AS datetime),121) FROM Fechas", "2024-12-31 00:00:00.000"},
        {"SELECT CONVERT(varchar,Dia,121) FROM Fechas", "2024-12-31"},
        {"SELECT CONVERT(varchar(11),Dia,106) FROM Fechas", "31 Dic 2024"},
        // a time has no date to show
        {"CREATE TABLE Horas ([Hora] time NULL)"},
        {"INSERT Horas VALUES ('10:11:12.5')"},
        {"SELECT CONVERT(varchar,[Hora],121) FROM Horas", "10:11:12.5000000"},
        {"select convert(varchar(8), Hora, 120) from dbo.Horas", "10:11:12"},
    };
    runBatches(cases);
}
