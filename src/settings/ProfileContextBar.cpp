/*
 * Lays out four labels in a row and paints the panel colour behind them. setContext() changes two
 * of them, and title() and description() read the texts back from those labels, so there is no
 * second copy to keep in step. The label colours depend on the scheme and are set at construction
 * and again when the palette changes.
 */
#include "settings/ProfileContextBar.h"

#include "settings/SettingsDesign.h"
#include "ui/OneLineLabel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

namespace {
// The default argument is evaluated at each call, so a call without a label makes a new one. Plain
// text keeps markup in a profile's name from being interpreted.
QLabel *plainLabel(const QString &text, const QFont &font, QLabel *label = new QLabel)
{
    label->setText(text);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    return label;
}
} // namespace

ProfileContextBar::ProfileContextBar(QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("profileContextBar"));
    setMinimumHeight(int(SettingsDesign::contextBarHeight));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto *row = new QHBoxLayout(this);
    const int side = int(SettingsDesign::contentPadding);
    row->setContentsMargins(side, 0, side, 0);
    row->setSpacing(4);
    m_prefix = plainLabel(QStringLiteral("当前配置："), SettingsDesign::systemFont(13, QFont::DemiBold));
    // A profile's name may be long or hold line breaks: one line, cut with "…".
    m_title = plainLabel(QString(), SettingsDesign::systemFont(13, QFont::DemiBold), new OneLineLabel);
    m_title->setObjectName(QStringLiteral("contextTitle"));
    m_dot = plainLabel(QStringLiteral("·"), SettingsDesign::systemFont(11, QFont::DemiBold));
    m_description = plainLabel(QString(), SettingsDesign::systemFont(11, QFont::Normal), new OneLineLabel);
    m_description->setObjectName(QStringLiteral("contextDescription"));
    // Each as wide as its text wants (up to a limit), narrower when the bar is.
    for (QLabel *label : {m_title, m_description})
        label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    row->addWidget(m_prefix);
    row->addWidget(m_title);
    row->addWidget(m_dot);
    row->addWidget(m_description);
    row->addStretch(1);
    applyColours();
}

void ProfileContextBar::setContext(const QString &title, const QString &description)
{
    m_title->setText(title);
    m_description->setText(description);
    // The parts are joined into one phrase for assistive technology: title "A" and description "B"
    // give "当前配置：A · B".
    setAccessibleName(QStringLiteral("当前配置：") + title + QStringLiteral(" · ") + description);
}

QString ProfileContextBar::title() const
{
    return m_title->text();
}

QString ProfileContextBar::description() const
{
    return m_description->text();
}

void ProfileContextBar::applyColours()
{
    const ColorScheme scheme = SettingsDesign::schemeOf(this);
    auto tint = [](QLabel *label, const QColor &colour) {
        QPalette p = label->palette();
        // Only the text role changes, on a copy of the label's palette, so its other colours are
        // kept.
        p.setColor(QPalette::WindowText, colour);
        label->setPalette(p);
    };
    tint(m_prefix, SettingsDesign::primary(scheme));
    tint(m_title, SettingsDesign::systemAccent(scheme));
    QColor dot = SettingsDesign::secondary(scheme);
    // The factor scales the alpha the colour already has: 0.5 would become 0.36.
    dot.setAlphaF(dot.alphaF() * 0.72f);
    tint(m_dot, dot);
    tint(m_description, SettingsDesign::secondary(scheme));
}

void ProfileContextBar::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // applyColours() sets the palettes of the labels, not of this widget, so it doesn't bring this
    // event about again.
    if (event->type() == QEvent::PaletteChange)
        applyColours();
}

void ProfileContextBar::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    // The scheme is read at each paint, so the background needs no part in applyColours().
    p.fillRect(rect(), SettingsDesign::panelBackground(SettingsDesign::schemeOf(this)));
}
