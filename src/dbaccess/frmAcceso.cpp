#include "dbaccess/frmAcceso.h"

#include "dbaccess/DB_Dll.h"
#include "dbaccess/SqlLiterals.h"
#include "platform/Headless.h"
#include "platform/Paths.h"
#include "platform/Services.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QStandardPaths>

namespace dbaccess {

namespace {

// Errors Registrar goes past: closing a closed connection and the old service-control numbers.
bool ignoredRegistrationError(int number)
{
    return number == 3704 || number == 1056 || number == 440 || number == 20480 || number == -2147023840;
}

QString programTitle()
{
    const QString title = QCoreApplication::applicationName().trimmed();
    return title.isEmpty() ? QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName() : title;
}

// One argument of an Exec line: quoted, with the characters the desktop entry format reserves escaped.
QString execArgument(const QString& text)
{
    QString out;
    for (QChar c : text) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
            out += QStringLiteral("\\\\");
        if (c == QLatin1Char('%'))
            out += QLatin1Char('%');
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r'))
            continue;
        out += c;
    }
    return QLatin1Char('"') + out + QLatin1Char('"');
}

} // namespace

bool DbDllAccessConnection::testOpen(const QString& connectionText)
{
    if (main_.gOpenFlag)
        main_.gCnn.Close();
    if (!main_.link().open(main_.gCnn, connectionText).ok())
        return false;
    main_.gCnn.Close();
    return true;
}

bool DbDllAccessConnection::openTypedLogin(const QString& server, const QString& user,
                                           const QString& password, const QString& database)
{
    if (main_.gOpenFlag)
        main_.gCnn.Close();
    main_.gServidor = server;
    main_.gUsuario = user;
    main_.gUserPassWord = password;
    main_.gDBName = database;
    main_.OpenServerADODB(false, 3, QString(), true, true);
    return main_.gOpenFlag;
}

void DbDllAccessConnection::closeMain()
{
    if (main_.gCnn.State() != ado::adStateClosed)
        main_.gCnn.Close();
}

AccesoModel::AccesoModel(platform::Services& services, AccessConnection& connection,
                         const QString& programFolder, const QString& desktopFolder)
    : services_(services), connection_(connection), programFolder_(programFolder),
      desktopFolder_(desktopFolder)
{
}

QString AccesoModel::prompt(Box box)
{
    switch (box) {
    case UserId:
        return QStringLiteral("Ingrese el usuario");
    case DbName:
        return QStringLiteral("ingrese el nombre de la base de datos");
    case Servidor:
        return QStringLiteral("ingrese el nombre del servidor e instancia");
    default:
        return {};
    }
}

QString& AccesoModel::text(Box box)
{
    switch (box) {
    case UserId:
        return TxtUserId;
    case UserPassword:
        return TxtUserPassword;
    case DbName:
        return TxtDbName;
    case Servidor:
        return TxtServidor;
    default:
        return TxtPuerto;
    }
}

void AccesoModel::Load()
{
    llenarlist();
    for (Box b : {UserId, UserPassword, DbName, Servidor})
        MensajeInicial(b);
}

void AccesoModel::llenarlist()
{
    listFile_ = registeredConnectionsFile(programFolder_);
    lstBases.clear();
    lstIndex = -1;
    for (;;) {
        QList<RegisteredConnection> lines;
        const ado::Status st = readRegisteredConnections(listFile_, &lines);
        if (st.ok()) {
            for (const RegisteredConnection& line : lines)
                if (!line.nombre.trimmed().isEmpty())
                    lstBases << line.nombre;
            break;
        }
        platform::ErrorRequest req;
        req.number = st.number();
        req.description = st.description();
        req.routine = QStringLiteral("FormLoad");
        req.automaticAnswer = platform::Abort;
        if (services_.op.errorDialog(req) != platform::Retry)
            break;
    }
    if (!lstBases.isEmpty()) {
        lstIndex = 0;
        AsignarDatosBase();
    }
}

