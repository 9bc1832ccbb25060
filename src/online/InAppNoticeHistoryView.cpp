/*
 * Shows the store's notices as a list of row widgets, with one stacked page each for loading, list
 * and empty, and an error line below. A change of the notices rebuilds the rows, while a change of
 * the loading flag or the error only runs syncState. Rows stand in the store's order, and clicks
 * and highlighting both rely on a row's index being the notice's index in the store. The selection
 * and the detail sheet go together: select sets the first and opens the second, and clearing the
 * selection closes the sheet.
 */
#include "online/InAppNoticeHistoryView.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QResizeEvent>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "ui/AppearanceSettingsStore.h"
#include "online/AppUpdateController.h"
#include "online/InAppNoticeDesign.h"
#include "online/InAppNoticeDetailView.h"
#include "online/InAppNoticeIconButton.h"
#include "online/InAppNoticeRow.h"
#include "online/InAppNoticeStore.h"

using namespace InAppNoticeDesign;

// The store and the updater are kept by reference, so both must outlive the view. The widgets are
// created before the signals are connected, since the connected methods use them without null
// checks.
InAppNoticeHistoryView::InAppNoticeHistoryView(InAppNoticeStore &store, AppUpdateController &updater,
                                               QWidget *parent)
    : QWidget(parent)
    , m_store(store)
    , m_updater(updater)
{
    setObjectName(QStringLiteral("in-app-notice-history"));
    // As large as the screen's room allows, up to Width by Height (the list scrolls inside).
    setMaximumSize(Width, Height);
    setMinimumHeight(MinimumHeight);
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Header: title, flexible space, refresh, close; a divider along its bottom edge.
    m_header = new QWidget(this);
    m_header->setAutoFillBackground(true);
    auto *header = new QHBoxLayout(m_header);
    header->setContentsMargins(18, 14, 18, 14);
    header->setSpacing(12);
    m_title = plainLabel(QStringLiteral("站内信"), m_header);
    m_title->setFont(systemFont(18, QFont::DemiBold));
    header->addWidget(m_title);
    header->addStretch();
    m_refresh = new InAppNoticeIconButton(QStringLiteral("arrow.clockwise"), QStringLiteral("刷新"), m_header);
    m_close = new InAppNoticeIconButton(QStringLiteral("xmark"), QStringLiteral("关闭"), m_header);
    header->addWidget(m_refresh);
    header->addWidget(m_close);
    root->addWidget(m_header);
    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Plain);
    divider->setFixedHeight(1);
    root->addWidget(divider);

    m_stack = new QStackedWidget(this);
    // Loading.
    m_loading = new QWidget(m_stack);
    auto *loading = new QVBoxLayout(m_loading);
    loading->addStretch();
    auto *spinner = new QProgressBar(m_loading);
    // An empty range (0 to 0) makes the bar a busy indicator, as the progress of a load is not
    // known.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(120);
    spinner->setAccessibleName(QStringLiteral("正在加载站内信..."));
    loading->addWidget(spinner, 0, Qt::AlignHCenter);
    m_loadingText = plainLabel(QStringLiteral("正在加载站内信..."), m_loading);
    loading->addWidget(m_loadingText, 0, Qt::AlignHCenter);
    loading->addStretch();
    m_stack->addWidget(m_loading);
    // The list.
    m_list = new QListWidget(m_stack);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSpacing(2);
    m_list->setAccessibleName(QStringLiteral("站内信列表"));
    m_list->setContentsMargins(10, 6, 10, 6);
    m_stack->addWidget(m_list);
    // The empty state.
    m_empty = new QWidget(m_stack);
    auto *empty = new QVBoxLayout(m_empty);
    empty->setSpacing(10);
    empty->addStretch();
    m_emptyIcon = new QLabel(m_empty);
    m_emptyIcon->setAlignment(Qt::AlignCenter);
    empty->addWidget(m_emptyIcon, 0, Qt::AlignHCenter);
    m_emptyTitle = plainLabel(QStringLiteral("暂无站内信"), m_empty);
    m_emptyTitle->setFont(systemFont(16, QFont::DemiBold));
    empty->addWidget(m_emptyTitle, 0, Qt::AlignHCenter);
    m_emptyHint = plainLabel(QStringLiteral("新的公告和版本更新会显示在这里。"), m_empty);
    m_emptyHint->setFont(caption());
    empty->addWidget(m_emptyHint, 0, Qt::AlignHCenter);
    empty->addStretch();
    m_stack->addWidget(m_empty);
    // The list (or the loading text, or the empty state) takes the height the rest leaves.
    m_stack->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Ignored);
    root->addWidget(m_stack, 1);

    // This label sits outside the stack, so a failed reload can show its error while the old list
    // stays readable.
    m_error = plainLabel(QString(), this);
    m_error->setObjectName(QStringLiteral("error-line"));
    m_error->setFont(caption());
    m_error->setWordWrap(true);
    m_error->setContentsMargins(18, 10, 18, 10);
    m_error->setAutoFillBackground(true);
    root->addWidget(m_error);

    connect(m_refresh, &QAbstractButton::clicked, this, &InAppNoticeHistoryView::refresh);
    connect(m_close, &QAbstractButton::clicked, this, &InAppNoticeHistoryView::closeWindowRequested);
    // Maps the row back to a notice by its position. The bounds check drops a row that has no
    // counterpart in the store at that moment, and the local copy keeps the list steady between
    // the check and the access.
    auto open = [this](QListWidgetItem *item) {
        const int row = m_list->row(item);
        const QList<InAppNotice> notices = m_store.notices();
        if (row >= 0 && row < notices.size())
            select(notices.at(row));
    };
    // Both signals lead to the same place: itemClicked serves the pointer, itemActivated the
    // keyboard.
    connect(m_list, &QListWidget::itemClicked, this, open);
    connect(m_list, &QListWidget::itemActivated, this, open);
    connect(&m_store, &InAppNoticeStore::noticesChanged, this, &InAppNoticeHistoryView::rebuildList);
    connect(&m_store, &InAppNoticeStore::isLoadingChanged, this, &InAppNoticeHistoryView::syncState);
    connect(&m_store, &InAppNoticeStore::errorMessageChanged, this, &InAppNoticeHistoryView::syncState);
    connect(&m_updater, &AppUpdateController::statusMessageChanged, this, [this] {
        if (m_sheet)
            m_sheet->setUpdateStatus(m_updater.statusMessage());
    });
    connect(&AppearanceSettingsStore::shared(), &AppearanceSettingsStore::appearanceSettingsDidChange,
            this, &InAppNoticeHistoryView::applyColours);

    // Fills the list from what the store already holds and, through syncState, picks the first
    // page and sets the error line. The colours come after it, so that applyColours also reaches
    // the rows just made.
    rebuildList();
    applyColours();
}

