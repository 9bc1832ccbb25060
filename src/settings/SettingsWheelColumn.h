#pragma once
// The wheel column: the header "轮盘编排" with the "启用轮盘" switch, the host of the preset
// bar, the host of the wheel editor (drawn at opacity 0.55 while the profile's wheel is
// off; it stays interactive) and the footer with "导出预设" and "导入预设".
#include <QWidget>

class FolderEditingOutsideTapDismiss;
class QGraphicsOpacityEffect;
class QToolButton;
class SettingsColumn;
class SettingsContentHost;
class SettingsSectionHeader;
class SettingsSwitch;
class SettingsViewModel;
struct SettingsLayoutMetrics;

class SettingsWheelColumn : public QWidget
{
    Q_OBJECT
public:
    static constexpr double disabledEditorOpacity = 0.55;

    explicit SettingsWheelColumn(SettingsViewModel &model, QWidget *parent = nullptr);

    SettingsContentHost *presetBarHost() const { return m_presetBarHost; }
    SettingsContentHost *editorHost() const { return m_editorHost; }
    SettingsSwitch *enabledSwitch() const { return m_enabledSwitch; }
    QToolButton *exportButton() const { return m_exportButton; }
    QToolButton *importButton() const { return m_importButton; }
    // The opacity the editor is drawn at now.
    double editorOpacity() const;
    void applyMetrics(const SettingsLayoutMetrics &metrics);
    // Its parts in the order Tab visits them: "启用轮盘", the preset bar, the editor,
    // "导出预设", "导入预设".
    QList<QWidget *> focusRegions() const;

private:
    void syncEnabled();

    SettingsViewModel &m_model;
    SettingsColumn *m_column;
    SettingsSectionHeader *m_header;
    SettingsSwitch *m_enabledSwitch;
    SettingsContentHost *m_presetBarHost;
    SettingsContentHost *m_editorHost;
    QGraphicsOpacityEffect *m_editorOpacity;
    QWidget *m_transferBar;
    QToolButton *m_exportButton;
    QToolButton *m_importButton;
    QList<FolderEditingOutsideTapDismiss *> m_catchers;
};
