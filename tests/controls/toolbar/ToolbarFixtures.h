/*
 * Shared helpers for the toolbar tests. ContextFixture fills a ToolbarContext that points at a
 * scratch folder and reads its environment live from the fixture's own hash. Because of that, a
 * test can edit env or write INI files at any time, and the next lookup sees the change.
 * CountingView records every redraw and click the model asks of its view. FixedMeasurer gives text
 * sizes that can be worked out by hand.
 */
#pragma once

#include "controls/toolbar/ToolbarLayout.h"
#include "controls/toolbar/ToolbarModel.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <memory>
#include <vector>

namespace toolbartest {

// A context in a scratch folder: no family INI unless a test writes one, a fixed environment, no library
// read unless a test adds it, 15 twips per pixel.
struct ContextFixture {
    testsupport::TempDir dir;
    // Tests add or remove entries here; the context reads the hash at each lookup, not once at
    // setup.
    QHash<QString, QString> env{{QStringLiteral("USERNAME"), QStringLiteral("ANA")},
                                {QStringLiteral("COMPUTERNAME"), QStringLiteral("PC1")}};
    toolbar::ToolbarContext context;

    ContextFixture()
    {
        // The trailing '/' matters because callers build paths by appending a file name, as in
        // programFolder + "otro.ini".
        context.programFolder = dir.path() + QLatin1Char('/');
        context.moduleFolder = context.programFolder;
        context.familyIniPath = dir.file(QStringLiteral("qelvix.ini"));
        // The lambda captures this, so a copied fixture's context would still read the original
        // fixture's hash.
        context.environment = [this](const QString& name) { return env.value(name); };
        context.identityUserName = [] { return QStringLiteral("ana"); };
        context.twipsPerPixel = 15;
    }

    void writeFile(const QString& relative, const QByteArray& bytes) const
    {
        const QString path = dir.file(relative);
        // Parent folders are created first, so relative paths such as "img_menu/NUEVO.png" can be
        // written.
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    }
    void writeIni(const QByteArray& text) const { writeFile(QStringLiteral("qelvix.ini"), text); }
};

// Counts what the model asks to redraw.
struct CountingView : toolbar::ToolbarView {
    int relayouts = 0;
    std::vector<int> repaints;
    std::vector<int> placements;
    QStringList clicks;
    std::vector<std::pair<QString, bool>> checks;
    void relayout() override { ++relayouts; }
    void repaintItem(int i) override { repaints.push_back(i); }
    void placeParts(int i) override { placements.push_back(i); }
    void itemClick(const QString& tag) override { clicks << tag; }
    void checkClick(const QString& caption, bool checked) override { checks.emplace_back(caption, checked); }
    // This counts only redraw requests; clicks and checks are kept apart.
    int total() const { return relayouts + static_cast<int>(repaints.size() + placements.size()); }
};

// 100 twips a character, 200 high.
struct FixedMeasurer : toolbar::TextMeasurer {
    double textWidth(const QString& text, const toolbar::CaptionFont&) const override
    {
        // For example, "Nuevo" measures 500 twips.
        return 100.0 * text.size();
    }
    double textHeight(const QString&, const toolbar::CaptionFont&) const override { return 200; }
};

} // namespace toolbartest
