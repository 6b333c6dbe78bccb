#pragma once

// An embedded database "EMPRESA" in a scratch folder, a connection of the test's own to prepare and
// inspect it, and a code search box connected to it.

#include "controls/codesearch/BusquedaCodigo.h"
#include "dbaccess/ado/Connection.h"
#include "dbaccess/ado/Recordset.h"
#include "support/ScriptedOperator.h"
#include "support/TempDir.h"

#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

class CodeSearchTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env_.dataFolder = dir_.path();
        db_ = std::make_unique<ado::Connection>(env_);
        const ado::Status st = db_->Open(connectionText());
        ASSERT_TRUE(st.ok()) << st.description().toStdString();
        exec("CREATE TABLE TA_CONFIGURACION (CLAVE nvarchar(50), GRUPO nvarchar(20), VALOR nvarchar(255), "
             "VALORAUX nvarchar(255))");
    }

    void TearDown() override
    {
        box_.reset();
        db_.reset();
    }

    static QString connectionText()
    {
        return QStringLiteral("Provider=SQLOLEDB;Server=sqlite;Database=EMPRESA;Uid=sa;Pwd=;");
    }

    void exec(const QString& sql)
    {
        const ado::Status st = db_->Execute(sql);
        ASSERT_TRUE(st.ok()) << sql.toStdString() << ": " << st.description().toStdString();
    }

    int count(const QString& table)
    {
        ado::Recordset rs;
        const ado::Status st = db_->Execute(QStringLiteral("SELECT COUNT(*) FROM ") + table, nullptr, &rs);
        EXPECT_TRUE(st.ok()) << st.description().toStdString();
        return st.ok() ? rs.value(0).toInt() : -1;
    }

    // Column values of a query, one "a|b" text per row.
    QStringList rows(const QString& sql)
    {
        QStringList out;
        ado::Recordset rs;
        const ado::Status st = db_->Execute(sql, nullptr, &rs);
        EXPECT_TRUE(st.ok()) << sql.toStdString() << ": " << st.description().toStdString();
        for (; st.ok() && !rs.Eof(); rs.MoveNext()) {
            QStringList cells;
            for (int i = 0; i < rs.Fields().Count(); ++i)
                cells << (rs.value(i).isNull() ? QStringLiteral("NULL") : rs.value(i).toString());
            out << cells.join(QLatin1Char('|'));
        }
        return out;
    }

    codesearch::BusquedaCodigo& box()
    {
        if (!box_) {
            box_ = std::make_unique<codesearch::BusquedaCodigo>(op_, env_);
            box_->setgConnString(connectionText());
            box_->setToday([] { return QDate(2024, 3, 14); });
        }
        return *box_;
    }

    // Sets the box up for a table; the caller's text may be rewritten.
    bool setUpFor(QString table) { return box().BusquedaDisponible(table); }

    // The codes the list shows.
    QStringList listedCodes()
    {
        QStringList codes;
        for (int i = 0; i < box().LstBusqueda->count(); ++i)
            codes << box().LstBusqueda->item(i)->data(codesearch::BusquedaCodigo::CodeRole).toString();
        return codes;
    }

    // Types a whole text as one change of the text box.
    void search(const QString& text)
    {
        box().TxtBusqueda->clear();
        box().TxtBusqueda->setText(text);
    }

    testsupport::TempDir dir_;
    ado::Environment env_;
    std::unique_ptr<ado::Connection> db_;
    testsupport::ScriptedOperator op_;
    std::unique_ptr<codesearch::BusquedaCodigo> box_;
};