bool AccesoModel::DatosBase(const QString& Nombre)
{
    if (listFile_.isEmpty() || !QFileInfo::exists(listFile_))
        return false;
    QList<RegisteredConnection> lines;
    const ado::Status st = readRegisteredConnections(listFile_, &lines);
    if (!st.ok()) {
        platform::ErrorRequest req;
        req.number = st.number();
        req.description = st.description();
        req.routine = QStringLiteral("DatosBase");
        services_.op.errorDialog(req);
        return false;
    }
    for (const RegisteredConnection& line : lines) {
        if (line.nombre.trimmed() == Nombre.trimmed()) {
            resolvedServer_ = line.servidor;
            resolvedDatabase_ = line.base;
            return true;
        }
    }
    return false;
}

void AccesoModel::AsignarDatosBase()
{
    if (lstIndex < 0 || lstIndex >= lstBases.size())
        return;
    DatosBase(lstBases.at(lstIndex).trimmed());
    QString server = resolvedServer_;
    const int colon = server.indexOf(QLatin1Char(':'));
    if (colon >= 0) {
        port_ = server.mid(colon + 1);
        server = server.trimmed().toUpper();
        server = server.left(server.indexOf(QLatin1Char(':')));
    }
    TxtServidor = server;
    TxtUserId.clear();
    TxtUserPassword.clear();
    TxtDbName = resolvedDatabase_;
    TxtPuerto = port_;
}

bool AccesoModel::MensajeInicial(Box box)
{
    QString& t = text(box);
    const QString p = prompt(box);
    if (t == p || t.trimmed().isEmpty()) {
        t = p;
        return true;
    }
    return false;
}

QString AccesoModel::connectionKey() const
{
    QString server = TxtServidor.trimmed().toUpper();
    const int colon = server.indexOf(QLatin1Char(':'));
    if (colon >= 0)
        server = server.left(colon);
    return server + QStringLiteral(" / ") + TxtDbName.trimmed().toUpper();
}

void AccesoModel::Conectar()
{
    Aceptar = true;
    // Registering the first connection refills the list, and its first row empties the user and password
    // boxes: the operator signs in as the user typed, not as nobody.
    const QString user = TxtUserId;
    const QString password = TxtUserPassword;
    RegistrarBases();
    TxtUserId = user;
    TxtUserPassword = password;
    hidden = true;
}

void AccesoModel::Cancelar()
{
    Aceptar = false;
    hidden = true;
}

void AccesoModel::RegistrarBases()
{
    if (!QFileInfo::exists(registeredConnectionsFile(programFolder_)))
        Registrar();
}

bool AccesoModel::ExisteBaseDeDatos(const QString& Servidor, const QString& Dbname, const QString& Usuario,
                                    const QString& Password, const QString& Proveedor)
{
    const QString text = QStringLiteral("PROVIDER=") + Proveedor + QStringLiteral(";Server=") + Servidor +
                         QStringLiteral(";Database =") + Dbname + QStringLiteral(";UId=") + Usuario +
                         QStringLiteral(";Pwd=") + Password + QStringLiteral(";");
    return connection_.testOpen(text);
}

