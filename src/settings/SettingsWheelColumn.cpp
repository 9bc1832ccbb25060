/*
 * Builds the wheel column once, in the constructor, and afterwards only mirrors the model's draft
 * into it. A click on the switch or a footer button goes straight to a model command. The model
 * answers with its change signals, and syncEnabled then reads the draft again, so the widgets
 * never decide the state themselves. The preset bar and the editor are empty hosts here, filled
 * through the window view.
 */
#include "settings/SettingsWheelColumn.h"

#include "settings/FolderEditingOutsideTapDismiss.h"
#include "settings/SettingsColumn.h"
#include "settings/SettingsContentHost.h"
#include "settings/SettingsDesign.h"
#include "settings/SettingsLayoutMetrics.h"
#include "settings/SettingsSectionHeader.h"
#include "settings/SettingsSwitch.h"
#include "settings/SettingsSymbol.h"
#include "settings/SettingsViewModel.h"

#include <QEvent>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace {

// A footer button whose icon and text both take the system accent. The icon is a pixmap drawn in a
// fixed colour, so it cannot follow a theme change by itself and is drawn again on each palette
// change.
class TransferButton : public QToolButton
{
public:
    TransferButton(const QString &text, const QString &symbol, const QString &help)
        : m_symbol(symbol)
    {
        setText(text);
        setToolTip(help);
        setAccessibleName(text);
        setAccessibleDescription(help);
        setAutoRaise(true);
        setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
        setFocusPolicy(Qt::StrongFocus);
        refreshIcon();
    }

protected:
    // refreshIcon sets the palette, which raises a second PaletteChange inside this one. That
    // inner pass sets an equal palette, which Qt does not announce again, so the recursion ends
    // there.
    void changeEvent(QEvent *event) override
    {
        QToolButton::changeEvent(event);
        if (event->type() == QEvent::PaletteChange)
            refreshIcon();
    }

private:
    void refreshIcon()
    {
        setIcon(QIcon(SettingsSymbol::pixmap(m_symbol, 14, SettingsDesign::systemAccent(SettingsDesign::schemeOf(this)),
                                             devicePixelRatioF())));
        // Starts from the current palette and replaces ButtonText alone, so the other roles keep
        // their present colours.
        QPalette p = palette();
        p.setColor(QPalette::ButtonText, SettingsDesign::systemAccent(SettingsDesign::schemeOf(this)));
        setPalette(p);
    }

    QString m_symbol;
};

} // namespace

