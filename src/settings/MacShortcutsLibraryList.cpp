/*
 * Chooses between four pages of a stacked layout from three pieces of state: whether a read is
 * under way, the names held and the error of the last read. Being shown starts a read on a
 * detached thread; its result is queued back to the GUI thread, where finish() stores it and
 * refresh() picks the page. Being hidden asks the read to stop and clears that state. A generation
 * number, raised by both a new read and a hide, keeps late answers out.
 */
#include "settings/MacShortcutsLibraryList.h"

#include "settings/ActionLibraryRow.h"
#include "settings/LibraryItemRow.h"
#include "settings/OverlayScrollView.h"
#include "settings/SettingsDesign.h"
#include "settings/UnassignDropTarget.h"

#include <QCoreApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedLayout>
#include <QThread>
#include <QVBoxLayout>

#include <thread>

namespace {

// Handed to the rows as a function, not as a colour, so that the dark flag can be given when the
// colour is needed.
QColor purple(bool dark)
{
    return ActionLibraryRow::typeColour(ActionType::macShortcut, dark);
}

QLabel *secondaryLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

} // namespace

MacShortcutsLibraryList::MacShortcutsLibraryList(Lister lister, ActionLibraryRules::UnassignCallbacks callbacks,
                                                 QWidget *parent)
    : QWidget(parent)
    , m_lister(std::move(lister))
    , m_dropTarget(new UnassignDropTarget(this, std::move(callbacks)))
    , m_stack(new QStackedLayout(this))
{
    setAccessibleName(QStringLiteral("快捷指令列表"));
    // The progress line: a busy indicator (it moves only while a read is under way)
    // labelled "正在读取快捷指令…", centred.
    m_progress = new QWidget(this);
    auto *progressLayout = new QVBoxLayout(m_progress);
    progressLayout->addStretch(1);
    auto *busy = new QProgressBar(m_progress);
    // Equal bounds make Qt draw an endless busy bar instead of a percentage.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedSize(120, 6);
    busy->setAccessibleName(QStringLiteral("正在读取快捷指令…"));
    auto *progressLabel = new QLabel(QStringLiteral("正在读取快捷指令…"), m_progress);
    progressLabel->setAlignment(Qt::AlignCenter);
    progressLabel->setForegroundRole(QPalette::PlaceholderText);
    progressLayout->addWidget(busy, 0, Qt::AlignHCenter);
    progressLayout->addWidget(progressLabel, 0, Qt::AlignHCenter);
    progressLayout->addStretch(1);

    m_errorPage = new QWidget(this);
    auto *errorLayout = new QVBoxLayout(m_errorPage);
    errorLayout->setContentsMargins(6, 0, 6, 0);
    errorLayout->setSpacing(8);
    m_errorLabel = secondaryLabel(QString(), m_errorPage);
    m_retry = new QPushButton(QStringLiteral("重试"), m_errorPage);
    m_retry->setAccessibleName(QStringLiteral("重试"));
    m_retry->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    connect(m_retry, &QPushButton::clicked, this, &MacShortcutsLibraryList::loadShortcuts);
    errorLayout->addWidget(m_errorLabel);
    errorLayout->addWidget(m_retry, 0, Qt::AlignLeft);
    errorLayout->addStretch(1);

    m_emptyLabel = secondaryLabel(QStringLiteral("未找到快捷指令"), this);
    m_emptyLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_emptyLabel->setContentsMargins(6, 0, 6, 0);
    m_emptyLabel->setAccessibleName(m_emptyLabel->text());

    m_listPage = new OverlayScrollView(this);

    m_stack->addWidget(m_emptyLabel);
    m_stack->addWidget(m_progress);
    m_stack->addWidget(m_errorPage);
    m_stack->addWidget(m_listPage);
    // No read has started and no names are held yet, so this puts up the empty label; the first
    // show event then switches to the progress page.
    refresh();
}

// The reading thread is detached and can't be waited for, so it is only asked to stop. An answer
// it has already queued finds the QPointer null and does nothing.
MacShortcutsLibraryList::~MacShortcutsLibraryList()
{
    m_stop.request_stop();
}

void MacShortcutsLibraryList::setCallbacks(ActionLibraryRules::UnassignCallbacks callbacks)
{
    m_dropTarget->setCallbacks(std::move(callbacks));
}

void MacShortcutsLibraryList::setFolderEditing(bool active, std::function<void()> onDismiss)
{
    m_folderEditing = active;
    m_onDismissFolderEditing = std::move(onDismiss);
}

