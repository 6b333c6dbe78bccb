/*
 * A lookup window that shows query results as a tree and returns one code or, with CheckBoxes, a
 * list of codes. build reads two columns from sql, three for families, and TreePlan places each
 * row under its parent. Families use the third column for the parent and other queries the code's
 * prefix. build then creates the items in plan order and keeps them in nodes_ for searching and
 * collecting. The search box jumps to the first node whose code or description starts with the
 * typed text, and 116 adds a filter and rebuilds. Aceptar turns the current or checked nodes into
 * ValorDevuelto or Valores before hiding.
 */
#include "lookup/Lib_FrmCons3Tree.h"

#include "dbaccess/DB_Dll.h"
#include "dialogs/StyleService.h"
#include "dialogs/Styling.h"
#include "lookup/Keys.h"
#include "lookup/LookupQuery.h"
#include "lookup/TreePlan.h"
#include "platform/Text.h"
#include "runtime/ReportaError.h"
#include "runtime/Session.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QHash>
#include <QKeyEvent>
#include <QPushButton>
#include <QScreen>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

namespace lookup {

namespace {

// Holds each item's TreePlan key; codeOf drops its first character to get the code.
constexpr int kKeyRole = Qt::UserRole;
constexpr int kFrameTop = 4095;
constexpr int kButtonHeight = 375;
constexpr int kFrameWidth = 6180;

// Sets every descendant but not the node itself; callers raise ticking_ first so these changes do
// not re-enter TreeV_NodeCheck.
void setSubtree(QTreeWidgetItem* node, Qt::CheckState state)
{
    for (int i = 0; i < node->childCount(); ++i) {
        node->child(i)->setCheckState(0, state);
        setSubtree(node->child(i), state);
    }
}

} // namespace

Lib_FrmCons3Tree::Lib_FrmCons3Tree(runtime::Session& session, dialogs::StyleService* style, QWidget* parent)
    : LookupWindow(parent,
                   Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      session_(session), style_(style)
{
    setObjectName(QStringLiteral("Lib_FrmCons3Tree"));
    setWindowTitle(QStringLiteral("Consulta..."));
    // The design size less the caption bar leaves the buttons' row and the right of the holders outside the
    // window: the client area is made to hold them.
    resize(px(kFrameWidth), px(kFrameTop + kButtonHeight + 60));
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());

    picFields = new QWidget(this);
    picFields->setObjectName(QStringLiteral("picFields"));
    place(picFields, 0, 0, 5955, 4185);
    CmbSearch = new QComboBox(picFields);
    CmbSearch->setObjectName(QStringLiteral("CmbSearch"));
    CmbSearch->setEditable(true);
    CmbSearch->setInsertPolicy(QComboBox::NoInsert);
    CmbSearch->setToolTip(QStringLiteral("F5 realiza nueva busqueda"));
    // The filter on the box routes Enter, 116 and the movement codes through eventFilter.
    CmbSearch->installEventFilter(this);
    place(CmbSearch, 0, 0, 5895, 315);
    TreeV = new QTreeWidget(picFields);
    TreeV->setObjectName(QStringLiteral("TreeV"));
    TreeV->setHeaderHidden(true);
    TreeV->setEditTriggers(QAbstractItemView::NoEditTriggers);
    place(TreeV, 0, 330, 5895, 3705);

    Frame1 = new QWidget(this);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    place(Frame1, 0, kFrameTop, kFrameWidth, kButtonHeight);
    const auto button = [this](QPushButton*& b, const char* name, const char* text, int left) {
        b = new QPushButton(QString::fromLatin1(text), Frame1);
        b->setObjectName(QLatin1String(name));
        // Only Aceptar is made default below; autoDefault off keeps a focused button from taking
        // Enter.
        b->setAutoDefault(false);
        place(b, left, 0, 1695, kButtonHeight);
    };
    button(CmdAceptar, "CmdAceptar", "&Aceptar", 120);
    button(CmdCancelar, "CmdCancelar", "&Cancelar", 2040);
    button(CmdNueva, "CmdNueva", "&Nueva Busqueda", 3915);
    CmdAceptar->setDefault(true);
    dialogs::setCancelButton(CmdCancelar);

    connect(CmdAceptar, &QPushButton::clicked, this, [this] { CmdAceptar_Click(); });
    connect(CmdCancelar, &QPushButton::clicked, this, [this] { CmdCancelar_Click(); });
    connect(CmdNueva, &QPushButton::clicked, this, [this] { CmdNueva_Click(); });
    connect(CmbSearch, &QComboBox::editTextChanged, this, [this] { CmbSearch_Change(); });
    connect(CmbSearch, &QComboBox::textActivated, this, [this] { CmbSearch_Change(); });
    connect(TreeV, &QTreeWidget::itemDoubleClicked, this, [this] { CmdAceptar_Click(); });
    // itemChanged fires for every change, including the check states build and setSubtree set;
    // ticking_ keeps the handler to the operator's own checks.
    connect(TreeV, &QTreeWidget::itemChanged, this, [this](QTreeWidgetItem* item, int column) {
        if (column == 0 && !ticking_ && CheckBoxes)
            TreeV_NodeCheck(item);
    });
}

Lib_FrmCons3Tree::~Lib_FrmCons3Tree() = default;

void Lib_FrmCons3Tree::applyTheme()
{
    if (!style_)
        return;
    bool flat = true;
    style_->AplicarEstilo(this, flat, -1);
}

bool Lib_FrmCons3Tree::familiesMode() const
{
    return sql.contains(QLatin1String("v_ta_familias"), Qt::CaseInsensitive);
}

void Lib_FrmCons3Tree::Form_Load()
{
    // Valores is emptied on every load, so the checked codes from an earlier accept are dropped on
    // a rebuild.
    Valores = QStringList{};
    build(familiesMode());
    applyTheme();
}

void Lib_FrmCons3Tree::ArmarTreeVFamilias()
{
    build(true);
}

void Lib_FrmCons3Tree::ArmarTreeVAutomatico()
{
    build(false);
}

void Lib_FrmCons3Tree::build(bool families)
{
    const QString routine = QStringLiteral("ArmarTreeVAutomatico");
    ticking_ = true;
    TreeV->clear();
    nodes_.clear();
    TreePlan plan;
    if (families) {
        // In families mode sql is rebuilt from the families query plus every stored family filter,
        // so filters survive each rebuild; otherwise the current sql is used as it is.
        sql = familiesQuery();
        for (int i = 0; i < familyFilters_.size(); ++i)
            sql = addCondition(sql, familyFilters_[i], i == 0);
    }
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    ado::Recordset rs;
    db.AbrirRecordset(sql, rs, &db.gCnn, 0, 1, -1, true);
    struct Row {
        QVariant code, description, relative;
    };
    QList<Row> rows;
    // An empty result leaves an empty tree; fewer than two columns also reports error 9 and reads
    // nothing.
    bool ok = rs.State() == ado::adStateOpen && !(rs.Bof() && rs.Eof());
    if (ok && rs.Fields().Count() < 2) {
        ModGlobal::ReportaError(
            session_, {9, QStringLiteral("Subíndice fuera del intervalo"), QStringLiteral("Consultas")},
            ModGlobal::BotonesError, routine);
        ok = false;
    }
    // All rows are read and the recordset closed before the tree is planned.
    for (; ok && !rs.Eof(); rs.MoveNext())
        rows << Row{rs.value(0), rs.value(1), families ? rs.value(2) : QVariant()};
    db.CierraRecordset(rs);

    for (const Row& row : rows) {
        const QString parent =
            families ? plan.familyParent(row.relative) : plan.prefixParent(TreePlan::keyOf(row.code));
        bool stop = false;
        // A row the plan rejects is reported as a null-code or duplicate-key error: Retry tries
        // the same add again, Ignore skips the row, and any other answer stops at that row.
        while (!plan.add(row.code, row.description, parent)) {
            const runtime::ErrorInfo error =
                row.code.isNull()
                    ? runtime::ErrorInfo{94, QStringLiteral("Uso no válido de Null"),
                                         QStringLiteral("Consultas")}
                    : runtime::ErrorInfo{35602, QStringLiteral("La clave no es única en la colección"),
                                         QStringLiteral("MSComctlLib")};
            const int answer = ModGlobal::ReportaError(session_, error, ModGlobal::BotonesError, routine);
            if (answer == platform::Retry)
                continue;
            stop = answer != platform::Ignore;
            break;
        }
        if (stop)
            break;
    }

    QHash<QString, QTreeWidgetItem*> items;
    for (const TreeNode& n : plan.nodes()) {
        // A parent key with no item yet makes the node top-level, since QHash::value gives null
        // for a missing key.
        QTreeWidgetItem* parent = items.value(n.parent);
        auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeV);
        item->setText(0, n.text);
        item->setData(0, kKeyRole, n.key);
        if (CheckBoxes)
            item->setCheckState(0, Qt::Unchecked);
        items.insert(n.key, item);
        nodes_ << item;
    }
    if (!nodes_.isEmpty())
        nodes_.first()->setExpanded(true);
    ticking_ = false;
}

