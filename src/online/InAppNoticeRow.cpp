/*
 * Shows one notice as a row of labels and keeps its texts fitted to the row's width. The
 * constructor lays the labels out with title and summary still empty; relayoutTexts() then fills
 * them from the stored notice, and resizeEvent() fits them again at a new width. Colours are set
 * apart from the texts, in applyColours().
 */
#include "online/InAppNoticeRow.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "online/InAppNoticeDesign.h"
#include "ui/OneLineLabel.h"

using namespace InAppNoticeDesign;

InAppNoticeRow::InAppNoticeRow(const InAppNotice &notice, bool canUpdate, QWidget *parent)
    : QWidget(parent)
    , m_notice(notice)
    , m_canUpdate(canUpdate)
{
    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(4, 8, 4, 8);
    root->setSpacing(6);

    auto *top = new QHBoxLayout;
    top->setSpacing(8);
    auto *kind = new QHBoxLayout;
    kind->setSpacing(4);
    m_kindIcon = new QLabel(this);
    m_kind = plainLabel(notice.isUpdate() ? QStringLiteral("版本更新") : QStringLiteral("公告"), this);
    m_kind->setFont(caption(QFont::DemiBold));
    kind->addWidget(m_kindIcon);
    kind->addWidget(m_kind);
    top->addLayout(kind);
    m_mark = plainLabel(QStringLiteral("可更新"), this);
    m_mark->setFont(caption2(QFont::DemiBold));
    m_mark->setVisible(canUpdate);
    top->addWidget(m_mark);
    top->addStretch();
    root->addLayout(top);

    m_title = plainLabel(QString(), this);
    m_title->setFont(systemFont(14, QFont::DemiBold));
    m_title->setToolTip(QString());
    root->addWidget(m_title);

    m_summary = plainLabel(QString(), this);
    m_summary->setFont(caption());
    // An empty summary hides its label for good, and relayoutTexts() then leaves that label alone.
    m_summary->setVisible(!notice.summary.isEmpty());
    root->addWidget(m_summary);

    setAccessibleName(notice.title);
    applyColours();
    relayoutTexts();
}

// The row does not listen for appearance changes itself, so its owner has to call this again after
// one.
void InAppNoticeRow::applyColours()
{
    const bool dark = isDark();
    const QColor kindColour = m_notice.isUpdate() ? accent(dark) : secondaryText(dark);
    setTextColour(m_kind, kindColour);
    m_kindIcon->setPixmap(symbol(m_notice.isUpdate() ? QStringLiteral("arrow.down.app") : QStringLiteral("envelope"),
                                 12, kindColour, devicePixelRatioF()));
    setTextColour(m_title, primaryText(dark));
    setTextColour(m_summary, secondaryText(dark));
    // The capsule: white on the accent colour, 6 by 2 of padding, round ends.
    m_mark->setStyleSheet(QStringLiteral("QLabel { color: white; background: %1; border-radius: 7px;"
                                         " padding: 2px 6px; }")
                              .arg(accent(dark).name()));
}

void InAppNoticeRow::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    relayoutTexts();
}

void InAppNoticeRow::relayoutTexts()
{
    // The 8 matches the layout's left and right margins of 4: a row 300 wide gives its texts 292.
    // The floor of 40 keeps the width positive in a very narrow row.
    const int width = std::max(40, contentsRect().width() - 8);
    // Cut from the stored title, not from the label's text, so a row that grows wider gets the
    // lost characters back.
    m_title->setText(QFontMetrics(m_title->font()).elidedText(m_notice.title, Qt::ElideRight, width));
    if (!m_notice.summary.isEmpty()) {
        const QString cut = OneLineLabel::shownLines(m_notice.summary, m_summary->font(), width, 2).join(QLatin1Char('\n'));
        m_summary->setText(cut);
        // One line break means two lines, so a line spacing of 16 gives a height of 32.
        m_summary->setFixedHeight(QFontMetrics(m_summary->font()).lineSpacing() * int(cut.count('\n') + 1));
    }
}

