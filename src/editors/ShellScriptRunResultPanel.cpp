/*
 * Shows the state of one action's script in one of three boxes: running, last result, or a hint
 * that it has not run yet. The panel keeps no history: refresh() reads the service by the action's
 * id, fills the result box and picks the page, and both of the service's change signals lead
 * there. Colours are written into style sheets by restyle(), which runs at construction, after
 * each result shown and when the palette changes.
 */
#include "editors/ShellScriptRunResultPanel.h"

#include "actions/ShellScriptService.h"
#include "editors/EditorColors.h"
#include "editors/MiddleElidedLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// One box of the panel: 12 of padding on the secondary colour at 8 %, radius 10.
class PanelBox : public QWidget
{
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor secondary = EditorColors::secondary(palette());
        p.setPen(Qt::NoPen);
        // The division cancels the colour's own alpha, so the fill ends at 0.08 overall: with an
        // alpha of 0.5 the factor is 0.16, and 0.5 × 0.16 = 0.08.
        p.setBrush(EditorColors::withOpacity(secondary, 0.08 / secondary.alphaF()));
        p.drawRoundedRect(QRectF(rect()), 10, 10);
    }
};

// Installs the layout on the box as well as returning it, so call it once per box: a widget takes
// no second layout.
QVBoxLayout *boxLayout(QWidget *box, int spacing)
{
    auto *layout = new QVBoxLayout(box);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace

// The id stays the same for the panel's life; to show another action, make a new panel. The
// service is held by reference.
ShellScriptRunResultPanel::ShellScriptRunResultPanel(ShellScriptService &service,
                                                     const QUuid &actionID, QWidget *parent)
    : QWidget(parent), m_service(service), m_actionID(actionID)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    m_caption = new QLabel(QStringLiteral("最近运行"), this);
    m_caption->setFont(EditorColors::subheadlineFont());
    column->addWidget(m_caption);

    m_boxes = new QStackedWidget(this);
    column->addWidget(m_boxes);

    // The three boxes are made without a parent; the stack adopts them when they are added below.
    auto *runningBox = new PanelBox;
    auto *runningRow = new QHBoxLayout;
    runningRow->setSpacing(8);
    auto *spinner = new QProgressBar(runningBox);
    spinner->setRange(0, 0); // indeterminate
    spinner->setFixedSize(16, 16);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(QStringLiteral("运行中…"));
    m_running = new QLabel(QStringLiteral("运行中…"), runningBox);
    m_running->setFont(EditorColors::captionFont());
    runningRow->addWidget(spinner);
    runningRow->addWidget(m_running);
    runningRow->addStretch(1);
    boxLayout(runningBox, 8)->addLayout(runningRow);

    auto *resultBox = new PanelBox;
    auto *resultColumn = boxLayout(resultBox, 8);
    auto *statusRow = new QHBoxLayout;
    statusRow->setSpacing(8);
    m_status = new QLabel(resultBox);
    m_status->setFont(EditorColors::font(10, QFont::DemiBold));
    m_time = new QLabel(resultBox);
    m_time->setFont(EditorColors::captionFont());
    statusRow->addWidget(m_status);
    statusRow->addWidget(m_time);
    statusRow->addStretch(1);
    resultColumn->addLayout(statusRow);
    m_workspace = new MiddleElidedLabel(2, resultBox);
    m_workspace->setFont(EditorColors::captionFont());
    resultColumn->addWidget(m_workspace);
    m_output = new QPlainTextEdit(resultBox);
    m_output->setReadOnly(true);
    // Set after setReadOnly(), which chooses interaction flags of its own; the other way round,
    // selecting by keyboard would be lost.
    m_output->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_output->setFont(EditorColors::monospacedFont(10));
    m_output->setFrameShape(QFrame::NoFrame);
    m_output->setMaximumHeight(120);
    m_output->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_output->setAccessibleName(QStringLiteral("输出"));
    resultColumn->addWidget(m_output);

    auto *noneBox = new PanelBox;
    m_hint = new QLabel(QStringLiteral("尚未运行。点「试运行」，或从转盘触发后回来看结果。"), noneBox);
    m_hint->setFont(EditorColors::captionFont());
    m_hint->setWordWrap(true);
    boxLayout(noneBox, 8)->addWidget(m_hint);

    // The order must match the values of Box: refresh() turns a Box into a page index, and
    // currentBox() turns the index back.
    m_boxes->addWidget(runningBox);
    m_boxes->addWidget(resultBox);
    m_boxes->addWidget(noneBox);

    // The service outlives any panel; the connections end with the panel.
    connect(&m_service, &ShellScriptService::runningActionIDsChanged, this, &ShellScriptRunResultPanel::refresh);
    connect(&m_service, &ShellScriptService::lastRunResultsChanged, this, &ShellScriptRunResultPanel::refresh);
    // Needed here because refresh() restyles only when it shows a result; the running and hint
    // boxes would otherwise start without their colours.
    restyle();
    refresh();
}

ShellScriptRunResultPanel::Box ShellScriptRunResultPanel::currentBox() const
{
    return Box(m_boxes->currentIndex());
}

