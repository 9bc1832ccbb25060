/*
 * Assembles the settings window and connects its parts to the model. The constructor makes the
 * bars, columns, dividers and presenters and gives the model its file panels; the setters fill the
 * empty hosts afterwards. No layout manages the top level: relayout places each part by hand from
 * the metrics, on every resize. Tab follows a reading order that is computed afresh at each step
 * instead of Qt's own chain. Showing and hiding the window tell the model when it appears and
 * disappears.
 */
#include "settings/SettingsWindowView.h"

#include "model/ConfigStore.h"
#include "settings/ActionEditorSheetRegistry.h"
#include "settings/FolderEditingOutsideTapDismiss.h"
#include "settings/ProfileContextBar.h"
#include "settings/SettingsAlertPresenter.h"
#include "settings/SettingsColumn.h"
#include "settings/SettingsContentHost.h"
#include "settings/SettingsDesign.h"
#include "settings/SettingsDivider.h"
#include "settings/SettingsLibraryColumn.h"
#include "settings/SettingsSheetPresenter.h"
#include "settings/SettingsTopBar.h"
#include "settings/SettingsViewModel.h"
#include "settings/SettingsWheelColumn.h"
#include "settings/ShareablePresetPanels.h"

#include <QApplication>
#include <QEvent>
#include <QHash>
#include <QPainter>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace {
// Rounds to the nearest pixel, halves away from zero: 240.5 gives 241.
int px(double v)
{
    return int(std::lround(v));
}

// TabFocus is one bit of the policy, so StrongFocus and WheelFocus pass and ClickFocus does not. A
// widget with a focus proxy is skipped because it only hands focus on, and the proxy is a stop in
// its own right.
bool takesTabFocus(const QWidget *w)
{
    return (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && !w->focusProxy();
}
} // namespace

SettingsWindowView::SettingsWindowView(SettingsViewModel &model, PermissionMenuButton::Permission permission,
                                       QWidget *parent)
    : QWidget(parent), m_model(model), m_metrics(SettingsLayoutMetrics::defaultMetrics())
{
    setObjectName(QStringLiteral("settingsWindowView"));
    setMinimumSize(px(SettingsDesign::settingsWindowMinimumWidth),
                   int(std::ceil(SettingsDesign::settingsWindowMinimumHeight)));

    m_topBar = new SettingsTopBar(std::move(permission), this);
    // A screen reader names the bar and each column by what they are for.
    m_topBar->setAccessibleName(QStringLiteral("顶部栏"));
    connect(m_topBar, &SettingsTopBar::noticesRequested, this, &SettingsWindowView::noticesRequested);
    connect(m_topBar, &SettingsTopBar::settingsRequested, this, &SettingsWindowView::generalSettingsRequested);

    m_body = new QWidget(this);
    m_body->setObjectName(QStringLiteral("settingsBody"));

    m_profileColumn = new SettingsColumn(m_metrics.profileColumnWidth, false, 0, m_body);
    m_profileColumn->setObjectName(QStringLiteral("profileColumn"));
    m_profileColumn->setAccessibleName(QStringLiteral("应用配置"));
    m_profileHost = new SettingsContentHost(QStringLiteral("profileHost"));
    m_profileColumn->addContent(m_profileHost, 1);

    m_contextBar = new ProfileContextBar(m_body);
    m_libraryColumn = new SettingsLibraryColumn(m_model, m_body);
    m_wheelColumn = new SettingsWheelColumn(m_model, m_body);
    m_libraryColumn->setAccessibleName(QStringLiteral("动作库"));
    m_wheelColumn->setAccessibleName(QStringLiteral("轮盘编排"));

    m_profileDivider = new SettingsDivider(SettingsDivider::Axis::vertical, m_body);
    m_columnDivider = new SettingsDivider(SettingsDivider::Axis::vertical, m_body);
    m_contextDivider = new SettingsDivider(SettingsDivider::Axis::horizontal, m_body);

    auto endEditing = [this] { m_model.setFolderContentsEditing(false); };
    // These two cover the bars outside the columns; the wheel column puts its own catchers on its
    // header, preset bar and footer.
    m_contextCatcher = new FolderEditingOutsideTapDismiss(m_contextBar, endEditing);
    m_topBarCatcher = new FolderEditingOutsideTapDismiss(m_topBar, endEditing);
    for (FolderEditingOutsideTapDismiss *catcher : {m_contextCatcher, m_topBarCatcher}) {
        catcher->setActive(m_model.isFolderContentsEditing());
        connect(&m_model, &SettingsViewModel::folderContentsEditingChanged, catcher,
                &FolderEditingOutsideTapDismiss::setActive);
    }

    m_alerts = new SettingsAlertPresenter(m_model, this);
    m_sheets = new SettingsSheetPresenter(m_model, ActionEditorSheetRegistry::shared(), this);

    // readImport stays unset, so the model uses its default reader. window() is evaluated at each
    // call, not here, so the panels attach to whatever top-level window holds the view by then.
    SettingsViewModel::PresetTransfer transfer;
    transfer.exportPreset = [this](const AppConfiguration &draft, const QString &scopeTitle) {
        const PanelCommandOutcome outcome = ShareablePresetPanels::exportActivePreset(draft, scopeTitle, window());
        return SettingsViewModel::TransferOutcome{outcome.succeeded, outcome.message};
    };
    transfer.chooseImportFile = [this] { return ShareablePresetPanels::chooseImportFile(window()); };
    m_model.setPresetTransfer(std::move(transfer));

    // The title depends on which profile is selected and on the name its binding has in the store,
    // so a change of either refreshes the context bar.
    connect(&m_model, &SettingsViewModel::selectedProfileChanged, this, &SettingsWindowView::syncContext);
    connect(&m_model.store(), &ConfigStore::appProfileBindingsChanged, this, &SettingsWindowView::syncContext);
    syncContext();
    resize(px(SettingsDesign::settingsWindowPreferredWidth), px(SettingsDesign::settingsWindowPreferredHeight));
    // Qt holds back the resize event of a hidden widget until it is shown, so the first layout is
    // done explicitly.
    relayout();
}