void AccesoModel::Registrar()
{
    const QString key = connectionKey();
    resolvedServer_.clear();
    DatosBase(key);
    if (!resolvedServer_.trimmed().isEmpty()) {
        services_.op.message(QStringLiteral("La conexion que intenta registrar ya existe "),
                             platform::style::Information | platform::style::OkOnly,
                             QStringLiteral("Atencion"), platform::OK);
        return;
    }
    const double port = sql::leadingNumber(TxtPuerto);
    port_ = sql::formatNumber(port == 0 ? 1433 : port);
    for (Box b : {Servidor, UserId, UserPassword, DbName})
        text(b) = text(b).trimmed();
    const QString server = TxtServidor;

    auto registerIt = [&]() {
        const ado::Status st = RegistraBase(programFolder_, key, TxtDbName, TxtDbName, TxtDbName, server,
                                            QString(), false, services_.codec);
        if (!st.ok() && !ignoredRegistrationError(st.number())) {
            const QString number =
                (st.number() >= 0 ? QStringLiteral(" ") : QString()) + QString::number(st.number());
            services_.op.message(QStringLiteral("SQL Server start failed.  \rSQL-DMO error:  ") + number +
                                     QStringLiteral(" ") + st.description(),
                                 platform::style::OkOnly, programTitle(), platform::OK);
        }
    };
    const QString db = TxtDbName.toUpper();
    if (ExisteBaseDeDatos(server, db, db, db, QStringLiteral("SQLOLEDB"))) {
        registerIt();
    } else if (connection_.openTypedLogin(TxtServidor, TxtUserId, TxtUserPassword, TxtDbName)) {
        registerIt();
    } else {
        services_.op.message(QStringLiteral("NO SE PUDO CONECTAR AL SERVIDOR ") + TxtServidor +
                                 QStringLiteral(" VERIFIQUE EL NOMBRE DE USUARIO Y PASSWORD INGRESADO"),
                             platform::style::Information | platform::style::OkOnly,
                             QStringLiteral("AVISO AL OPERADOR"), platform::OK);
        return;
    }

    const QString helperName = services_.settings.text(
        QStringLiteral("Programs"), QStringLiteral("OdbcHelper"), QStringLiteral("ODBC.exe"));
    const QString helper = platform::withTrailingSeparator(programFolder_) + helperName;
    if (QFileInfo::exists(helper)) {
        platform::LaunchRequest req;
        req.program = helper;
        req.arguments = {QStringLiteral("Server=") + server + QStringLiteral(";DB=") + TxtDbName +
                         QStringLiteral(";")};
        req.minimized = true;
        services_.launcher.start(req);
    }
    connection_.closeMain();
    llenarlist();
}

QString AccesoModel::shortcutArguments() const
{
    return QStringLiteral(" ; @server=") + TxtServidor + QStringLiteral("; @dbname=") + TxtDbName +
           QStringLiteral("; @usuario=") + TxtUserId +
           QStringLiteral("; @Password=; @ParametroAdicional=; ") + QStringLiteral("druv@") +
           QStringLiteral(" ; @UsuarioLogeado = ; @Caja=;");
}

QString AccesoModel::shortcutPath() const
{
    return platform::withTrailingSeparator(desktopFolder_) + programTitle() + QStringLiteral(".desktop");
}

void AccesoModel::CrearAccesoDirecto()
{
    const QString path = shortcutPath();
    if (QFileInfo::exists(path)) {
        services_.op.message(QStringLiteral("El acceso directo ya existe."),
                             platform::style::Information | platform::style::OkOnly,
                             QStringLiteral("Acceso Directo"), platform::OK);
        return;
    }
    const QString entry =
        desktopEntry(programTitle(), QCoreApplication::applicationFilePath(), shortcutArguments());
    QSaveFile file(path);
    const QByteArray bytes = entry.toUtf8();
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        services_.op.message(QStringLiteral("Se ha producido un error: ") + file.errorString(),
                             platform::style::Critical | platform::style::OkOnly, QStringLiteral("Error"),
                             platform::OK);
    } else {
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOwner);
    }
    services_.op.message(QStringLiteral("Acceso directo creado correctamente en el escritorio."),
                         platform::style::Information | platform::style::OkOnly,
                         QStringLiteral("Acceso Directo"), platform::OK);
}

QString AccesoModel::webSite() const
{
    return services_.settings.text(QStringLiteral("Access"), QStringLiteral("WebSite"), QString());
}

void AccesoModel::abrirSitio()
{
    if (!webSite().isEmpty())
        services_.launcher.openDocument(webSite());
}