QString ShellScriptRunResultPanel::statusText() const { return m_status->text(); }
// Follows m_success, which refresh() sets from the exit code, so the colour means something only
// once a result has been shown.
QColor ShellScriptRunResultPanel::statusColor() const
{
    return m_success ? EditorColors::green(palette()) : EditorColors::red(palette());
}
QString ShellScriptRunResultPanel::timeText() const { return m_time->text(); }
QString ShellScriptRunResultPanel::workspaceText() const { return m_workspace->text(); }
QString ShellScriptRunResultPanel::outputText() const { return m_output->toPlainText(); }
QString ShellScriptRunResultPanel::hintText() const { return m_hint->text(); }

QString ShellScriptRunResultPanel::formatTime(const QDateTime &finishedAt)
{
    // Worked out on the first call and then reused, so a later change of the default locale does
    // not alter the pattern.
    static const QString format = [] {
        // The locale's long time form without its time-zone part: hours, minutes, seconds.
        QString f = QLocale().timeFormat(QLocale::LongFormat);
        // Takes out each "t", so a short or a long zone mark goes alike: "HH:mm:ss t" becomes
        // "HH:mm:ss" after trimming, and shows 14:05:09.
        f.remove(QLatin1Char('t'));
        return f.trimmed();
    }();
    return QLocale().toString(finishedAt.time(), format);
}

// A run in progress takes precedence over an older result, which therefore disappears until the
// new run ends. The signals carry no id check here, so changes to other actions lead to this
// method too and must leave the view undisturbed.
void ShellScriptRunResultPanel::refresh()
{
    if (m_service.runningActionIDs().contains(m_actionID)) {
        m_boxes->setCurrentIndex(int(Box::running));
    } else if (const auto results = m_service.lastRunResults(); results.contains(m_actionID)) {
        const ShellScriptRunResult result = results.value(m_actionID);
        // Only exit code 0 counts as success; restyle() below turns this into the status colour.
        m_success = result.exitCode == 0;
        m_status->setText(result.statusText());
        m_time->setText(formatTime(result.finishedAt));
        m_workspace->setText(QStringLiteral("工作目录：")
                             + (result.workspacePath ? *result.workspacePath : QStringLiteral("未设置")));
        const QString output = result.displayOutput();
        // Setting the text again would reset the selection and the scroll position, so it is done
        // only when the output differs.
        if (m_output->toPlainText() != output)
            m_output->setPlainText(output);
        // As tall as the output, scrolling beyond 120.
        const int lines = int(output.count(QLatin1Char('\n'))) + 1;
        // Counts line breaks, so empty output still gets one line and wrapped lines count once.
        // With a line spacing of 13, a margin of 4 and no frame, 3 lines need 39 + 8 + 4 = 51; 20
        // lines would need 272 and are cut to 120.
        const int wanted = lines * QFontMetrics(m_output->font()).lineSpacing()
                         + 2 * int(m_output->document()->documentMargin()) + 2 * m_output->frameWidth() + 4;
        m_output->setFixedHeight(std::min(120, wanted));
        m_boxes->setCurrentIndex(int(Box::result));
        restyle();
    } else {
        m_boxes->setCurrentIndex(int(Box::none));
    }
    // The stack is as tall as the box it shows.
    for (int i = 0; i < m_boxes->count(); ++i)
        m_boxes->widget(i)->setSizePolicy(QSizePolicy::Preferred,
                                         i == m_boxes->currentIndex() ? QSizePolicy::Preferred
                                                                      : QSizePolicy::Ignored);
    // A page with the Ignored policy adds no height to the stack's size hint, so the stack can
    // shrink to the current box. updateGeometry() then tells the layout around the panel that its
    // hint has changed.
    m_boxes->adjustSize();
    updateGeometry();
}

// The style sheets hold colours as fixed text and would keep the old ones after a theme change.
// restyle() sets them on the children, not on the panel, so it does not call itself again through
// this event.
void ShellScriptRunResultPanel::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::PaletteChange)
        restyle();
    QWidget::changeEvent(event);
}

// Depends on the palette and on m_success, so it must run after either changes. The workspace
// label takes its colour through setColor() instead of a style sheet.
void ShellScriptRunResultPanel::restyle()
{
    const QPalette pal = palette();
    const QString secondary = EditorColors::css(EditorColors::secondary(pal));
    const QString tertiary = EditorColors::css(EditorColors::tertiary(pal));
    m_caption->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
    m_running->setStyleSheet(QStringLiteral("color: %1;").arg(secondary));
    m_status->setStyleSheet(QStringLiteral("color: %1;").arg(EditorColors::css(statusColor())));
    m_time->setStyleSheet(QStringLiteral("color: %1;").arg(tertiary));
    m_workspace->setColor(EditorColors::secondary(pal));
    m_hint->setStyleSheet(QStringLiteral("color: %1;").arg(tertiary));
    m_output->setStyleSheet(QStringLiteral("QPlainTextEdit { background: transparent; color: %1; }")
                                .arg(EditorColors::css(EditorColors::primary(pal))));
}