SettingsWindowView::~SettingsWindowView() = default;

QList<SettingsDivider *> SettingsWindowView::dividers() const
{
    return {m_profileDivider, m_columnDivider, m_contextDivider};
}

// Returns the Tab stops in reading order: it lists the window's parts, sorts each focusable
// control into the bucket of the part that holds it, then joins the buckets.
QList<QWidget *> SettingsWindowView::focusOrder() const
{
    // The parts of the window in reading order; inside each, the order the part keeps.
    QList<QWidget *> parts = m_topBar->focusRegions();
    parts << m_profileColumn;
    parts << m_libraryColumn->focusRegions();
    parts << m_wheelColumn->focusRegions();
    QHash<const QWidget *, qsizetype> partIndex;
    // Null parts are skipped, and a part listed twice keeps its first position.
    for (qsizetype i = 0; i < parts.size(); ++i)
        if (parts.at(i) && !partIndex.contains(parts.at(i)))
            partIndex.insert(parts.at(i), i);

    // Each control of Qt's chain goes to the part that holds it (anything no part holds
    // after them all), in the chain's order: the columns' contents are made at wiring time
    // and join the end of the chain. Lists are one stop each, whatever their rows.
    QList<QList<QWidget *>> buckets(parts.size() + 1);
    // The focus chain is a ring, so the walk ends when it comes back to this widget. isAncestorOf
    // also drops controls that sit in a separate window, such as a dialog.
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        if (!takesTabFocus(w) || !isAncestorOf(w))
            continue;
        // parts.size() means both "not found" and the index of the extra bucket: with 12 parts,
        // buckets 0 to 11 are theirs and 12 gathers the rest. The climb stops at the nearest
        // enclosing part, so a nested part wins over its container.
        qsizetype part = parts.size();
        for (QWidget *a = w; a && a != this && part == parts.size(); a = a->parentWidget())
            part = partIndex.value(a, parts.size());
        buckets[part].append(w);
    }
    QList<QWidget *> order;
    for (const QList<QWidget *> &bucket : std::as_const(buckets))
        order << bucket;
    return order;
}

