#pragma once
// The interactive wheel of the settings window's wheel column: the hint row, the user's
// wheel drawn as the overlay draws it (scaled to the column), the neighbouring presets
// beside it, an open folder's ring, and the drop target for everything dragged onto it.
// State and commands live in WheelEditorModel; this widget draws them and forwards input.
#include "editor/WheelEditorDropTarget.h"
#include "editor/WheelEditorModel.h"
#include "settings/SettingsDesign.h"
#include "wheel/WheelAppearanceSource.h"
#include "wheel/QuickOpenIconCache.h"
#include "wheel/WheelCanvasView.h"

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

class FolderEditSheet;
class PresetKeyboardNavigationLayer;
class SettingsGuidancePillRow;
class WheelUnifiedSectorInteraction;

class WheelEditorView : public QWidget
{
Q_OBJECT

public:
    static constexpr double guidanceRowHeight = SettingsDesign::guidanceRowHeight;
    static constexpr double tightSpacing = SettingsDesign::tightSpacing;
    static constexpr double wheelTopGap = 20;
    static constexpr int transitionDurationMs = 700;

    WheelEditorView(WheelEditorModel *model, WheelAppearanceSource appearance, QWidget *parent = nullptr);
    ~WheelEditorView() override;

    WheelEditorModel *model() const { return m_model; }
    // The profile title the centre shows above the preset's name.
    void setIdentityAppName(const QString &name);
    // The preview scale the column gives (none: fit the wheel into the widget, at most 1).
    void setPreviewScale(std::optional<double> scale);
    // Where the wheel's quick-open sectors get the icons of what they open (none: their
    // symbols). Each target is asked once while the editor is shown.
    void setQuickOpenIconLookup(QuickOpenIconCache::Lookup lookup);

    // Where the pieces are now, in this widget's coordinates.
    QRectF wheelAreaRect() const;
    QRectF guidanceRowRect() const { return QRectF(0, 0, width(), guidanceRowHeight); }
    QRectF canvasRect() const;
    std::optional<QRectF> neighbourClickRect(int direction) const;
    WheelUnifiedSectorInteraction *interaction() const { return m_interaction; }
    PresetKeyboardNavigationLayer *keyboardLayer() const { return m_keyboard; }
    FolderEditSheet *folderSheet() const;
    bool isTransitionRunning() const;
    double transitionProgress() const { return m_transitionProgress; }

    // Shows the folder sheet (the window's sheet host may replace the default, open()).
    std::function<void(FolderEditSheet *)> presentSheet;

    // Paints the whole editor into a painter (also what paintEvent does).
    void render(QPainter &painter);
    // The wheel canvas as it is drawn now.
    WheelCanvasView currentCanvas() const;
    // Spring of mass 1, stiffness 170, damping 19 from 0 to 1 over the transition.
    static double springProgress(double linearProgress);

protected:
    bool event(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dragLeaveEvent(QDragLeaveEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void relayout();
    void syncLayers();
    void openFolderSheet();
    void beginTransition(const QUuid &previousID, int direction);
    void updateGuidance();
    void paintNeighbours(QPainter &p);
    void paintBackground(QPainter &p, const QRectF &square);
    QString backgroundKey(double dpr) const;
    void paintFloorShadow(QPainter &p, const QRectF &canvas);
    void paintWheel(QPainter &p, const WheelCanvasView &canvas, const QRectF &square);
    QPointF carouselCentre() const;
    double scale() const;
    bool isDark() const;
    void updateRunningTimer();

    QPointer<WheelEditorModel> m_model;
    WheelAppearanceSource m_appearance;
    QString m_appName = QStringLiteral("全局");
    std::optional<double> m_fixedScale;
    WheelUnifiedSectorInteraction *m_interaction = nullptr;
    PresetKeyboardNavigationLayer *m_keyboard = nullptr;
    SettingsGuidancePillRow *m_guidance = nullptr;
    QPointer<FolderEditSheet> m_sheet;

    // The switch of presets: the old wheel as a picture sliding out, the new one live.
    QVariantAnimation m_transition;
    double m_transitionProgress = 1;
    int m_transitionDirection = 1;
    QPixmap m_outgoing;
    QPixmap m_incoming;
    WheelCanvasView m_lastCanvas; // the wheel as last drawn
    QPixmap m_wheelBuffer;
    QString m_backgroundKey;
    QPixmap m_background;
    QVariantAnimation m_shadowFade;
    double m_shadowOpacity = 1;
    QTimer m_runningTimer;
    WheelEditorDropTarget m_drops;
    mutable QuickOpenIconCache m_quickOpenIcons;
};
