#pragma once
// The action-library column: its header ("动作库" with the help question mark, and the
// dashed "+ 新增动作" button) above the host of the library list, which fills the rest
// of the column (at least libraryMainBodyHeight high).
#include <QWidget>

class ActionLibraryHelpButton;
class FolderEditingOutsideTapDismiss;
class SettingsColumn;
class SettingsContentHost;
class SettingsDashedAddActionButton;
class SettingsSectionHeader;
class SettingsViewModel;
struct SettingsLayoutMetrics;

class SettingsLibraryColumn : public QWidget
{
    Q_OBJECT
public:
    static QString helpMessage(); // "当前应用动作只保存在此应用配置中。"

    explicit SettingsLibraryColumn(SettingsViewModel &model, QWidget *parent = nullptr);

    SettingsContentHost *libraryHost() const { return m_libraryHost; }
    SettingsSectionHeader *header() const { return m_header; }
    SettingsDashedAddActionButton *addButton() const { return m_addButton; }
    void applyMetrics(const SettingsLayoutMetrics &metrics);
    // Its parts in the order Tab visits them: the help mark, "+ 新增动作", the library.
    QList<QWidget *> focusRegions() const;

private:
    SettingsViewModel &m_model;
    SettingsColumn *m_column;
    SettingsSectionHeader *m_header;
    ActionLibraryHelpButton *m_help;
    SettingsDashedAddActionButton *m_addButton;
    SettingsContentHost *m_libraryHost;
    FolderEditingOutsideTapDismiss *m_headerCatcher;
};