QTreeWidgetItem* Lib_FrmCons3Tree::node(const QString& key) const
{
    for (QTreeWidgetItem* n : nodes_)
        if (n->data(0, kKeyRole).toString() == key)
            return n;
    return nullptr;
}

QString Lib_FrmCons3Tree::codeOf(const QTreeWidgetItem* node)
{
    // A null node gives an empty code; a key "K12" gives "12".
    return node ? node->data(0, kKeyRole).toString().mid(1) : QString();
}

void Lib_FrmCons3Tree::CmbSearch_Change()
{
    const QString typed = CmbSearch->currentText();
    for (QTreeWidgetItem* n : nodes_) {
        const QString text = n->text(0);
        // Text before the first '-' is the code and the rest the description; a node without '-'
        // has an empty code, which every search text starting empty matches, so an empty search
        // picks the first node.
        const int dash = int(text.indexOf(QLatin1Char('-')));
        const QString code = dash < 0 ? QString() : text.left(dash).trimmed();
        const QString description = (dash < 0 ? text : text.mid(dash + 1)).trimmed();
        if (code.startsWith(typed, Qt::CaseInsensitive) ||
            description.startsWith(typed, Qt::CaseInsensitive)) {
            TreeV->setCurrentItem(n);
            TreeV->scrollToItem(n);
            return;
        }
    }
}