// The loading page is chosen only while there is nothing to show. With three notices held, a
// reload stays on List; with none, it goes to Loading and then to List or Empty.
InAppNoticeHistoryView::Content InAppNoticeHistoryView::content() const
{
    if (m_store.isLoading() && m_store.notices().isEmpty())
        return Content::Loading;
    if (!m_store.notices().isEmpty())
        return Content::List;
    return Content::Empty;
}

void InAppNoticeHistoryView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    m_list->setFocus(Qt::OtherFocusReason);
    // Each time the window is shown (not when the window system merely restores it).
    if (!event->spontaneous())
        m_store.loadHistory();
}

void InAppNoticeHistoryView::refresh()
{
    // The button is disabled during a load, but this method is public, so it checks for itself
    // that no second load is started.
    if (m_store.isLoading())
        return;
    m_store.loadHistory();
}

// A change of height alone keeps the rows, because their heights depend only on the width they
// were built for.
void InAppNoticeHistoryView::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // Narrower where the screen has less room: the rows take the width anew.
    if (event->oldSize().width() != width())
        rebuildList();
}

// Replaces all rows, then restores the highlight by id from m_selected, which clearing the list
// leaves untouched. An open detail sheet is not affected. The width is capped: a view 560 wide
// gives rows of 500, one of 400 gives rows of 340.
void InAppNoticeHistoryView::rebuildList()
{
    // The rows, 60 narrower than the view (its list's margins, a scroll bar and some air).
    const int rowWidth = std::min(width(), Width) - 60;
    m_list->clear();
    for (const InAppNotice &notice : m_store.notices()) {
        auto *item = new QListWidgetItem(m_list);
        // The item itself carries no text, since the row widget draws it, so the title is set here
        // for screen readers.
        item->setData(Qt::AccessibleTextRole, notice.title);
        // The row starts without a parent; setItemWidget below hands it to the list, which deletes
        // it when its item goes.
        auto *row = new InAppNoticeRow(notice, m_store.canUpdate(notice));
        // The width must be fixed before the size is taken, so that the item's height is that of
        // the row at this width.
        row->setFixedWidth(rowWidth);
        row->adjustSize();
        item->setSizeHint(QSize(rowWidth, row->sizeHint().height()));
        m_list->setItemWidget(item, row);
        if (m_selected && m_selected->id == notice.id)
            item->setSelected(true);
    }
    syncState();
}

// Brings the page, the refresh button and the error line in step with the store. It only reads the
// store, so it can be run at any time and as often as needed.
void InAppNoticeHistoryView::syncState()
{
    switch (content()) {
    case Content::Loading:
        m_stack->setCurrentWidget(m_loading);
        break;
    case Content::List:
        // Focus is handled only when the page really changes to the list; a later reload with the
        // list already showing does not move it.
        if (m_stack->currentWidget() != m_list) {
            m_stack->setCurrentWidget(m_list);
            // The list takes the focus the loading page could not hold.
            QWidget *focused = window()->focusWidget();
            // Focus is taken only from nobody or from the refresh button. A user who has moved to
            // the close button keeps their place.
            if (!focused || focused == m_refresh)
                m_list->setFocus(Qt::OtherFocusReason);
        }
        break;
    case Content::Empty:
        m_stack->setCurrentWidget(m_empty);
        break;
    }
    m_refresh->setEnabled(!m_store.isLoading());
    const auto error = m_store.errorMessage();
    m_error->setText(error.value_or(QString()));
    // Visibility follows whether there is an error at all, not whether its text is empty. Hidden,
    // the line gives its height back to the stack.
    m_error->setVisible(error.has_value());
}