// Moves focus to the next usable stop, wrapping at both ends. Returns false when no other stop is
// visible and enabled.
bool SettingsWindowView::focusNextPrevChild(bool next)
{
    // Rows come and go (profiles, a category's actions) and new widgets join the end of
    // Qt's chain: the next stop is looked up in reading order at every step.
    const QList<QWidget *> order = focusOrder();
    QWidget *focus = QApplication::focusWidget();
    qsizetype at = focus ? order.indexOf(focus) : -1;
    // The focused widget may be no stop itself but lie inside one; the enclosing stop then counts
    // as the current position.
    for (qsizetype i = 0; at < 0 && focus && i < order.size(); ++i)
        if (order.at(i)->isAncestorOf(focus))
            at = i;
    // With no focus, or focus outside every stop, there is no position to step from, so Qt's own
    // order decides.
    if (at < 0)
        return QWidget::focusNextPrevChild(next);
    const qsizetype count = order.size();
    // Starts at 1 and stays below count, so each other stop is tried once and the current one is
    // never chosen again.
    for (qsizetype step = 1; step < count; ++step) {
        // In C++ the remainder of a negative number is negative, hence the added count. Going back
        // from stop 0 of 5: -1 % 5 is -1, plus 5 is 4, the last stop.
        QWidget *candidate = order.at(((next ? at + step : at - step) % count + count) % count);
        if (candidate->isVisibleTo(this) && candidate->isEnabled()) {
            candidate->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    return false;
}

// This setter and those below only pass a widget to its host. The hosts exist from construction
// on, so they can be filled in any order.
void SettingsWindowView::setProfileColumnContent(QWidget *sidebar)
{
    m_profileHost->setContent(sidebar);
}

void SettingsWindowView::setLibraryContent(QWidget *library)
{
    m_libraryColumn->libraryHost()->setContent(library);
}

void SettingsWindowView::setPresetBar(QWidget *presetBar)
{
    m_wheelColumn->presetBarHost()->setContent(presetBar);
}

void SettingsWindowView::setWheelEditor(QWidget *editor)
{
    m_wheelColumn->editorHost()->setContent(editor);
}

void SettingsWindowView::setBellWidget(QWidget *bell)
{
    m_topBar->setBellWidget(bell);
}

void SettingsWindowView::syncContext()
{
    m_contextBar->setContext(m_model.scopeTitle(), m_model.scopeDescription());
}

// Recomputes the metrics from the current size and places every part. The constructor and each
// resize run it, so it must give the same result when repeated at the same size.
void SettingsWindowView::relayout()
{
    const int topBar = px(SettingsDesign::topBarHeight);
    m_topBar->setGeometry(0, 0, width(), topBar);
    const QSizeF content(width(), std::max(0, height() - topBar));
    const SettingsLayoutMetrics metrics = SettingsLayoutMetrics::make(content);
    // Compared before m_metrics is overwritten; afterwards the difference would be lost and
    // layoutMetricsChanged would never fire.
    const bool changed = !(metrics == m_metrics);
    m_metrics = metrics;
    SettingsLayoutMetrics::publish(this, metrics);

    // The body is as large as the metrics say (the window cannot be smaller), from the
    // top bar down.
    const int bodyWidth = px(metrics.contentSize.width());
    // Whichever is larger wins, so the body reaches the window's bottom edge even where the
    // metrics ask for less.
    const int bodyHeight = std::max(px(metrics.bodyHeight), height() - topBar);
    m_body->setGeometry(0, topBar, bodyWidth, bodyHeight);

    const int p = px(metrics.profileColumnWidth);
    // The edge is rounded from the sum, and widths are differences of edges, so neighbours meet
    // without a gap or overlap. With widths 200.4 and 300.4 the edge is 501 and the library column
    // gets 301, while rounding each width first would put the edge at 500.
    const int pl = px(metrics.profileColumnWidth + metrics.libraryColumnWidth);
    const int contextBar = px(SettingsDesign::contextBarHeight);
    const int columnsTop = contextBar + px(SettingsDesign::sectionSpacing);

    m_profileColumn->setColumnWidth(metrics.profileColumnWidth);
    m_profileColumn->setGeometry(0, 0, p, bodyHeight);
    m_contextBar->setGeometry(p, 0, bodyWidth - p, contextBar);
    m_libraryColumn->applyMetrics(metrics);
    m_libraryColumn->setGeometry(p, columnsTop, pl - p, bodyHeight - columnsTop);
    m_wheelColumn->applyMetrics(metrics);
    m_wheelColumn->setGeometry(pl, columnsTop, bodyWidth - pl, bodyHeight - columnsTop);

    m_profileDivider->setGeometry(p, 0, 1, bodyHeight);
    m_columnDivider->setGeometry(pl, px(SettingsDesign::columnDividerTopY),
                                 1, std::max(0, bodyHeight - px(SettingsDesign::contextBarHeight)));
    m_contextDivider->setGeometry(p, px(SettingsDesign::contextBarDividerY), std::max(0, bodyWidth - p), 1);
    // The dividers lie on top of the columns' edges, not between them, so they must stay above
    // their siblings to be seen.
    for (SettingsDivider *d : dividers())
        d->raise();

    // Emitted last, so that a listener finds all geometry already in place.
    if (changed)
        Q_EMIT layoutMetricsChanged(metrics);
}

void SettingsWindowView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayout();
}

void SettingsWindowView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), SettingsDesign::panelBackground(SettingsDesign::schemeOf(this)));
}

// The background colour is looked up at paint time, so a repaint is enough to follow a palette
// change.
void SettingsWindowView::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        update();
}

// Gives the window its first focus, then reports the appearance to the model.
void SettingsWindowView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // The control the window's first activation focuses is the first in reading order
    // (Qt would take the first of its chain).
    if (!focusWidget()) {
        for (QWidget *w : focusOrder()) {
            if (w->isVisibleTo(this) && w->isEnabled()) {
                w->setFocus(Qt::ActiveWindowFocusReason);
                break;
            }
        }
    }
    // Restoring a minimised window is not a new appearance.
    if (event->spontaneous())
        return;
    // The model is told first, so it has handled the appearance by the time the alert presenter
    // acts.
    m_model.handleAppear();
    m_alerts->windowShown();
}

// Uses the same spontaneous test as showEvent, so that appearances and disappearances reach the
// model in pairs: minimising and restoring trigger neither.
void SettingsWindowView::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    // Only a hide of the window itself (close), not of a parent being minimised.
    if (!event->spontaneous())
        m_model.handleDisappear();
}
