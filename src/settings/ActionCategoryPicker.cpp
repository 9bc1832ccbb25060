/*
 * Shows the action categories in two captioned rows and keeps exactly one selected. The
 * constructor creates a button for each entry of the two static lists, and a click goes through
 * selectCategory(), which updates the buttons and emits selectionChanged() if the category is new.
 * On each resize layoutButtons() works out a floor and a preferred width per title, lets
 * fittedWidths() share out the row, and places the buttons by hand without a Qt layout.
 */
#include "settings/ActionCategoryPicker.h"

#include "settings/ActionCategoryButton.h"
#include "settings/ActionTypePresentation.h"
#include "settings/SettingsDesign.h"

#include <QFontMetrics>
#include <QLabel>
#include <QTextBoundaryFinder>

namespace {

constexpr int kCaptionRowSpacing = 4;

// User-perceived characters of a title.
int graphemeCount(const QString &text)
{
    // Counting QChars would make a letter with a combining accent two characters; here it is one.
    // An empty text gives 0.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

} // namespace

const QList<ActionType> &ActionCategoryPicker::currentAppCategories()
{
    static const QList<ActionType> list = {ActionType::shortcut, ActionType::text, ActionType::openApp,
                                           ActionType::shellScript};
    return list;
}

const QList<ActionType> &ActionCategoryPicker::globalCategories()
{
    static const QList<ActionType> list = {ActionType::stickyNote, ActionType::macShortcut, ActionType::monitor};
    return list;
}

QList<double> ActionCategoryPicker::preferredSegmentWidths(const QList<ActionType> &categories)
{
    QList<double> widths;
    for (ActionType c : categories) {
        const int n = graphemeCount(ActionTypePresentation::title(c));
        // An estimate without font metrics: 12 per character, so three characters count 36 plus
        // icon, spacing and padding.
        widths.append(qMax<double>(minimumButtonWidth,
                                   12.0 * n + iconSize + iconTitleSpacing + 2 * buttonHorizontalPadding));
    }
    return widths;
}

QList<double> ActionCategoryPicker::fittedWidths(const QList<ActionType> &categories, double available)
{
    return fittedWidths(preferredSegmentWidths(categories), QList<double>(categories.size(), minimumButtonWidth),
                        available);
}

QList<double> ActionCategoryPicker::fittedWidths(const QList<double> &preferred, const QList<double> &floors,
                                                 double available)
{
    const qsizetype k = preferred.size();
    if (k == 0)
        return {};
    // Each button starts with an equal share of what the gaps leave. The loop below only moves
    // width between buttons, so the sum stays the same. Both lists need the same length.
    const double share = qMax(0.0, available - double(k - 1) * buttonSpacing) / double(k);
    QList<double> width(k, share);
    for (qsizetype i = 0; i < k; ++i) {
        const double need = qMax(0.0, preferred[i] - width[i]);
        if (need <= 0)
            continue;
        // Slack is what the others hold above their floors, not above their preferred widths, so a
        // later button can take back width from an earlier one. If the equal share is already at
        // or below every floor, nothing moves.
        double slack = 0;
        for (qsizetype j = 0; j < k; ++j) {
            if (j != i && width[j] > floors[j])
                slack += width[j] - floors[j];
        }
        const double take = qMin(need, slack);
        if (take <= 0)
            continue;
        const QList<double> before = width;
        width[i] += take;
        // Every donor gives in proportion to its own slack, and none goes below its floor.
        for (qsizetype j = 0; j < k; ++j) {
            // Shares of 80 with preferred 100, 70, 70 and floors of 60: the first needs 20, the
            // others have slack 20 each, 40 in all, so each gives 20 / 40 * 20 = 10. The result is
            // 100, 70, 70.
            if (j != i && before[j] > floors[j])
                width[j] -= (before[j] - floors[j]) / slack * take;
        }
    }
    return width;
}

double ActionCategoryPicker::titleFloorWidth(ActionType category)
{
    const QString title = ActionTypePresentation::title(category);
    int text = 0;
    // Measured in both weights because the selected title is drawn bolder; the floor then holds
    // for either state, and a change of selection needs no new layout.
    for (QFont::Weight weight : {QFont::Normal, QFont::DemiBold})
        text = qMax(text, QFontMetrics(SettingsDesign::systemFont(12, weight)).horizontalAdvance(title));
    return qMax<double>(minimumButtonWidth, text + iconSize + iconTitleSpacing + 2 * tightHorizontalPadding);
}

ActionCategoryPicker::ActionCategoryPicker(QWidget *parent)
    : QWidget(parent)
    , m_currentCaption(new QLabel(QStringLiteral("当前应用动作"), this))
    , m_globalCaption(new QLabel(QStringLiteral("全局动作"), this))
{
    setAccessibleName(QStringLiteral("动作分类"));
    for (QLabel *caption : {m_currentCaption, m_globalCaption}) {
        caption->setFont(SettingsDesign::systemFont(11, QFont::DemiBold));
        caption->setForegroundRole(QPalette::PlaceholderText);
    }
    for (const auto *group : {&currentAppCategories(), &globalCategories()}) {
        for (ActionType c : *group) {
            auto *b = new ActionCategoryButton(c, this);
            b->setChecked(c == m_selection);
            connect(b, &QAbstractButton::clicked, this, [this, c] {
                selectCategory(c);
            });
            m_buttons.append(b);
        }
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

ActionCategoryButton *ActionCategoryPicker::button(ActionType category) const
{
    for (ActionCategoryButton *b : m_buttons) {
        if (b->category() == category)
            return b;
    }
    // Null for a category in neither list. layoutButtons() looks up only entries of the lists the
    // constructor used, so it finds a button each time.
    return nullptr;
}

void ActionCategoryPicker::setSelection(ActionType category)
{
    // Emits nothing, because setChecked() does not trigger clicked(); callers can set the
    // selection without a signal coming back.
    m_selection = category;
    for (ActionCategoryButton *b : m_buttons)
        b->setChecked(b->category() == category);
}

void ActionCategoryPicker::selectCategory(ActionType category)
{
    if (category == m_selection) {
        // A checkable button unchecks itself on a click; the selection stays.
        setSelection(category);
        return;
    }
    setSelection(category);
    Q_EMIT selectionChanged(category);
}

QSize ActionCategoryPicker::sizeHint() const
{
    const int caption = m_currentCaption->sizeHint().height();
    // The height must agree with the steps of y in layoutButtons(): two rows of caption, gap and
    // button, with one group gap between them.
    return QSize(308, 2 * (caption + kCaptionRowSpacing + buttonHeight) + groupSpacing);
}

QSize ActionCategoryPicker::minimumSizeHint() const
{
    // Width 0 lets a parent shrink the picker below its preferred width; the buttons then shorten
    // their titles.
    return QSize(0, sizeHint().height());
}

void ActionCategoryPicker::resizeEvent(QResizeEvent *)
{
    layoutButtons();
}

void ActionCategoryPicker::layoutButtons()
{
    const int caption = m_currentCaption->sizeHint().height();
    int y = 0;
    for (const auto *group : {&currentAppCategories(), &globalCategories()}) {
        // Comparing addresses works because the list functions return references to the same
        // static objects on each call.
        QLabel *label = group == &currentAppCategories() ? m_currentCaption : m_globalCaption;
        label->setGeometry(0, y, width(), caption);
        y += caption + kCaptionRowSpacing;
        // The titles' own widths set each button's floor: the estimate of the preferred
        // widths counts every character as wide as a Chinese one, and a floor of 58 cuts
        // a three-character title.
        QList<double> preferred = preferredSegmentWidths(*group);
        QList<double> floors;
        for (qsizetype i = 0; i < group->size(); ++i) {
            floors.append(titleFloorWidth(group->at(i)));
            // A preferred width below the floor would leave a long title short even where the row
            // has room to spare.
            preferred[i] = qMax(preferred[i], floors[i]);
        }
        const QList<double> widths = fittedWidths(preferred, floors, width());
        double x = 0;
        for (qsizetype i = 0; i < group->size(); ++i) {
            ActionCategoryButton *b = button(group->at(i));
            // Both edges are rounded from the running position, not the width, so errors do not
            // add up. With widths of 33.3 and a gap of 4, the buttons span 0-33, 37-71 and 75-108.
            const int left = qRound(x);
            const int right = qRound(x + widths[i]);
            b->setGeometry(left, y, qMax(0, right - left), buttonHeight);
            x += widths[i] + buttonSpacing;
        }
        y += buttonHeight + groupSpacing;
    }
}
