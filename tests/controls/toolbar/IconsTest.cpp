#include "ToolbarFixtures.h"

#include <gtest/gtest.h>

using namespace toolbar;
using toolbartest::ContextFixture;

namespace {

void writePng(const QString& path, int w = 64, int h = 48)
{
    QDir().mkpath(QFileInfo(path).path());
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    ASSERT_TRUE(image.save(path, "PNG"));
}

struct Icons : ::testing::Test {
    ContextFixture fx;
    QString folder;
    Icons()
    {
        folder = fx.dir.file(QStringLiteral("img_menu/"));
        QDir().mkpath(folder);
    }
};

TEST_F(Icons, FolderCandidatesAreTriedInOrder)
{
    ContextFixture other;
    other.context.programFolder = other.dir.file(QStringLiteral("prog/"));
    other.context.moduleFolder = other.context.programFolder;
    IconStore store(other.context);
    // Neither the module nor the program folder exists: the program's img_menu all the same.
    EXPECT_EQ(store.CarpetaIconos(QString()), other.context.programFolder + QStringLiteral("img_menu/"));
    QDir().mkpath(other.context.programFolder);
    EXPECT_EQ(store.CarpetaIconos(QString()), other.context.programFolder);
    QDir().mkpath(other.context.programFolder + QStringLiteral("images/img_menu"));
    QDir().mkpath(other.context.programFolder + QStringLiteral("imagenes/img_menu"));
    const QString missing = other.dir.file(QStringLiteral("nowhere"));
    EXPECT_EQ(store.CarpetaIconos(missing),
              other.context.programFolder + QStringLiteral("imagenes/img_menu/"));
    QDir().mkpath(other.context.programFolder + QStringLiteral("img_menu"));
    EXPECT_EQ(store.CarpetaIconos(missing), other.context.programFolder + QStringLiteral("img_menu/"));
    const QString own = other.dir.file(QStringLiteral("own"));
    QDir().mkpath(own);
    EXPECT_EQ(store.CarpetaIconos(QStringLiteral("  ") + own + QStringLiteral(" ")), own + QLatin1Char('/'));
}

TEST_F(Icons, ItemFindsItsThreeFilesByUpperCasedKey)
{
    writePng(folder + QStringLiteral("NUEVO.png"));
    writePng(folder + QStringLiteral("NUEVO_over.png"));
    writePng(folder + QStringLiteral("NUEVO_dis.png"));
    writePng(folder + QStringLiteral("Cerrar.PNG"));
    ToolbarModel model(fx.context);
    model.AddItem(QStringLiteral("nuevo"), QStringLiteral("Nuevo"));
    model.AddItem(QStringLiteral("cerrar"), QStringLiteral("Cerrar"));
    const ToolbarItem& it = model.item(0);
    EXPECT_EQ(it.ArchivoIcono, folder + QStringLiteral("NUEVO.png"));
    EXPECT_EQ(it.ArchivoIconoOver, folder + QStringLiteral("NUEVO_over.png"));
    EXPECT_EQ(it.ArchivoIconoDis, folder + QStringLiteral("NUEVO_dis.png"));
    EXPECT_TRUE(it.TieneIcono);
    // Matched without regard to case when the exact name is missing.
    EXPECT_EQ(model.item(1).ArchivoIcono, folder + QStringLiteral("Cerrar.PNG"));
    EXPECT_TRUE(model.item(1).ArchivoIconoOver.isEmpty());
}

TEST_F(Icons, StateChoosesTheVariant)
{
    writePng(folder + QStringLiteral("A.png"));
    writePng(folder + QStringLiteral("A_over.png"));
    writePng(folder + QStringLiteral("A_dis.png"));
    writePng(folder + QStringLiteral("B.png"));
    writePng(folder + QStringLiteral("B_over.png"));
    ToolbarModel model(fx.context);
    model.AddItem(QStringLiteral("A"), QStringLiteral("A"));
    model.AddItem(QStringLiteral("B"), QStringLiteral("B"));
    const QString a = folder + QStringLiteral("A"), b = folder + QStringLiteral("B");
    struct Case {
        const char* name;
        int item;
        bool enabled;
        bool controlEnabled;
        bool hovered;
        QString expected;
    };
    const Case cases[] = {
        {"normal", 0, true, true, false, a + QStringLiteral(".png")},
        {"hovered", 0, true, true, true, a + QStringLiteral("_over.png")},
        {"disabled", 0, false, true, true, a + QStringLiteral("_dis.png")},
        {"control_disabled", 0, true, false, false, a + QStringLiteral("_dis.png")},
        {"disabled_without_dis_file", 1, false, true, true, b + QStringLiteral(".png")},
        {"hovered_second", 1, true, true, true, b + QStringLiteral("_over.png")},
    };
    for (const Case& c : cases) {
        const QString tag = model.item(c.item).Tag;
        model.settings().Enabled = true;
        model.SetItemEnabled(tag, true);
        model.FijarItemBajoMouse(c.hovered ? c.item : -1);
        model.SetItemEnabled(tag, c.enabled);
        model.settings().Enabled = c.controlEnabled;
        EXPECT_EQ(model.RutaIconoSegunEstado(c.item), c.expected) << c.name;
    }
}

TEST_F(Icons, MissingNormalFileShowsTheBaseGlyph)
{
    writePng(folder + QStringLiteral("GRABAR_over.png"));
    writePng(folder + QStringLiteral("GRABAR_dis.png"));
    ToolbarModel model(fx.context);
    model.AddItem(QStringLiteral("X"), QStringLiteral("x"));
    model.AddItem(QStringLiteral("grabar"), QStringLiteral("Grabar"));
    const ToolbarItem& it = model.item(1);
    EXPECT_FALSE(it.TieneIcono);
    EXPECT_TRUE(it.ArchivoIcono.isEmpty());
    EXPECT_FALSE(it.ArchivoIconoOver.isEmpty());
    EXPECT_EQ(model.face(1).basePicture, 6);
    EXPECT_TRUE(model.MuestraIcono(1));
}

TEST_F(Icons, CorruptPngIsRememberedAndNeverDecodedTwice)
{
    fx.writeFile(QStringLiteral("img_menu/BAD.png"), "this is no picture");
    IconStore store(fx.context);
    const QString path = folder + QStringLiteral("BAD.png");
    int w = -1, h = -1;
    EXPECT_TRUE(store.ExisteArchivoIcono(path));
    EXPECT_FALSE(store.TamanoImagen(path, w, h));
    EXPECT_EQ(w, 0);
    EXPECT_FALSE(store.TamanoImagen(path, w, h));
    EXPECT_TRUE(store.CargarImagenArchivo(path).isNull());
    EXPECT_EQ(store.decodeCount(), 1);
}

TEST_F(Icons, FileAddedLaterIsNotSeen)
{
    IconStore store(fx.context);
    const QString path = folder + QStringLiteral("LATE.png");
    EXPECT_FALSE(store.ExisteArchivoIcono(path));
    writePng(path);
    EXPECT_FALSE(store.ExisteArchivoIcono(path));
    EXPECT_FALSE(store.ExisteArchivoIcono(QString()));
}

TEST_F(Icons, EachFileAndSizeIsResampledOnce)
{
    const QString path = folder + QStringLiteral("BIG.png");
    writePng(path, 128, 96);
    IconStore store(fx.context);
    int w = 0, h = 0;
    ASSERT_TRUE(store.TamanoImagen(path, w, h));
    EXPECT_EQ(QSize(w, h), QSize(128, 96));
    EXPECT_TRUE(store.BitmapEscalado(path, 0, 10).isNull());
    const QImage first = store.BitmapEscalado(path, 42, 32);
    EXPECT_EQ(first.size(), QSize(42, 32));
    store.BitmapEscalado(path.toUpper(), 42, 32); // keys ignore case
    store.BitmapEscalado(path, 42, 32);
    EXPECT_EQ(store.resampleCount(), 1);
    store.BitmapEscalado(path, 21, 16);
    EXPECT_EQ(store.resampleCount(), 2);
}

} // namespace