void Lib_FrmCons3Tree::CmbSearch_KeyDown(int keyCode)
{
    if (keyCode == 116) {
        const QString condition = treeFilterCondition(CmbSearch->currentText());
        // In families mode the filter is stored for build to apply to a fresh families query;
        // otherwise it goes straight into sql. filtersAdded_ counts it either way.
        if (familiesMode())
            familyFilters_ << condition;
        else
            sql = addCondition(sql, condition, filtersAdded_ == 0);
        ++filtersAdded_;
        CmbSearch->setEditText(QString());
        Form_Load();
        return;
    }
    // Movement codes only give the tree focus; they do not move its current node.
    if (keyCode == 40 || keyCode == 38 || keyCode == 34 || keyCode == 33)
        TreeV->setFocus();
}

bool Lib_FrmCons3Tree::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the box accepts, and 116 and the movement codes go to CmbSearch_KeyDown; all other
    // keys and events reach the box.
    if (watched == CmbSearch && event->type() == QEvent::KeyPress) {
        const int code = platformKeyCode(static_cast<QKeyEvent*>(event));
        if (code == 13) {
            CmdAceptar_Click();
            return true;
        }
        if (code == 116 || code == 40 || code == 38 || code == 34 || code == 33) {
            CmbSearch_KeyDown(code);
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void Lib_FrmCons3Tree::TreeV_NodeCheck(QTreeWidgetItem* node)
{
    // Every descendant takes the node's state, however deep.
    ticking_ = true;
    setSubtree(node, node->checkState(0));
    ticking_ = false;
}

std::optional<QVariant> Lib_FrmCons3Tree::lookupValue(const QString& table, const QString& column,
                                                      const QString& code)
{
    dbaccess::DB_Dll& db = session_.gBaseDatos();
    ado::Recordset rs;
    // nullopt means the code is not in the table; a found row whose CampoDevuelto is null or
    // invalid gives an empty string, so callers can tell the two apart.
    if (!db.ExisteEnTabla(table, code, column, &rs, 8, QString(), true))
        return std::nullopt;
    const QVariant v = rs.value(CampoDevuelto);
    db.CierraRecordset(rs);
    return v.isNull() || !v.isValid() ? QVariant(QString()) : v;
}

void Lib_FrmCons3Tree::CmdAceptar_Click()
{
    const QString field = CampoDevuelto.trimmed().toUpper();
    const auto is = [&field](const char* name) { return field == QLatin1String(name); };
    // Single choice looks the current node's code up by the returned field, trying cost centres
    // before accounts for CODIGO; a code found nowhere returns an empty string, and any other
    // field hides without setting ValorDevuelto.
    if (!CheckBoxes) {
        const QString code = codeOf(TreeV->currentItem());
        std::optional<QVariant> value;
        if (is("IDFAMILIA")) {
            value = lookupValue(QStringLiteral("@admin_V_TA_FAMILIAS"), QStringLiteral("IDFAMILIA"), code);
        } else if (is("IDPOSICION")) {
            value = lookupValue(QStringLiteral("MA_POSICIONES"), QStringLiteral("IDPOSICION"), code);
        } else if (is("CODIGO")) {
            value = lookupValue(QStringLiteral("TA_CCOSTO"), QStringLiteral("CODIGO"), code);
            if (!value)
                value = lookupValue(QStringLiteral("MA_CUENTAS"), QStringLiteral("CODIGO"), code);
        } else {
            hide();
            return;
        }
        ValorDevuelto = value ? *value : QVariant(QString());
        hide();
        return;
    }
    // With check boxes, IDFAMILIA and CODIGO return the checked codes as they are, IDPOSICION
    // returns the looked-up values and skips codes not found, and other fields add nothing.
    if (!Valores)
        Valores = QStringList{};
    for (QTreeWidgetItem* n : nodes_) {
        if (n->checkState(0) != Qt::Checked)
            continue;
        const QString code = codeOf(n);
        if (is("IDFAMILIA") || is("CODIGO")) {
            Valores->append(code.trimmed());
        } else if (is("IDPOSICION")) {
            if (const auto v =
                    lookupValue(QStringLiteral("MA_POSICIONES"), QStringLiteral("IDPOSICION"), code))
                Valores->append(platform::text::nullSafe(*v));
        }
    }
    hide();
}

void Lib_FrmCons3Tree::CmdNueva_Click()
{
    // Rebuilds with the current sql and stored filters; the search text is left as it is.
    build(familiesMode());
}

void Lib_FrmCons3Tree::Form_Unload()
{
    TreeV->clear();
    nodes_.clear();
}

} // namespace lookup
