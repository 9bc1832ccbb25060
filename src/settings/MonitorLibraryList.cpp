/*
 * Builds the rows once, in the constructor, inside the content widget of a scroll view, and keeps
 * pointers to them in m_rows. Afterwards only the callbacks change: those for drops go on to the
 * drop target, and the one for ending folder editing runs on a mouse press.
 */
#include "settings/MonitorLibraryList.h"

#include "model/MonitorMetric.h"
#include "settings/ActionLibraryRow.h"
#include "settings/LibraryItemRow.h"
#include "settings/OverlayScrollView.h"
#include "settings/UnassignDropTarget.h"

#include <QMouseEvent>
#include <QVBoxLayout>

namespace {

QColor cyan(bool dark)
{
    return ActionLibraryRow::typeColour(ActionType::monitor, dark);
}

} // namespace

MonitorLibraryList::MonitorLibraryList(ActionLibraryRules::UnassignCallbacks callbacks, QWidget *parent)
    : QWidget(parent)
    , m_dropTarget(new UnassignDropTarget(this, std::move(callbacks)))
{
    setAccessibleName(QStringLiteral("监视器列表"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new OverlayScrollView(this);
    outer->addWidget(scroll);

    // Made without a parent because setContent() below hands it to the scroll view, which then
    // owns it together with its rows.
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 10);
    stack->setSpacing(0);
    for (MonitorMetric metric : MonitorMetric::allCases()) {
        auto *row = new LibraryItemRow(metric.symbolName(), &cyan, metric.shortTitle(), metric.title(), 1,
                                       DragPayload::monitor(metric), metric.shortTitle(), content);
        stack->addWidget(row);
        m_rows.append(row);
    }
    // Takes the spare height, so that the rows stay together at the top when the view is taller
    // than they are.
    stack->addStretch(1);
    scroll->setContent(content);
}

void MonitorLibraryList::setCallbacks(ActionLibraryRules::UnassignCallbacks callbacks)
{
    m_dropTarget->setCallbacks(std::move(callbacks));
}

void MonitorLibraryList::setFolderEditing(bool active, std::function<void()> onDismiss)
{
    m_folderEditing = active;
    m_onDismissFolderEditing = std::move(onDismiss);
}

void MonitorLibraryList::mousePressEvent(QMouseEvent *event)
{
    // Only clicks that no row took arrive here.
    if (m_folderEditing && m_onDismissFolderEditing)
        m_onDismissFolderEditing();
    QWidget::mousePressEvent(event);
}