// A result that holds names, not an error, gives a null string.
QString MacShortcutsLibraryList::errorText(const MacShortcutsListResult &result)
{
    if (const auto *launch = std::get_if<ProcessRunError>(&result))
        return launch->description;
    if (const auto *failed = std::get_if<MacShortcutsError>(&result))
        return failed->description();
    return {};
}

void MacShortcutsLibraryList::loadShortcuts()
{
    // A new read replaces one still under way: its answer would be older.
    m_stop.request_stop();
    // A stop source can't be used again once a stop was requested, so each read gets a fresh one.
    // The earlier thread keeps its token of the old source and still sees the stop.
    m_stop = std::stop_source();
    const quint64 generation = ++m_generation;
    m_loading = true;
    refresh();
    // The thread works on copies of the lister and the token, because this widget may be destroyed
    // while the lister still blocks.
    QPointer<MacShortcutsLibraryList> self(this);
    Lister lister = m_lister;
    std::stop_token token = m_stop.get_token();
    std::thread([self, lister, token, generation] {
        MacShortcutsListResult result = lister(token);
        // This saves queueing an outdated answer. A stop that comes after this test is caught by
        // the generation check below.
        if (token.stop_requested())
            return;
        // Posted to the application object, which runs the lambda on the GUI thread; the widget
        // itself may no longer exist by then.
        QMetaObject::invokeMethod(
            qApp,
            [self, result, generation] {
                // If a second read starts while the first still runs, m_generation goes from 1 to
                // 2. The first answer carries 1 and is dropped, so m_loading stays true until the
                // second one arrives.
                if (self && self->m_generation == generation)
                    self->finish(result);
            },
            Qt::QueuedConnection);
    }).detach();
}

void MacShortcutsLibraryList::finish(const MacShortcutsListResult &result)
{
    m_loading = false;
    if (const auto *names = std::get_if<QStringList>(&result)) {
        m_names = *names;
        m_error.reset();
    } else {
        // A failed read keeps the names already shown.
        m_error = errorText(result);
    }
    refresh();
}

void MacShortcutsLibraryList::refresh()
{
    // Names already held win over both progress and error: a repeated or failed read leaves the
    // rows up, and its error is then seen only through errorMessage().
    if (m_loading && m_names.isEmpty()) {
        m_stack->setCurrentWidget(m_progress);
    } else if (m_error && m_names.isEmpty()) {
        m_errorLabel->setText(*m_error);
        m_errorLabel->setAccessibleName(*m_error);
        m_stack->setCurrentWidget(m_errorPage);
    } else if (m_names.isEmpty()) {
        m_stack->setCurrentWidget(m_emptyLabel);
    } else {
        rebuildRows();
        m_stack->setCurrentWidget(m_listPage);
    }
    Q_EMIT stateChanged();
}

void MacShortcutsLibraryList::rebuildRows()
{
    // Rows are kept while the names and their order are unchanged, which also keeps the scroll
    // position. The comparison is with the names the rows were built from, not with the last read.
    if (m_shownNames == m_names && m_rowsContent)
        return;
    m_shownNames = m_names;
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 10);
    stack->setSpacing(0);
    for (const QString &name : m_names) {
        stack->addWidget(new LibraryItemRow(QStringLiteral("wand.and.stars"), &purple, name, QString(), 2,
                                            DragPayload::macShortcut(name), name, content));
    }
    stack->addStretch(1);
    // The cast holds because the constructor makes m_listPage an OverlayScrollView. Setting new
    // content deletes the old one with its rows, so m_rowsContent must be replaced right after.
    static_cast<OverlayScrollView *>(m_listPage)->setContent(content);
    m_rowsContent = content;
}

void MacShortcutsLibraryList::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, as when a minimised window is restored, and
    // doesn't read again.
    if (!event->spontaneous())
        loadShortcuts();
}

void MacShortcutsLibraryList::hideEvent(QHideEvent *event)
{
    QWidget::hideEvent(event);
    if (event->spontaneous())
        return;
    // Leaving the category drops the list's state; coming back reads again.
    m_stop.request_stop();
    // The stop request can't recall an answer already waiting in the event queue; the new number
    // makes it fail the check in loadShortcuts().
    ++m_generation;
    m_loading = false;
    // m_shownNames and the rows stay, so an unchanged list needs no rebuilding on return. The page
    // isn't chosen here, since the next show does that through loadShortcuts().
    m_names.clear();
    m_error.reset();
}

void MacShortcutsLibraryList::mousePressEvent(QMouseEvent *event)
{
    if (m_folderEditing && m_onDismissFolderEditing)
        m_onDismissFolderEditing();
    QWidget::mousePressEvent(event);
}