QString desktopEntry(const QString& name, const QString& target, const QString& argument)
{
    QString clean = name;
    clean.remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
    return QStringLiteral("[Desktop Entry]\nType=Application\nName=") + clean + QStringLiteral("\nExec=") +
           execArgument(target) + QLatin1Char(' ') + execArgument(argument) + QStringLiteral("\nIcon=") +
           target + QStringLiteral("\nTerminal=false\n");
}

frmAcceso::frmAcceso(AccesoModel& model, const std::function<void(QWidget*)>& styler, QWidget* parent)
    : QDialog(parent), model_(model)
{
    setObjectName(QStringLiteral("frmAcceso"));
    setWindowTitle(QStringLiteral("Control de Acceso"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setModal(true);
    resize(579, 313); // 8685 x 4695 twips

    auto* grid = new QGridLayout(this);
    buildHeader(grid);
    buildLoginBoxes(grid);
    buildButtons(grid);
    connectButtons();
    connectList();
    connectBoxes();

    TxtUserId->installEventFilter(this);
    refresh();
    if (styler)
        styler(this);
}

void frmAcceso::buildHeader(QGridLayout* grid)
{
    auto* title = new QLabel(QStringLiteral("Control de Acceso"), this);
    title->setObjectName(QStringLiteral("Label1_2"));
    title->setAlignment(Qt::AlignCenter);
    title->setStyleSheet(QStringLiteral("background:black;color:white;font-weight:bold;"));
    grid->addWidget(title, 0, 0, 1, 4);
    auto* brand = new QLabel(QStringLiteral("KESTRIX"), this);
    brand->setObjectName(QStringLiteral("Label7"));
    brand->setAlignment(Qt::AlignCenter);
    QFont f(QStringLiteral("Tahoma"), 24);
    f.setBold(true);
    brand->setFont(f);
    grid->addWidget(brand, 1, 0, 1, 4);
    Label8 = new QLabel(this);
    Label8->setObjectName(QStringLiteral("Label8"));
    Label8->setAlignment(Qt::AlignCenter);
    grid->addWidget(Label8, 2, 0, 1, 4);
    Label8->setText(
        QStringLiteral("<a href=\"site\" style=\"color:blue\">%1</a>").arg(model_.webSite().toHtmlEscaped()));
    Label8->setVisible(!model_.webSite().isEmpty());
    Label8->setCursor(Qt::PointingHandCursor);
    connect(Label8, &QLabel::linkActivated, this, [this] { model_.abrirSitio(); });

    auto* auth = new QLabel(QStringLiteral("AUTENTICACION"), this);
    auth->setObjectName(QStringLiteral("Label1_0"));
    grid->addWidget(auth, 3, 0, 1, 2);
    auto* listed = new QLabel(QStringLiteral("Conexiones registradas"), this);
    listed->setObjectName(QStringLiteral("Label1_1"));
    grid->addWidget(listed, 3, 2, 1, 2);
}

void frmAcceso::buildLoginBoxes(QGridLayout* grid)
{
    auto line = [this](const char* name, const QString& tip) {
        auto* e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setToolTip(tip);
        return e;
    };
    TxtUserId = line("TxtUserId", QStringLiteral("Ingrese el nombre de usuario"));
    TxtUserPassword = line("TxtUserPassword", QStringLiteral("Ingrese la contrasena"));
    TxtUserPassword->setEchoMode(QLineEdit::Password);
    TxtDbName = line("TxtDbName", QStringLiteral("ingrese el nombre de la base de datos"));
    TxtServidor = line("TxtServidor", QStringLiteral("ingrese el nombre del servidor e instancia"));
    TxtPuerto = line("TxtPuerto", QStringLiteral("Ingrese el Puerto "));
    CboPlataformaDB = new QComboBox(this);
    CboPlataformaDB->setObjectName(QStringLiteral("CboPlataformaDB"));
    CboPlataformaDB->addItems({QStringLiteral("SQL Server"), QStringLiteral("ORACLE")});

    const char* labels[] = {"Usuario", "Contrasena", "Base de datos", "Servidor", "Plataforma"};
    QWidget* boxes[] = {TxtUserId, TxtUserPassword, TxtDbName, TxtServidor, CboPlataformaDB};
    for (int i = 0; i < 5; ++i) {
        auto* l = new QLabel(QString::fromLatin1(labels[i]), this);
        l->setObjectName(QStringLiteral("Label%1").arg(i + 2));
        grid->addWidget(l, 4 + i, 0);
        grid->addWidget(boxes[i], 4 + i, 1);
    }
    grid->addWidget(TxtPuerto, 8, 1);
    grid->addWidget(CboPlataformaDB, 9, 1);
}

void frmAcceso::buildButtons(QGridLayout* grid)
{
    lstBases = new QListWidget(this);
    lstBases->setObjectName(QStringLiteral("lstBases"));
    lstBases->setFont(QFont(QStringLiteral("Segoe UI"), 9));
    grid->addWidget(lstBases, 4, 2, 4, 2);
    CmdRegistrar = new QPushButton(QStringLiteral("Registrar"), this);
    CmdRegistrar->setObjectName(QStringLiteral("CmdRegistrar"));
    CmdLineaComando = new QPushButton(QStringLiteral("Crear Acceso Directo"), this);
    CmdLineaComando->setObjectName(QStringLiteral("CmdLineaComando"));
    grid->addWidget(CmdRegistrar, 8, 2);
    grid->addWidget(CmdLineaComando, 8, 3);
    bcAceptar = new QPushButton(QStringLiteral("Conectar"), this);
    bcAceptar->setObjectName(QStringLiteral("bcAceptar"));
    bcCancelar = new QPushButton(QStringLiteral("Cancelar"), this);
    bcCancelar->setObjectName(QStringLiteral("bcCancelar"));
    QFont bold = bcAceptar->font();
    bold.setBold(true);
    bcAceptar->setFont(bold);
    bcCancelar->setFont(bold);
    grid->addWidget(bcAceptar, 10, 2);
    grid->addWidget(bcCancelar, 10, 3);
    bcAceptar->setAutoDefault(false);
    bcCancelar->setAutoDefault(false);
}

void frmAcceso::connectButtons()
{
    connect(bcAceptar, &QPushButton::clicked, this, [this] { run([this] { model_.Conectar(); }); });
    connect(bcCancelar, &QPushButton::clicked, this, [this] { run([this] { model_.Cancelar(); }); });
    connect(CmdRegistrar, &QPushButton::clicked, this, [this] { run([this] { model_.Registrar(); }); });
    connect(CmdLineaComando, &QPushButton::clicked, this,
            [this] { run([this] { model_.CrearAccesoDirecto(); }); });
}

void frmAcceso::connectList()
{
    connect(lstBases, &QListWidget::itemClicked, this, [this] {
        run([this] {
            model_.lstIndex = lstBases->currentRow();
            model_.AsignarDatosBase();
        });
    });
    connect(lstBases, &QListWidget::itemDoubleClicked, this, [this] {
        run([this] {
            model_.lstIndex = lstBases->currentRow();
            model_.AsignarDatosBase();
            model_.Conectar();
        });
    });
    connect(lstBases, &QListWidget::currentRowChanged, this, [this](int row) {
        if (refreshing_ || row < 0)
            return;
        run([this, row] {
            model_.lstIndex = row;
            model_.AsignarDatosBase();
        });
    });
}

void frmAcceso::connectBoxes()
{
    const std::pair<QLineEdit*, AccesoModel::Box> watched[] = {{TxtUserPassword, AccesoModel::UserPassword},
                                                               {TxtDbName, AccesoModel::DbName},
                                                               {TxtServidor, AccesoModel::Servidor}};
    for (const auto& [e, box] : watched)
        connect(e, &QLineEdit::textChanged, this, [this, box = box] { boxChanged(box); });
    // Enter moves on to the next box, and from the server box to Conectar.
    connect(TxtUserId, &QLineEdit::returnPressed, TxtUserPassword, qOverload<>(&QWidget::setFocus));
    connect(TxtUserPassword, &QLineEdit::returnPressed, TxtDbName, qOverload<>(&QWidget::setFocus));
    connect(TxtDbName, &QLineEdit::returnPressed, TxtServidor, qOverload<>(&QWidget::setFocus));
    connect(TxtServidor, &QLineEdit::returnPressed, bcAceptar, qOverload<>(&QWidget::setFocus));
}

bool frmAcceso::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == TxtUserId && event->type() == QEvent::FocusIn)
        boxChanged(AccesoModel::UserId);
    return QDialog::eventFilter(watched, event);
}

