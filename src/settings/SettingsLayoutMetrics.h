#pragma once
// Every size of the settings window that depends on the window: the three column widths,
// the height below the top bar and the wheel preview's scale, computed in one place from
// the content size (below the top bar). Pure arithmetic on the size and the window's
// constants; the window view recomputes it on every resize and hands it to the columns.
#include <QSizeF>

class QWidget;

struct SettingsLayoutMetrics
{
    QSizeF contentSize;
    double profileColumnWidth = 0;
    double libraryColumnWidth = 0;
    double editorColumnWidth = 0;
    double bodyHeight = 0;
    double wheelPreviewScale = 1;
    double wheelCanvasSize = 0;
    double columnContentHeight = 0;
    double libraryMainBodyHeight = 0;
    double editorBodyHeight = 0;
    double editorWheelAreaHeight = 0;
    double rightColumnsHeight = 0;
    double textScale = 1;

    bool operator==(const SettingsLayoutMetrics &) const = default;

    static SettingsLayoutMetrics make(const QSizeF &size);
    // make(1260, 640), made once: a view outside the settings window lays itself out as
    // in a window of the preferred size.
    static const SettingsLayoutMetrics &defaultMetrics();

    // The metrics a widget inside the settings window lays itself out with: those the
    // nearest ancestor published (the window view does on every resize), else the default.
    static SettingsLayoutMetrics of(const QWidget *widget);
    // Publishes metrics on a container for everything inside it.
    static void publish(QWidget *container, const SettingsLayoutMetrics &metrics);
};
