/*
 * Lays out the profile column: a header holding the add button above a scroll area with the list,
 * whose rows come from a model over the config store. Requests made on a row travel from the list
 * through forwarding lambdas to the owner's callbacks, while adding runs the application chooser
 * and writes to the store directly. The edited profile is kept in the model, and the selection
 * accessors pass straight through to it. The list is held at the exact height of its rows, so the
 * model's row signals have to trigger a new measurement for the scroll range to stay right.
 */
#include "editors/AppProfileSidebarView.h"

#include "editors/AppProfileListModel.h"
#include "editors/AppProfileListView.h"
#include "editors/ApplicationPickerDialog.h"
#include "editors/EditorColors.h"
#include "model/ConfigStore.h"
#include "platform/ApplicationCatalogue.h"
#include "platform/Platform.h"
#include "settings/OverlayScrollView.h"
#include "settings/SettingsSectionHeader.h"
#include "ui/FocusRing.h"

#include <QEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

namespace {

// "添加应用" with its plus symbol in the accent for words (text that reads 4.5:1), faded to
// 0.82 while hovered; no chrome but the program's focus ring.
class AddButton : public QPushButton
{
public:
    explicit AddButton(QWidget *parent) : QPushButton(parent)
    {
        setFlat(true);
        setCursor(Qt::PointingHandCursor);
        // Without this attribute Qt need not send the HoverEnter and HoverLeave events that
        // event() turns into repaints.
        setAttribute(Qt::WA_Hover);
        setToolTip(QStringLiteral("添加应用独立配置"));
        setAccessibleName(QStringLiteral("添加应用"));
        setAccessibleDescription(QStringLiteral("添加应用独立配置"));
    }
    QSize sizeHint() const override
    {
        // Measured with the same font and offsets that paintEvent draws with; change them together
        // or the words get clipped. For words 60 pixels wide the width is 5 + 14 + 5 + 60 + 5 =
        // 89.
        const QFontMetrics fm(EditorColors::font(13, QFont::DemiBold));
        return QSize(inset + 14 + 5 + fm.horizontalAdvance(QStringLiteral("添加应用")) + inset,
                     std::max(14, fm.height()) + 8);
    }

protected:
    // Room for the focus ring round the symbol and the words.
    static constexpr int inset = 5;

    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QColor accent = EditorColors::accentText(palette());
        accent.setAlphaF(underMouse() ? 0.82 : 1.0);
        const int h = height();
        // plus.circle at 14, semibold.
        const QRectF circle(inset + 0.75, h / 2.0 - 6.25, 12.5, 12.5);
        // The stroke lies half outside the ellipse: 12.5 across plus 1.6 gives about 14, the
        // symbol's share of the width in sizeHint.
        p.setPen(QPen(accent, 1.6));
        p.setBrush(Qt::NoBrush);
        p.drawEllipse(circle);
        const QPointF c = circle.center();
        p.drawLine(QPointF(c.x() - 3.2, c.y()), QPointF(c.x() + 3.2, c.y()));
        p.drawLine(QPointF(c.x(), c.y() - 3.2), QPointF(c.x(), c.y() + 3.2));
        p.setFont(EditorColors::font(13, QFont::DemiBold));
        p.drawText(QRect(inset + 14 + 5, 0, width(), h), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("添加应用"));
        if (FocusRing::isShown(this))
            FocusRing::paint(p, QRectF(rect()), 4, FocusRing::colour(palette()));
    }
    bool event(QEvent *e) override
    {
        // paintEvent picks the opacity from underMouse(), so a change of hover has to ask for a
        // repaint. The event still goes on to QPushButton.
        if (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)
            update();
        return QPushButton::event(e);
    }
};

} // namespace

// Empty collaborators select both defaults in the constructor below: the platform's catalogue and
// the picker dialog.
AppProfileSidebarView::AppProfileSidebarView(ConfigStore &store, Callbacks callbacks, QWidget *parent)
    : AppProfileSidebarView(store, std::move(callbacks), Collaborators{}, parent)
{
}

