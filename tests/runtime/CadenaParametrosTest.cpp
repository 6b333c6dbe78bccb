#include "runtime/CadenaParametros.h"
#include "platform/Secrets.h"
#include "platform/Text.h"

#include <gtest/gtest.h>

using namespace ModGlobal;

TEST(CadenaParametros, BuildsTheSegmentsInOrder)
{
    CadenaParametros c{QStringLiteral("tcp/SRV1:1433"),
                       QStringLiteral("EMPRESA"),
                       QStringLiteral("ANA"),
                       QStringLiteral("a=b"),
                       QStringLiteral("Logo"),
                       QStringLiteral("ANA"),
                       QStringLiteral("2")};
    EXPECT_EQ(c.texto(),
              QStringLiteral(" ; @server=tcp/SRV1:1433; @dbname=EMPRESA; @usuario=ANA; @Password=a=b; "
                             "@ParametroAdicional=Logo; druv@ ; @UsuarioLogeado = ANA; @Caja=2;"));
    EXPECT_FALSE(c.textoSeguro().contains(QStringLiteral("a=b")));
    EXPECT_TRUE(c.textoSeguro().contains(QStringLiteral("@Password=***;")));
    EXPECT_TRUE(c.valorNoPermitido().isEmpty());
}

TEST(CadenaParametros, EmptyUserGivesEmptyItems)
{
    CadenaParametros c;
    c.server = QStringLiteral("S");
    EXPECT_TRUE(c.texto().contains(QStringLiteral("; @usuario=; @Password=; ")));
    EXPECT_TRUE(c.texto().contains(QStringLiteral(" ; @UsuarioLogeado = ; @Caja=;")));
}

TEST(CadenaParametros, RefusesValuesThatWouldChangeTheReading)
{
    CadenaParametros c;
    c.password = QStringLiteral("x;@Server=otro");
    EXPECT_EQ(c.valorNoPermitido(), QStringLiteral("@Password"));
    c = {};
    c.caja = QStringLiteral("a @Server =b");
    EXPECT_EQ(c.valorNoPermitido(), QStringLiteral("@Caja"));
    // An "@" without a tag and its "=" reads back unchanged.
    for (const char* v : {"p@ss1", "ana@empresa.com", "@", "x@y z", "druv@", "a=b@c"}) {
        c = {};
        c.password = c.usuario = c.usuarioLogeado = c.server = QString::fromLatin1(v);
        EXPECT_TRUE(c.valorNoPermitido().isEmpty()) << v;
        const ParametrosInicio p = LeeParametros(c.texto());
        EXPECT_EQ(p.password, c.password) << v;
        EXPECT_EQ(p.usuario, c.usuario) << v;
        EXPECT_EQ(p.server, c.server) << v;
    }
}

TEST(CadenaParametros, RoundTripThroughTheReader)
{
    CadenaParametros c{QStringLiteral("SRV#ORA"), QStringLiteral("DB"),         QStringLiteral("u"),
                       QStringLiteral("p=1"),     QStringLiteral("Automatica"), QStringLiteral("u"),
                       QStringLiteral("3")};
    const ParametrosInicio p = LeeParametros(QStringLiteral("/opt/x/prog") + c.texto());
    EXPECT_EQ(p.server, c.server);
    EXPECT_EQ(p.dbName, c.dbName);
    EXPECT_EQ(p.usuario, c.usuario);
    EXPECT_EQ(p.password, c.password);
    EXPECT_EQ(p.parametroAdicional, c.parametroAdicional);
    EXPECT_EQ(p.usuarioLogeado, c.usuarioLogeado);
    EXPECT_EQ(p.caja, c.caja);
    EXPECT_TRUE(p.menu.isEmpty());
}

TEST(CadenaParametros, ReaderTable)
{
    struct Case {
        const char* line;
        const char* tag;
        const char* expected; // nullptr: not found
    };
    const Case table[] = {
        {"@Server=sqlite;@DbName=X;", "@server", "sqlite"},         // tag case
        {"@SERVER = SRV1 ;", "@Server", "SRV1"},                    // blanks around "=" and the value
        {"@UsuarioLogeado=ANA;@Usuario=PEPE;", "@Usuario", "PEPE"}, // not inside a longer tag
        {"@UsuarioLogeado=ANA;", "@Usuario", nullptr},
        {"@UsuarioLogeado = ANA;", "UsuarioLogeado", "ANA"},
        {"@Password=a=b=c;@Caja=1;", "@Password", "a=b=c"}, // "=" inside a password
        {"@Server=s;@ParametroAdicional=Automatica", "@ParametroAdicional", "Automatica"}, // no final ";"
        {"@Server=SRV#ORA;", "@Server", "SRV#ORA"},
        {"@Server=tcp/SRV1:1433;", "@Server", "tcp/SRV1:1433"},
        {"@Server=;@DbName=d;", "@Server", ""},
        {"@DbName=d;", "@Server", nullptr},
        {" ; @server=S; druv@ ; @Caja=7;", "@Caja", "7"},
        {"@UsuarioLogeado=ANA; @usuario= pepe ;@Password=a=b=c;@Caja= 7 ;@Menu=x", "@Usuario", "pepe"},
        {"@UsuarioLogeado=ANA; @usuario= pepe ;@Password=a=b=c;@Caja= 7 ;@Menu=x", "@Menu", "x"},
    };
    for (const Case& c : table) {
        const auto v = ValorParametro(QString::fromUtf8(c.line), QString::fromUtf8(c.tag));
        if (!c.expected) {
            EXPECT_FALSE(v.has_value()) << c.line;
        } else {
            ASSERT_TRUE(v.has_value()) << c.line;
            EXPECT_EQ(*v, QString::fromUtf8(c.expected)) << c.line;
        }
    }
}

TEST(CadenaParametros, EveryPasswordTheReaderFindsIsMaskedInLogs)
{
    struct Case {
        const char* line;
        const char* password; // what the reader takes
        const char* masked;
    };
    const Case table[] = {
        {"@Usuario=sa@Password=hunter2;", "hunter2", "@Usuario=sa@Password=***;"}, // tag inside a value
        {"@Server=s;@PASSWORD=hunter2;", "hunter2", "@Server=s;@PASSWORD=***;"},   // any case
        {"@password  = hunter2 ;@Caja=1;", "hunter2", "@password  =***;@Caja=1;"}, // blanks before "="
        {"@DbName=d;@Password=hunter2", "hunter2", "@DbName=d;@Password=***"},     // up to the end
        {"x@Password=a=b@Caja=1;", "a=b@Caja=1", "x@Password=***;"},               // "=" and tags inside
        {"@Password=hunter 2\r\nmas;@Caja=1", "hunter 2\r\nmas", "@Password=***;@Caja=1"}, // up to ";" only
        {"@Password@Password=hunter2;", "hunter2", "@Password@Password=***;"},
        {"@Caja=1;@Password=;", "", "@Caja=1;@Password=***;"},
    };
    for (const Case& c : table) {
        const QString line = QString::fromUtf8(c.line);
        EXPECT_EQ(ValorParametro(line, QStringLiteral("@Password")).value_or(QStringLiteral("<none>")),
                  QString::fromUtf8(c.password))
            << c.line;
        EXPECT_EQ(platform::maskSecrets(line), QString::fromUtf8(c.masked)) << c.line;
    }
    // A tag that only holds the name is no password item.
    EXPECT_FALSE(ValorParametro(QStringLiteral("@PasswordOld=x;"), QStringLiteral("@Password")).has_value());
}