QLineEdit* frmAcceso::edit(AccesoModel::Box box) const
{
    switch (box) {
    case AccesoModel::UserId:
        return TxtUserId;
    case AccesoModel::UserPassword:
        return TxtUserPassword;
    case AccesoModel::DbName:
        return TxtDbName;
    case AccesoModel::Servidor:
        return TxtServidor;
    default:
        return TxtPuerto;
    }
}

void frmAcceso::refresh()
{
    refreshing_ = true;
    for (auto box : {AccesoModel::UserId, AccesoModel::UserPassword, AccesoModel::DbName,
                     AccesoModel::Servidor, AccesoModel::Other})
        edit(box)->setText(model_.text(box));
    CboPlataformaDB->setCurrentIndex(model_.CboPlataformaDB);
    if (QStringList current; lstBases->count() != model_.lstBases.size() || [&] {
            for (int i = 0; i < lstBases->count(); ++i)
                current << lstBases->item(i)->text();
            return current != model_.lstBases;
        }()) {
        lstBases->clear();
        lstBases->addItems(model_.lstBases);
    }
    lstBases->setCurrentRow(model_.lstIndex);
    refreshing_ = false;
    if (model_.hidden)
        done(model_.Aceptar ? QDialog::Accepted : QDialog::Rejected);
}