// Runs once at construction and again at each change of the appearance settings, so a new label
// with its own colour has to be added here.
void InAppNoticeHistoryView::applyColours()
{
    const bool dark = isDark();
    QPalette headerPalette = m_header->palette();
    headerPalette.setColor(QPalette::Window, windowBackground(dark));
    m_header->setPalette(headerPalette);
    setTextColour(m_title, primaryText(dark));
    setTextColour(m_loadingText, secondaryText(dark));
    setTextColour(m_emptyTitle, primaryText(dark));
    setTextColour(m_emptyHint, secondaryText(dark));
    // The icon is a pixmap drawn in one fixed colour, so it has to be made anew for each colour
    // scheme.
    m_emptyIcon->setPixmap(symbol(QStringLiteral("bell"), 30, secondaryText(dark), devicePixelRatioF()));
    // Red text on red at 7 % opacity.
    QColor tint = red(dark);
    tint.setAlphaF(0.07);
    QColor base = windowBackground(dark);
    // Mixes the two by hand into an opaque colour, channel by channel. With a base channel of 1.0
    // and a red one of 0.2, the result is 0.93 + 0.014 = 0.944.
    const QColor mixed = QColor::fromRgbF(base.redF() * (1 - 0.07) + tint.redF() * 0.07,
                                          base.greenF() * (1 - 0.07) + tint.greenF() * 0.07,
                                          base.blueF() * (1 - 0.07) + tint.blueF() * 0.07);
    QPalette errorPalette = m_error->palette();
    errorPalette.setColor(QPalette::Window, mixed);
    errorPalette.setColor(QPalette::WindowText, red(dark));
    m_error->setPalette(errorPalette);
    for (int i = 0; i < m_list->count(); ++i)
        if (auto *row = qobject_cast<InAppNoticeRow *>(m_list->itemWidget(m_list->item(i))))
            row->applyColours();
}

// The order matters, as openSheet takes its notice from m_selected.
void InAppNoticeHistoryView::select(const InAppNotice &notice)
{
    setSelected(notice);
    openSheet();
}

// Passing no notice clears the highlight and closes the sheet; passing one only marks its row and
// leaves the sheet to openSheet.
void InAppNoticeHistoryView::setSelected(std::optional<InAppNotice> notice)
{
    m_selected = std::move(notice);
    if (!m_selected) {
        m_list->clearSelection();
        if (m_sheet) {
            InAppNoticeDetailView *sheet = m_sheet;
            // Cleared before closing, so that a dismissed signal sent during the close would no
            // longer match m_sheet and its handler would do nothing. Deletion is deferred because
            // this can run inside a signal of that same sheet.
            m_sheet = nullptr;
            sheet->closeQuietly();
            sheet->deleteLater();
        }
        return;
    }
    // A notice whose id is not in the store's list stays selected, just without a highlighted row.
    const QList<InAppNotice> notices = m_store.notices();
    for (int i = 0; i < notices.size(); ++i)
        if (notices.at(i).id == m_selected->id)
            m_list->item(i)->setSelected(true);
}

void InAppNoticeHistoryView::openSheet()
{
    if (!m_selected)
        return;
    // At most one sheet is open: an earlier one is detached from m_sheet first, then closed and
    // deleted later, as in setSelected.
    if (m_sheet) {
        InAppNoticeDetailView *old = m_sheet;
        m_sheet = nullptr;
        old->closeQuietly();
        old->deleteLater();
    }
    // The handlers below hold their own copy, because setSelected resets m_selected while they
    // still belong to this notice.
    const InAppNotice notice = *m_selected;
    auto *sheet = new InAppNoticeDetailView(notice, m_store.canUpdate(notice), m_updater.statusMessage(), window());
    m_sheet = sheet;
    connect(sheet, &InAppNoticeDetailView::closeRequested, this, [this, notice] {
        m_store.acknowledge(notice);
        setSelected(std::nullopt);
    });
    // Same as closing as read, and then the update check starts, once the sheet is gone.
    connect(sheet, &InAppNoticeDetailView::updateRequested, this, [this, notice] {
        m_store.acknowledge(notice);
        setSelected(std::nullopt);
        m_updater.checkForUpdates();
    });
    // Only the current sheet counts; a replaced one fails the comparison. With m_sheet already
    // cleared, setSelected merely drops the selection and does not close the sheet a second time.
    // Nothing is acknowledged on this path.
    connect(sheet, &InAppNoticeDetailView::dismissed, this, [this, sheet] {
        if (m_sheet == sheet) {
            m_sheet = nullptr;
            sheet->deleteLater();
            setSelected(std::nullopt);
        }
    });
    // show returns at once, so the rest of the work happens in the handlers connected above, which
    // must be in place by now.
    sheet->show();
    sheet->raise();
    sheet->activateWindow();
}
