/*
 * Builds the explanation shown inside the help popover: a title with a close button, the two
 * variables with their meanings, a sample to copy and a note on quoting. The layout is put
 * together once in the constructor, and a later palette change draws the close symbol anew. The
 * widget does not hide itself: the close button runs the function given by its creator, which
 * decides what closing means.
 */
#include "editors/ShellTextContextHelpContent.h"

#include "editors/EditorColors.h"
#include "ui/ThemeIcon.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A label with a rounded, faintly tinted background behind its text.
class SampleBox : public QLabel
{
public:
    using QLabel::QLabel;

protected:
    void paintEvent(QPaintEvent *event) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = EditorColors::secondary(palette());
        p.setPen(Qt::NoPen);
        // The factor is relative to the alpha the colour already has: at an alpha of 0.5 it
        // becomes 0.16.
        p.setBrush(EditorColors::withOpacity(secondary, 0.08 / secondary.alphaF()));
        p.drawRoundedRect(QRectF(rect()), 6, 6);
        // The label opens its own painter on the same widget, and two may not be active at once,
        // so this one ends first. The background has to come first too, or it would cover the
        // text.
        p.end();
        QLabel::paintEvent(event);
    }
};

QLabel *plainLabel(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    // Shown as written: never read as rich text.
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setFont(EditorColors::calloutFont());
    return label;
}

} // namespace

// The doubled backslashes leave a backslash and an n for the shell's printf to expand; the single
// one is the real line break between the commands. That makes 28 characters, the break and 26
// more: 55.
QString ShellTextContextHelpContent::sampleText()
{
    return QStringLiteral("printf '%s\\n' \"$KV_SELECTED\"\nprintf '%s\\n' \"$KV_COPIED\"");
}

ShellTextContextHelpContent::ShellTextContextHelpContent(std::function<void()> close, QWidget *parent)
    : QWidget(parent), m_closeAction(std::move(close))
{
    // With margins of 16 on both sides, 328 remain for the text, and the wrapping labels take
    // their height from that.
    setFixedWidth(360);
    const QPalette pal = palette();
    const QString secondary = QStringLiteral("color: %1;").arg(EditorColors::css(EditorColors::secondary(pal)));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(12);

    auto *titleRow = new QHBoxLayout;
    auto *title = plainLabel(QStringLiteral("在脚本中使用文字"), this);
    title->setFont(EditorColors::headlineFont());
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    m_close = new QToolButton(this);
    m_close->setAutoRaise(true);
    m_close->setFixedSize(24, 24);
    m_close->setIconSize(QSize(11, 11));
    // Needs the icon size set just above, since the symbol is rendered at that width.
    tintCloseButton();
    m_close->setAccessibleName(QStringLiteral("关闭说明"));
    m_close->setToolTip(QStringLiteral("关闭说明"));
    connect(m_close, &QToolButton::clicked, this, [this] {
        // Calling an empty std::function throws, so a content created without a close action just
        // ignores the click.
        if (m_closeAction)
            m_closeAction();
    });
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);

    column->addWidget(plainLabel(QStringLiteral("勾选后，运行脚本时就能用这两个变量读取文字："), this));

    auto *variables = new QVBoxLayout;
    variables->setSpacing(10);
    const QList<QPair<QString, QString>> rows = {
        {QStringLiteral("$KV_SELECTED"), QStringLiteral("你在其他应用中选中的文字")},
        {QStringLiteral("$KV_COPIED"), QStringLiteral("你当前复制的文字")},
    };
    // Three spacings show what belongs together: 3 between a name and its meaning, 10 between the
    // two variables, 12 between the blocks of the column.
    for (const auto &row : rows) {
        auto *pair = new QVBoxLayout;
        pair->setSpacing(3);
        auto *name = plainLabel(row.first, this);
        QFont mono = EditorColors::monospacedFont(12);
        mono.setWeight(QFont::Medium);
        name->setFont(mono);
        // Selectable, so the name can be copied into the script instead of typed.
        name->setTextInteractionFlags(Qt::TextSelectableByMouse);
        auto *meaning = plainLabel(row.second, this);
        meaning->setStyleSheet(secondary);
        pair->addWidget(name);
        pair->addWidget(meaning);
        variables->addLayout(pair);
    }
    column->addLayout(variables);

    column->addWidget(plainLabel(QStringLiteral("把下面的代码放进脚本，就能输出这两段文字："), this));

    // Made directly rather than through plainLabel, so word wrap stays off and each command keeps
    // its own line. The plain format is therefore set here as well.
    auto *sample = new SampleBox(this);
    sample->setTextFormat(Qt::PlainText);
    sample->setText(sampleText());
    sample->setFont(EditorColors::monospacedFont(10));
    sample->setTextInteractionFlags(Qt::TextSelectableByMouse);
    sample->setContentsMargins(10, 10, 10, 10);
    sample->setAccessibleName(QStringLiteral("示例代码"));
    column->addWidget(sample);

    auto *note = plainLabel(
        QStringLiteral("保留变量外的双引号，才能完整传入空格和换行。没有获取到文字时，对应变量的内容为空。"), this);
    note->setStyleSheet(secondary);
    column->addWidget(note);
}

void ShellTextContextHelpContent::tintCloseButton()
{
    // The symbol in the secondary text colour, so it shows on the light and the dark panel.
    m_close->setIcon(ThemeIcon::tinted(QStringLiteral("window-close-symbolic"),
                                       EditorColors::secondary(palette()), m_close->iconSize().width()));
}

void ShellTextContextHelpContent::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // A palette change can arrive before the constructor has made the button; the pointer is null
    // until then. Tinting sets an icon and no palette, so it does not lead back here.
    if (event->type() == QEvent::PaletteChange && m_close)
        tintCloseButton();
}
