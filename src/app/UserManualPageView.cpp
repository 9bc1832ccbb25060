/*
 * Lays out one manual page from top to bottom and keeps its live parts current. The constructor
 * creates just the optional widgets that the page's flags ask for, so a null member pointer means
 * that the page lacks that part, and refresh() and the query methods test for it. What depends on
 * settings or permission is set by refresh(), which asks the callbacks in m_sources again on each
 * call. Labels with markup carry their readable text in a "plainText" property, which
 * paragraphTexts() and legendTexts() return.
 */
#include "app/UserManualPageView.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/UserManualLegend.h"
#include "app/UserManualMediaFrame.h"

namespace {
QLabel *paragraphLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setForegroundRole(QPalette::WindowText);
    return label;
}

QString colorName(const QWidget *w, QPalette::ColorRole role)
{
    return w->palette().color(role).name();
}
} // namespace

UserManualPageView::UserManualPageView(const UserManualPage &page, Sources sources, QWidget *parent)
    : QWidget(parent)
    , m_page(page)
    , m_sources(std::move(sources))
{
    setObjectName(page.id);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(28, 16, 28, 6);
    layout->setSpacing(10);

    auto *title = new QLabel(page.title, this);
    title->setTextFormat(Qt::PlainText);
    QFont tf = title->font();
    tf.setPixelSize(16);
    tf.setWeight(QFont::DemiBold);
    title->setFont(tf);
    layout->addWidget(title);

    auto *textBox = new QVBoxLayout;
    textBox->setSpacing(6);
    auto *paragraphBox = new QVBoxLayout;
    paragraphBox->setSpacing(10);
    const QStringList paragraphs = page.paragraphs();
    for (int i = 0; i < paragraphs.size(); ++i) {
        QLabel *label = nullptr;
        if (i == 0 && page.showsOfficialWebsiteLink) {
            const QUrl site(m_sources.websiteURL);
            // The path is joined to the configured address as it stands, so a closing slash there
            // would be doubled.
            const QString presets = m_sources.websiteURL + QStringLiteral("/presets");
            label = new QLabel(this);
            label->setTextFormat(Qt::RichText);
            label->setWordWrap(true);
            // All three values go in by one arg() call, so a percent sign in one of them is not
            // taken for a placeholder, and each is escaped because the label parses HTML.
            label->setText(QStringLiteral("官网 <a href=\"%1\">%2</a> %3")
                               .arg(presets.toHtmlEscaped(), site.host().toHtmlEscaped(),
                                    paragraphs.at(i).toHtmlEscaped()));
            // QLabel emits linkActivated only while it does not open links itself.
            label->setOpenExternalLinks(false);
            label->setCursor(Qt::PointingHandCursor);
            connect(label, &QLabel::linkActivated, this, [presets] { QDesktopServices::openUrl(QUrl(presets)); });
            label->setProperty("plainText", QStringLiteral("官网 ") + site.host() + QLatin1Char(' ') + paragraphs.at(i));
        } else {
            label = paragraphLabel(paragraphs.at(i), this);
        }
        m_paragraphs.append(label);
        paragraphBox->addWidget(label);
    }
    textBox->addLayout(paragraphBox);
    // The legend takes the place of bullets: a page with both would show the legend only. Its two
    // rows are created together and stay empty until refresh().
    if (page.showsLiveWakeGestures) {
        auto *legend = new QVBoxLayout;
        legend->setSpacing(6);
        m_mouseRow = new QLabel(this);
        m_trackpadRow = new QLabel(this);
        for (QLabel *row : {m_mouseRow, m_trackpadRow}) {
            row->setTextFormat(Qt::RichText);
            row->setWordWrap(true);
            legend->addWidget(row);
        }
        textBox->addLayout(legend);
    } else if (!page.bullets.isEmpty()) {
        auto *list = new QVBoxLayout;
        list->setSpacing(4);
        for (const QString &b : page.bullets)
            list->addWidget(paragraphLabel(QStringLiteral("•  ") + b, this));
        textBox->addLayout(list);
    }
    layout->addLayout(textBox);

    if (page.showsOpenAccessibilityButton) {
        auto *row = new QHBoxLayout;
        // Both widgets are created here, and refresh() shows one and hides the other.
        m_accessibilityGranted = new QLabel(QStringLiteral("✓ 辅助功能已开启"), this);
        m_accessibilityGranted->setForegroundRole(QPalette::PlaceholderText);
        m_accessibilityButton = new QPushButton(QStringLiteral("打开辅助功能设置"), this);
        m_accessibilityButton->setAutoDefault(false);
        connect(m_accessibilityButton, &QPushButton::clicked, this, [this] {
            if (m_sources.openAccessibilitySettings)
                m_sources.openAccessibilitySettings();
        });
        row->addWidget(m_accessibilityGranted);
        row->addWidget(m_accessibilityButton);
        row->addStretch();
        layout->addLayout(row);
    }
    layout->addStretch();
    layout->addWidget(new UserManualMediaFrame(page, this), 0, Qt::AlignHCenter | Qt::AlignBottom);
    // Last, because it fills the legend rows and chooses between button and label, which have to
    // exist by now.
    refresh();
}

void UserManualPageView::refresh()
{
    if (m_mouseRow) {
        // Without a callback the legend shows default-constructed settings.
        const WheelWakeSettings s = m_sources.wakeSettings ? m_sources.wakeSettings() : WheelWakeSettings();
        const QString accent = colorName(this, QPalette::Highlight);
        const QString secondary = colorName(this, QPalette::PlaceholderText);
        const auto mouse = UserManualLegend::mouseRow(s);
        const auto pad = UserManualLegend::trackpadRow(s);
        m_mouseRow->setText(UserManualLegend::html(mouse, accent, secondary));
        m_mouseRow->setProperty("plainText", mouse.plainText);
        m_trackpadRow->setText(UserManualLegend::html(pad, accent, secondary));
        m_trackpadRow->setProperty("plainText", pad.plainText);
    }
    if (m_accessibilityButton) {
        // With no callback the permission counts as missing, so the button stays in reach.
        const bool granted = m_sources.isAccessibilityGranted ? m_sources.isAccessibilityGranted() : false;
        m_accessibilityButton->setVisible(!granted);
        m_accessibilityGranted->setVisible(granted);
    }
}

QStringList UserManualPageView::paragraphTexts() const
{
    QStringList out;
    // A link label's text() would return its markup, so the property wins where it was set.
    for (QLabel *l : m_paragraphs)
        out.append(l->property("plainText").isValid() ? l->property("plainText").toString() : l->text());
    return out;
}

QStringList UserManualPageView::legendTexts() const
{
    if (!m_mouseRow)
        return {};
    return {m_mouseRow->property("plainText").toString(), m_trackpadRow->property("plainText").toString()};
}

bool UserManualPageView::showsAccessibilityButton() const
{
    // isHidden() tells the button's own state; isVisible() would also be false whenever the page
    // or its window is not shown.
    return m_accessibilityButton && !m_accessibilityButton->isHidden();
}

bool UserManualPageView::showsAccessibilityGranted() const
{
    return m_accessibilityGranted && !m_accessibilityGranted->isHidden();
}
