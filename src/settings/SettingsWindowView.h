#pragma once
// The settings window's content: the top bar over the body of three columns (profiles;
// then, under the context bar, the action library and the wheel). Every geometry comes
// from SettingsLayoutMetrics, recomputed on each resize and published to everything
// inside; the view holds no state of its own and redraws from the view model. The
// columns' contents (profile sidebar, library list, preset bar, wheel editor, notice
// bell) are put into their hosts by the program at wiring time. Tab visits the controls in
// reading order: the top bar, then the profile column, the library and the wheel column,
// each from top to bottom; a control Tab reaches inside a scrolled list is scrolled into
// sight.
#include "settings/PermissionMenuButton.h"
#include "settings/SettingsLayoutMetrics.h"

#include <QWidget>

class ProfileContextBar;
class SettingsAlertPresenter;
class SettingsColumn;
class SettingsContentHost;
class SettingsDivider;
class SettingsLibraryColumn;
class SettingsSheetPresenter;
class SettingsTopBar;
class SettingsViewModel;
class SettingsWheelColumn;
class FolderEditingOutsideTapDismiss;

class SettingsWindowView : public QWidget
{
    Q_OBJECT
public:
    SettingsWindowView(SettingsViewModel &model, PermissionMenuButton::Permission permission,
                       QWidget *parent = nullptr);
    ~SettingsWindowView() override;

    SettingsViewModel &model() const { return m_model; }
    const SettingsLayoutMetrics &layoutMetrics() const { return m_metrics; }

    // ---- Where the other parts plug in -----------------------------------------------
    void setProfileColumnContent(QWidget *sidebar);  // the profile sidebar
    void setLibraryContent(QWidget *library);        // the action library list
    void setPresetBar(QWidget *presetBar);           // the preset bar (28 high)
    void setWheelEditor(QWidget *editor);            // the wheel editor
    void setBellWidget(QWidget *bell);               // the notice bell with its badge

    SettingsTopBar *topBar() const { return m_topBar; }
    ProfileContextBar *contextBar() const { return m_contextBar; }
    SettingsContentHost *profileHost() const { return m_profileHost; }
    SettingsLibraryColumn *libraryColumn() const { return m_libraryColumn; }
    SettingsWheelColumn *wheelColumn() const { return m_wheelColumn; }
    SettingsAlertPresenter *alerts() const { return m_alerts; }
    SettingsSheetPresenter *sheets() const { return m_sheets; }
    // The three divider lines: profile | editing area, library | wheel, under the context bar.
    QList<SettingsDivider *> dividers() const;
    // Every control of the window the keyboard can reach, in the order Tab visits them
    // (hidden ones included: Tab passes over them while they are hidden).
    QList<QWidget *> focusOrder() const;

Q_SIGNALS:
    void noticesRequested();         // the bell (placeholder or the real one's action)
    void generalSettingsRequested(); // "设置"
    void layoutMetricsChanged(const SettingsLayoutMetrics &metrics);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool focusNextPrevChild(bool next) override;

private:
    void relayout();
    void syncContext();

    SettingsViewModel &m_model;
    SettingsLayoutMetrics m_metrics;
    SettingsTopBar *m_topBar;
    QWidget *m_body;
    SettingsColumn *m_profileColumn;
    SettingsContentHost *m_profileHost;
    ProfileContextBar *m_contextBar;
    FolderEditingOutsideTapDismiss *m_contextCatcher;
    FolderEditingOutsideTapDismiss *m_topBarCatcher;
    SettingsLibraryColumn *m_libraryColumn;
    SettingsWheelColumn *m_wheelColumn;
    SettingsDivider *m_profileDivider;
    SettingsDivider *m_columnDivider;
    SettingsDivider *m_contextDivider;
    SettingsAlertPresenter *m_alerts;
    SettingsSheetPresenter *m_sheets;
};