void frmAcceso::pull()
{
    for (auto box : {AccesoModel::UserId, AccesoModel::UserPassword, AccesoModel::DbName,
                     AccesoModel::Servidor, AccesoModel::Other})
        model_.text(box) = edit(box)->text();
    model_.CboPlataformaDB = CboPlataformaDB->currentIndex();
}

void frmAcceso::run(const std::function<void()>& action)
{
    pull();
    action();
    refresh();
}

void frmAcceso::boxChanged(AccesoModel::Box box)
{
    if (refreshing_)
        return;
    pull();
    if (model_.MensajeInicial(box)) {
        QLineEdit* e = edit(box);
        refreshing_ = true;
        e->setText(model_.text(box));
        e->setSelection(0, int(model_.text(box).trimmed().size()));
        refreshing_ = false;
    }
}

void installAccessDialog(DB_Dll& main, std::function<void(QWidget*)> styler)
{
    main.setConnectionDialog([&main, styler](AccessRequest& req) {
        // Without a screen nobody can answer the dialog: it counts as cancelled.
        if (platform::runsHeadless())
            return false;
        DbDllAccessConnection connection(main);
        const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
        AccesoModel model(main.services(), connection, main.services().settings.programFolder(), desktop);
        model.Load();
        model.TxtDbName = req.TxtDbName;
        model.TxtServidor = req.TxtServidor;
        model.TxtUserId = req.TxtUserId;
        model.TxtUserPassword = req.TxtUserPassword;
        model.CboPlataformaDB = 0;
        frmAcceso dialog(model, styler);
        dialog.exec();
        req.TxtDbName = model.TxtDbName;
        req.TxtServidor = model.TxtServidor;
        req.TxtUserId = model.TxtUserId;
        req.TxtUserPassword = model.TxtUserPassword;
        req.CboPlataformaDB = model.CboPlataformaDB;
        req.Aceptar = model.Aceptar;
        return model.Aceptar;
    });
}

} // namespace dbaccess
