#include "editors/EditorSheetParts.h"

#include "editors/EditorColors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

namespace EditorSheetParts {

QString typeBadgeText(ActionType type)
{
    switch (type) {
    case ActionType::shortcut: return QStringLiteral("快捷键");
    case ActionType::text: return QStringLiteral("文本");
    case ActionType::openApp: return QStringLiteral("快速打开");
    case ActionType::macShortcut: return QStringLiteral("快捷指令");
    case ActionType::shellScript: return QStringLiteral("Shell 脚本");
    case ActionType::monitor: return QStringLiteral("监控");
    case ActionType::stickyNote: return QStringLiteral("便签");
    }
    return {};
}

QWidget *makeHeader(const QString &title, ActionType type, QWidget *parent)
{
    auto *header = new QWidget(parent);
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *titleLabel = new QLabel(title, header);
    titleLabel->setObjectName(QStringLiteral("sheetTitle"));
    titleLabel->setFont(EditorColors::headlineFont());
    row->addWidget(titleLabel);
    auto *badge = new QLabel(typeBadgeText(type), header);
    badge->setFont(EditorColors::font(10, QFont::Medium));
    const QColor accent = EditorColors::accent(header->palette());
    badge->setStyleSheet(QStringLiteral("QLabel { color: %1; background: %2; border-radius: 4px; padding: 1px 6px; }")
                             .arg(EditorColors::css(accent), EditorColors::css(EditorColors::withOpacity(accent, 0.14))));
    row->addWidget(badge);
    row->addStretch(1);
    return header;
}

QWidget *makeNameRow(const QString &title, QLineEdit *field, const QString &prompt, QWidget *parent)
{
    auto *rowWidget = new QWidget(parent);
    auto *row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto *caption = new QLabel(title, rowWidget);
    caption->setFont(EditorColors::font(11, QFont::Medium));
    caption->setFixedWidth(64);
    caption->setStyleSheet(QStringLiteral("color: %1;").arg(EditorColors::css(EditorColors::secondary(parent->palette()))));
    row->addWidget(caption);
    field->setParent(rowWidget);
    field->setPlaceholderText(prompt);
    field->setAccessibleName(title);
    row->addWidget(field, 1);
    return rowWidget;
}

QLabel *makeCaption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(EditorColors::subheadlineFont());
    label->setStyleSheet(QStringLiteral("color: %1;").arg(EditorColors::css(EditorColors::secondary(parent->palette()))));
    return label;
}

QString trimmedBlanks(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start]))
        ++start;
    while (end > start && blank(text[end - 1]))
        --end;
    return text.mid(start, end - start);
}

QString trimmedWhitespace(const QString &text)
{
    return text.trimmed();
}

} // namespace EditorSheetParts

TintedBox::TintedBox(double opacity, double radius, QWidget *parent)
    : QWidget(parent), m_opacity(opacity), m_radius(radius)
{
}

void TintedBox::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor base = m_tint.isValid() ? m_tint : EditorColors::secondary(palette());
    base.setAlphaF(m_opacity);
    p.setPen(Qt::NoPen);
    p.setBrush(base);
    p.drawRoundedRect(QRectF(rect()), m_radius, m_radius);
}