// The store and the catalogue are kept as references, so both must outlive this view.
AppProfileSidebarView::AppProfileSidebarView(ConfigStore &store, Callbacks callbacks,
                                             Collaborators collaborators, QWidget *parent)
    : QWidget(parent), m_store(store), m_callbacks(std::move(callbacks)),
      m_applications(collaborators.applications ? *collaborators.applications
                                                : Platform::shared().applications()),
      m_chooseApplication(std::move(collaborators.chooseApplication))
{
    // The default chooser is a lambda on this view. It asks for window() when it runs, so the
    // dialog belongs to whatever top-level window holds the column by then.
    if (!m_chooseApplication) {
        m_chooseApplication = [this]() -> std::optional<Choice> {
            const auto chosen = ApplicationPickerDialog::chooseApplication(m_applications, window());
            if (!chosen)
                return std::nullopt;
            // The dialog has a Choice type of its own, so the fields are carried over one by one.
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
    m_model = new AppProfileListModel(m_store, m_applications, this);
    m_list = new AppProfileListView(m_model);
    m_scroll->setContent(m_list);
    column->addWidget(m_scroll, 1);
    // The list exists only from here on, so the callbacks stored by the initialiser list are now
    // wired to it. The argument is a copy, which makes it harmless that setCallbacks assigns to
    // the same member.
    setCallbacks(m_callbacks);

    // Scrolling moves the rows under a resting pointer: the tinted row follows.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, m_list, &AppProfileListView::updateHoveredRow);
    // These three signals cover rows that come, go or are replaced as a whole; each can change the
    // height the list needs.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &AppProfileSidebarView::updateListHeight);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, &AppProfileSidebarView::updateListHeight);
    connect(m_model, &QAbstractItemModel::modelReset, this, &AppProfileSidebarView::updateListHeight);
    // The model was made before the signals were connected, so rows it already holds are measured
    // here.
    updateListHeight();
}

ProfileSelection AppProfileSidebarView::selectedProfile() const
{
    return m_model->editedProfile();
}

void AppProfileSidebarView::setSelectedProfile(const ProfileSelection &selection)
{
    m_model->setEditedProfile(selection);
}

void AppProfileSidebarView::setCallbacks(Callbacks callbacks)
{
    m_callbacks = std::move(callbacks);
    AppProfileListView::Callbacks list;
    // The forwarding lambdas look up m_callbacks when they are called, not when they are made, and
    // an unset callback makes the request do nothing.
    list.onSelectProfile = [this](const ProfileSelection &selection) {
        if (m_callbacks.onSelectProfile)
            m_callbacks.onSelectProfile(selection);
    };
    list.onSetConfigEnabled = [this](const ProfileSelection &selection, bool on) {
        if (m_callbacks.onSetConfigEnabled)
            m_callbacks.onSetConfigEnabled(selection, on);
    };
    list.onRemoveProfile = [this](const AppProfileBinding &binding) {
        if (m_callbacks.onRemoveProfile)
            m_callbacks.onRemoveProfile(binding);
    };
    m_list->setCallbacks(std::move(list));
}

void AppProfileSidebarView::addApplication()
{
    // A cancelled chooser and a choice with an empty id both end here, leaving the store
    // untouched.
    const auto chosen = m_chooseApplication();
    if (!chosen || chosen->applicationId.isEmpty())
        return;
    // A duplicate is ignored by the store, silently; the selection stays where it was.
    m_store.addAppProfile(chosen->applicationId, chosen->displayName);
}

void AppProfileSidebarView::updateListHeight()
{
    // With a fixed height the list does not shrink to the viewport; the surplus becomes the scroll
    // range of the area around it.
    m_list->setFixedHeight(m_list->rowsHeight());
}
