#include "HttpTestServer.h"
#include "StartupFixture.h"

#include "mainwindow/ModMenuIconSync.h"

#include <QFile>

using namespace ModMenuIconSync;

namespace {

QByteArray encodedPath(const QString& name)
{
    return "/img_menu/" + CodificarUrl(name).toUtf8();
}

} // namespace

TEST(IconList, HoldsEveryButtonThriceSortedByUpperCaseNameAndTheLogoLast)
{
    const QStringList list = ListaIconos();
    ASSERT_EQ(list.size(), 184);
    EXPECT_EQ(list.last(), QStringLiteral("KESTLOGOBCO.png"));
    const qsizetype b = list.indexOf(QStringLiteral("buscar.png"));
    ASSERT_GE(b, 0);
    EXPECT_EQ(list.mid(b, 5),
              (QStringList{QStringLiteral("buscar.png"), QStringLiteral("BuscarTexto.png"),
                           QStringLiteral("BuscarTexto_dis.png"), QStringLiteral("BuscarTexto_over.png"),
                           QStringLiteral("buscar_dis.png")}));
    EXPECT_EQ(CodificarUrl(QStringLiteral("CAJA Y BANCOS_dis.png")),
              QStringLiteral("CAJA%20Y%20BANCOS_dis.png"));
}

TEST_F(StartupTest, IconsArriveFromTheServerWithBlanksEncodedAndFailuresListed)
{
    HttpTestServer server;
    const QStringList list = ListaIconos();
    for (const QString& name : list)
        if (name != QStringLiteral("EXCEL_over.png"))
            server.files.insert(encodedPath(name), name.toUtf8());
    ts.settings.set(QStringLiteral("MenuIcons"), QStringLiteral("ServerUrl"),
                    server.base() + QStringLiteral("/"));

    mainwindow::StartupSequence seq(session, globals, update, sink());
    seq.syncIcons(); // one file missing: no box

    const QString folder = ts.dir().file(QStringLiteral("img_menu"));
    QFile saved(folder + QStringLiteral("/CAJA Y BANCOS.png"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("CAJA Y BANCOS.png"));
    EXPECT_TRUE(server.requests.contains("/img_menu/CAJA%20Y%20BANCOS.png"));
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/EXCEL_over.png")));
    EXPECT_TRUE(logHas(QStringLiteral("menu icons: 183 of 184 saved")));
    EXPECT_TRUE(logHas(QStringLiteral("menu icons: not saved: EXCEL_over.png (http 404)")));
    EXPECT_EQ(server.userAgents.value(0), QByteArray("Mozilla/5.0"));
}

TEST_F(StartupTest, NothingFetchedShowsTheFailureListOnce)
{
    HttpTestServer server; // knows no file
    ts.settings.set(QStringLiteral("MenuIcons"), QStringLiteral("ServerUrl"), server.base());
    ts.op.expectMessage(QStringLiteral("KESTLOGOBCO.png (http 404)"), platform::OK);
    mainwindow::StartupSequence seq(session, globals, update, sink());
    seq.syncIcons();
    ASSERT_EQ(ts.op.prompts().size(), 1);
    EXPECT_EQ(ts.op.prompts().first().count(QStringLiteral("(http 404)")), 184);
}

TEST(IconDownload, RedirectsAreFollowedAndAnOldCopyStaysWhenTheNewOneFails)
{
    HttpTestServer server;
    server.redirects.insert("/img_menu/a.png", "/otra/a.png");
    server.files.insert("/otra/a.png", "nuevo");
    testsupport::TempDir dir;
    Options o;
    o.remoteFolder = server.base() + QStringLiteral("/img_menu");
    o.localFolder = dir.file(QStringLiteral("sub/img_menu")); // made when missing
    {
        QString fallos;
        EXPECT_TRUE(SincronizarIconos(o, fallos, {QStringLiteral("a.png")}));
        EXPECT_TRUE(fallos.isEmpty());
    }
    QFile old(o.localFolder + QStringLiteral("/b.png"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("viejo");
    old.close();
    QString fallos;
    EXPECT_TRUE(SincronizarIconos(o, fallos, {QStringLiteral("a.png"), QStringLiteral("b.png")}));
    EXPECT_EQ(fallos, QStringLiteral("b.png (http 404)"));
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("viejo"));
}

TEST(IconDownload, UnreachableServerFailsEveryFileWithStatusZero)
{
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const quint16 port = probe.serverPort();
    probe.close();
    testsupport::TempDir dir;
    Options o;
    o.remoteFolder = QStringLiteral("http://127.0.0.1:%1/img_menu").arg(port);
    o.localFolder = dir.file(QStringLiteral("img_menu"));
    QString fallos;
    EXPECT_FALSE(SincronizarIconos(o, fallos, {QStringLiteral("a.png"), QStringLiteral("b b.png")}));
    EXPECT_EQ(fallos, QStringLiteral("a.png (http 0)\r\nb b.png (http 0)"));
}