SettingsWheelColumn::SettingsWheelColumn(SettingsViewModel &model, QWidget *parent)
    : QWidget(parent), m_model(model)
{
    setObjectName(QStringLiteral("wheelColumn"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_column = new SettingsColumn(SettingsLayoutMetrics::defaultMetrics().editorColumnWidth, true);
    outer->addWidget(m_column);

    m_enabledSwitch = new SettingsSwitch(QStringLiteral("启用轮盘"));
    m_enabledSwitch->setObjectName(QStringLiteral("wheelEnabledSwitch"));
    m_header = new SettingsSectionHeader(QStringLiteral("轮盘编排"), m_enabledSwitch);
    m_column->addContent(m_header);
    // Carries the user's toggles to the model. syncEnabled moves the switch the other way with its
    // signals blocked, so the two directions do not feed each other.
    connect(m_enabledSwitch, &QAbstractButton::toggled, &m_model, &SettingsViewModel::setWheelEnabled);

    m_presetBarHost = new SettingsContentHost(QStringLiteral("presetBarHost"));
    m_presetBarHost->setFixedHeight(int(SettingsDesign::presetBarHeight));
    m_column->addContent(m_presetBarHost);

    auto *editorArea = new QWidget;
    auto *editorStack = new QVBoxLayout(editorArea);
    editorStack->setContentsMargins(0, 0, 0, 0);
    editorStack->setSpacing(0);
    m_editorHost = new SettingsContentHost(QStringLiteral("wheelEditorHost"));
    // The host owns the effect once setGraphicsEffect has taken it. It starts disabled, and
    // syncEnabled at the end of the constructor brings it in line with the draft.
    m_editorOpacity = new QGraphicsOpacityEffect(m_editorHost);
    m_editorOpacity->setOpacity(1.0);
    m_editorOpacity->setEnabled(false);
    m_editorHost->setGraphicsEffect(m_editorOpacity);
    // The editor takes the stretch and the footer has a fixed height, so extra height in the
    // column goes to the editor.
    editorStack->addWidget(m_editorHost, 1);

    // The footer reaches 16 px beyond the column's content on both sides; its buttons
    // stay where the content's padding puts them.
    m_transferBar = new QWidget;
    m_transferBar->setObjectName(QStringLiteral("presetTransferBar"));
    m_transferBar->setFixedHeight(int(SettingsDesign::wheelFooterHeight));
    auto *bar = new QHBoxLayout(m_transferBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(12);
    // The leading stretch pushes both buttons to the right edge.
    bar->addStretch(1);
    m_exportButton = new TransferButton(QStringLiteral("导出预设"), QStringLiteral("square.and.arrow.up"),
                                        QStringLiteral("导出当前轮盘可分享预设（快捷键、快捷输入、监视器）"));
    m_exportButton->setObjectName(QStringLiteral("exportPresetButton"));
    m_importButton = new TransferButton(QStringLiteral("导入预设"), QStringLiteral("square.and.arrow.down"),
                                        QStringLiteral("导入可分享预设（快捷键、快捷输入、监视器）"));
    m_importButton->setObjectName(QStringLiteral("importPresetButton"));
    bar->addWidget(m_exportButton);
    bar->addWidget(m_importButton);
    // The column knows nothing of file panels: the model opens them through the callbacks that the
    // window view installs with setPresetTransfer.
    connect(m_exportButton, &QAbstractButton::clicked, &m_model, &SettingsViewModel::exportShareablePreset);
    connect(m_importButton, &QAbstractButton::clicked, &m_model, &SettingsViewModel::importShareablePreset);
    editorStack->addWidget(m_transferBar);
    m_column->addContent(editorArea, 1);

    auto endEditing = [this] { m_model.setFolderContentsEditing(false); };
    // The editor host is left out on purpose of this list, since a press inside the editor must
    // not end the folder editing that goes on there. The casts give the braced list a single
    // element type.
    for (QWidget *view : {static_cast<QWidget *>(m_header), static_cast<QWidget *>(m_presetBarHost), m_transferBar}) {
        auto *catcher = new FolderEditingOutsideTapDismiss(view, endEditing);
        // The signal fires only on changes, so a catcher made while editing is already on needs
        // its state set here first.
        catcher->setActive(m_model.isFolderContentsEditing());
        connect(&m_model, &SettingsViewModel::folderContentsEditingChanged, catcher,
                &FolderEditingOutsideTapDismiss::setActive);
        m_catchers.append(catcher);
    }

    // One edit may call syncEnabled through both signals. That costs little, because it only
    // compares and sets values taken from the draft.
    connect(&m_model, &SettingsViewModel::wheelEnabledChanged, this, &SettingsWheelColumn::syncEnabled);
    connect(&m_model, &SettingsViewModel::draftChanged, this, &SettingsWheelColumn::syncEnabled);
    syncEnabled();
}

// A disabled effect draws nothing differently, so the opacity counts only while the effect is
// enabled; otherwise the editor is fully opaque.
double SettingsWheelColumn::editorOpacity() const
{
    return m_editorOpacity->isEnabled() ? m_editorOpacity->opacity() : 1.0;
}

// Brings the switch and the editor's opacity in line with the draft. With wheelEnabled false, the
// switch goes off and the effect is enabled at 0.55; with true, the opacity returns to 1.0 and the
// effect is disabled.
void SettingsWheelColumn::syncEnabled()
{
    const bool enabled = m_model.draft().wheelEnabled;
    if (m_enabledSwitch->isChecked() != enabled) {
        // Without the blocker, setChecked would emit toggled and send the model's own value back
        // to it as if the user had clicked.
        const QSignalBlocker block(m_enabledSwitch);
        m_enabledSwitch->setChecked(enabled);
        // Nothing connected to toggled runs while signals are blocked, so the repaint is asked for
        // here.
        m_enabledSwitch->update();
    }
    // The effect costs a render pass: it is on only while the wheel is off.
    m_editorOpacity->setOpacity(enabled ? 1.0 : disabledEditorOpacity);
    m_editorOpacity->setEnabled(!enabled);
}

// SettingsWindowView::focusOrder appends this list to its own parts, so the order here is the Tab
// order. The hosts stand for whatever controls are placed in them later.
QList<QWidget *> SettingsWheelColumn::focusRegions() const
{
    return {m_enabledSwitch, m_presetBarHost, m_editorHost, m_exportButton, m_importButton};
}

// Called from the window view's relayout before it sets this column's geometry. The height is
// rounded down so that the minimum never exceeds the area the metrics grant: 412.7 gives 412.
void SettingsWheelColumn::applyMetrics(const SettingsLayoutMetrics &metrics)
{
    m_column->setColumnWidth(metrics.editorColumnWidth);
    m_editorHost->setMinimumHeight(int(std::floor(metrics.editorWheelAreaHeight)));
}
