#include "editors/AppProfileSidebarView.h"

#include "editors/AppProfileRow.h"
#include "editors/ApplicationListModel.h"
#include "editors/ApplicationPickerDialog.h"
#include "editors/EditorColors.h"
#include "model/ConfigStore.h"
#include "platform/ApplicationCatalogue.h"
#include "platform/Platform.h"
#include "settings/OverlayScrollView.h"
#include "settings/SettingsSectionHeader.h"

#include <QApplication>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QVBoxLayout>

namespace {

// "添加应用" with its plus symbol, accent-coloured, faded to 0.82 while hovered; no chrome.
class AddButton : public QPushButton
{
public:
    explicit AddButton(QWidget *parent) : QPushButton(parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_Hover);
        setToolTip(QStringLiteral("添加应用独立配置"));
        setAccessibleName(QStringLiteral("添加应用"));
        setAccessibleDescription(QStringLiteral("添加应用独立配置"));
    }
    QSize sizeHint() const override
    {
        const QFontMetrics fm(EditorColors::font(13, QFont::DemiBold));
        return QSize(2 + 14 + 5 + fm.horizontalAdvance(QStringLiteral("添加应用")) + 2,
                     std::max(14, fm.height()) + 6);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor accent = EditorColors::accent(palette());
        accent.setAlphaF(underMouse() ? 0.82 : 1.0);
        const int h = height();
        // plus.circle at 14, semibold.
        const QRectF circle(2.75, h / 2.0 - 6.25, 12.5, 12.5);
        p.setPen(QPen(accent, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
        const QPointF c = circle.center();
        p.drawLine(QPointF(c.x() - 3.2, c.y()), QPointF(c.x() + 3.2, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 3.2), QPointF(c.x(), c.y() + 3.2));
        p.setFont(EditorColors::font(13, QFont::DemiBold));
        p.drawText(QRect(2 + 14 + 5, 0, width(), h), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("添加应用"));
        if (hasFocus()) {
            p.setPen(QPen(EditorColors::withOpacity(accent, 0.5), 1));
            p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
        }
    }
    bool event(QEvent *e) override
    {
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            update();
        return QPushButton::event(e);
    }
};

} // namespace

AppProfileSidebarView::AppProfileSidebarView(ConfigStore &store, Callbacks callbacks, QWidget *parent)
    : AppProfileSidebarView(store, std::move(callbacks), Collaborators{}, parent)
{
}

AppProfileSidebarView::AppProfileSidebarView(ConfigStore &store, Callbacks callbacks,
                                             Collaborators collaborators, QWidget *parent)
    : QWidget(parent), m_store(store), m_callbacks(std::move(callbacks)),
      m_applications(collaborators.applications ? *collaborators.applications
                                                : Platform::shared().applications()),
      m_chooseApplication(std::move(collaborators.chooseApplication))
{
    if (!m_chooseApplication) {
        m_chooseApplication = [this]() -> std::optional<Choice> {
            const auto chosen = ApplicationPickerDialog::chooseApplication(m_applications, window());
            if (!chosen)
                return std::nullopt;
            return Choice{chosen->applicationId, chosen->displayName};
        };
    }
    setAccessibleName(QStringLiteral("应用配置"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);

    m_add = new AddButton(this);
    connect(m_add, &QPushButton::clicked, this, &AppProfileSidebarView::addApplication);
    column->addWidget(new SettingsSectionHeader(QStringLiteral("应用配置"), m_add, this));

    m_scroll = new OverlayScrollView(this);
    auto *content = new QWidget;
    content->setAutoFillBackground(false);
    m_rowsLayout = new QVBoxLayout(content);
    m_rowsLayout->setContentsMargins(0, 0, 0, 0);
    m_rowsLayout->setSpacing(4);
    m_rowsLayout->addStretch(1);
    m_scroll->setContent(content);
    column->addWidget(m_scroll, 1);

    AppProfileRow::Config global;
    global.title = QStringLiteral("全局");
    global.subtitle = QStringLiteral("未单独配置的应用均适用");
    global.selection = ProfileSelection::defaultProfile();
    global.isGlobal = true;
    global.onSelect = [this] {
        if (m_callbacks.onSelectProfile)
            m_callbacks.onSelectProfile(ProfileSelection::defaultProfile());
    };
    m_globalRow = new AppProfileRow(global, content);
    m_globalRow->setConfigEnabled(true);
    m_rowsLayout->insertWidget(0, m_globalRow);

    connect(&m_store, &ConfigStore::appProfileBindingsChanged, this, &AppProfileSidebarView::rebuildRows);
    rebuildRows();
    setSelectedProfile(m_selected);
}

void AppProfileSidebarView::setSelectedProfile(const ProfileSelection &selection)
{
    m_selected = selection;
    m_globalRow->setSelectedProfile(selection);
    for (AppProfileRow *row : std::as_const(m_appRows))
        row->setSelectedProfile(selection);
}

void AppProfileSidebarView::addApplication()
{
    const auto chosen = m_chooseApplication();
    if (!chosen || chosen->applicationId.isEmpty())
        return;
    // A duplicate is ignored by the store, silently; the selection stays where it was.
    m_store.addAppProfile(chosen->applicationId, chosen->displayName);
}

QWidget *AppProfileSidebarView::blockFor(qsizetype index)
{
    const qsizetype block = index / RowsPerBlock;
    while (m_blocks.size() <= block) {
        auto *widget = new QWidget(m_scroll->widget());
        widget->setAutoFillBackground(false);
        auto *column = new QVBoxLayout(widget);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(m_rowsLayout->spacing());
        // After the global row and the blocks before it, before the stretch.
        m_rowsLayout->insertWidget(1 + m_blocks.size(), widget);
        m_blocks.append(widget);
    }
    return m_blocks.at(block);
}

void AppProfileSidebarView::rebuildRows()
{
    const QList<AppProfileBinding> bindings = m_store.appProfileBindings();

    // Rows of profiles that go serve profiles that come in the same change (a restore
    // replaces the whole list): far cheaper than removing and making thousands of rows.
    // In their order on screen, so that each mostly stays in its block.
    QList<AppProfileRow *> spare;
    qsizetype nextSpare = 0;
    {
        QSet<QUuid> staying;
        for (const AppProfileBinding &binding : bindings)
            staying.insert(binding.id);
        for (const QUuid &id : std::as_const(m_order)) {
            if (!staying.contains(id) && m_appRows.contains(id))
                spare << m_appRows.take(id);
        }
    }
    QHash<QUuid, AppProfileRow *> kept;
    QList<QUuid> order;
    for (const AppProfileBinding &binding : bindings) {
        if (kept.contains(binding.id))
            continue;
        AppProfileRow *row = m_appRows.take(binding.id);
        if (!row) {
            // Rows are keyed by the binding's id, so a row keeps its state as others come and go.
            AppProfileRow::Config config;
            config.title = binding.displayName;
            config.selection = ProfileSelection::app(binding.id);
            config.showsConfigToggle = true;
            const QUuid id = binding.id;
            config.onSelect = [this, id] {
                if (m_callbacks.onSelectProfile)
                    m_callbacks.onSelectProfile(ProfileSelection::app(id));
            };
            config.onSetConfigEnabled = [this, id](bool on) {
                if (m_callbacks.onSetConfigEnabled)
                    m_callbacks.onSetConfigEnabled(ProfileSelection::app(id), on);
            };
            config.onDelete = [this, id] {
                for (const AppProfileBinding &b : m_store.appProfileBindings())
                    if (b.id == id && m_callbacks.onRemoveProfile) {
                        m_callbacks.onRemoveProfile(b);
                        return;
                    }
            };
            if (nextSpare < spare.size()) {
                row = spare.at(nextSpare++);
                row->reassign(config, m_selected);
            } else {
                // Made in the block where it goes.
                row = new AppProfileRow(config, blockFor(order.size()));
                row->setSelectedProfile(m_selected);
            }
        }
        row->setTitle(binding.displayName);
        // Looked up again on every rebuild: an application installed since shows its icon.
        row->setIcon(ApplicationListModel::iconOrGeneric(m_applications, binding.bundleIdentifier));
        row->setConfigEnabled(binding.configEnabled);
        kept.insert(binding.id, row);
        order << binding.id;
    }
    // Rows of removed profiles that served no new one go once the event that removed
    // them has finished (it may be this row's own context menu).
    for (AppProfileRow *stale : std::as_const(m_appRows))
        spare << stale;
    // The new list is in place before any row hides: hiding the row with the focus makes
    // the window ask for the stops there and then.
    m_appRows = kept;
    m_order = order;
    // A row that stays keeps the focus while blocks hide and show their rows again.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (focused && !m_scroll->widget()->isAncestorOf(focused))
        focused = nullptr;
    for (qsizetype i = nextSpare; i < spare.size(); ++i) {
        AppProfileRow *gone = spare.at(i);
        gone->hide();
        if (QLayout *column = gone->parentWidget() ? gone->parentWidget()->layout() : nullptr)
            column->removeWidget(gone);
        gone->deleteLater();
    }
    for (qsizetype first = 0; first < m_order.size(); first += RowsPerBlock)
        placeBlock(first);
    if (focused && focused != QApplication::focusWidget() && focused->isVisible()) {
        bool gone = false;
        for (qsizetype i = nextSpare; i < spare.size() && !gone; ++i)
            gone = spare.at(i) == focused || spare.at(i)->isAncestorOf(focused);
        if (!gone)
            focused->setFocus(Qt::OtherFocusReason);
    }
    const qsizetype used = (m_order.size() + RowsPerBlock - 1) / RowsPerBlock;
    while (m_blocks.size() > used) {
        QWidget *block = m_blocks.takeLast();
        m_rowsLayout->removeWidget(block);
        block->hide();
        block->deleteLater();
    }
}

QList<QWidget *> AppProfileSidebarView::tabStops() const
{
    // Down the column: "添加应用", then each row followed by its switch. (Qt's focus chain
    // follows the order rows were made and moved between blocks, and putting it in order
    // with setTabOrder costs a walk of the chain per call: minutes for thousands of rows.)
    QList<QWidget *> stops{m_add};
    for (AppProfileRow *row : rows()) {
        stops << row;
        if (row->configSwitch())
            stops << row->configSwitch();
    }
    return stops;
}

void AppProfileSidebarView::placeBlock(qsizetype first)
{
    QWidget *block = blockFor(first);
    auto *column = static_cast<QVBoxLayout *>(block->layout());
    const qsizetype count = qMin(RowsPerBlock, m_order.size() - first);
    bool inPlace = column->count() == count;
    for (qsizetype i = 0; inPlace && i < count; ++i)
        inPlace = column->itemAt(int(i))->widget() == m_appRows.value(m_order.at(first + i));
    if (inPlace)
        return;
    // Rows that were here and are not any more wait hidden: a later block takes them.
    while (column->count() > 0) {
        QLayoutItem *item = column->takeAt(column->count() - 1);
        if (QWidget *w = item->widget())
            w->hide();
        delete item;
    }
    for (qsizetype i = 0; i < count; ++i) {
        AppProfileRow *row = m_appRows.value(m_order.at(first + i));
        if (row->parentWidget() != block)
            row->setParent(block);
        column->addWidget(row);
        row->show();
    }
    block->show();
}

QList<AppProfileRow *> AppProfileSidebarView::rows() const
{
    QList<AppProfileRow *> rows{m_globalRow};
    for (const QUuid &id : m_order) {
        if (AppProfileRow *row = m_appRows.value(id))
            rows << row;
    }
    return rows;
}

AppProfileRow *AppProfileSidebarView::rowFor(const ProfileSelection &selection) const
{
    if (selection.isDefault())
        return m_globalRow;
    return m_appRows.value(*selection.appID());
}
