#pragma once
// Small pieces shared by the action sheets of this folder: captions, the grey rounded box
// and text trimming as the sheets define it.
#include <QString>
#include <QWidget>

#include <functional>

class QLabel;

namespace EditorSheetParts {

// A caption in the subheadline font and the secondary colour.
QLabel *makeCaption(const QString &text, QWidget *parent);

// Spaces and tabs removed at both ends (line breaks stay).
QString trimmedBlanks(const QString &text);
// White space and line breaks removed at both ends.
QString trimmedWhitespace(const QString &text);

} // namespace EditorSheetParts

// A box filled with the secondary colour at a given opacity, with rounded corners.
class TintedBox : public QWidget
{
Q_OBJECT
public:
    TintedBox(double opacity, double radius, QWidget *parent = nullptr);
    // The tint from the box's palette (the secondary text colour when none is given).
    void setTint(std::function<QColor(const QPalette &)> tint) { m_tint = std::move(tint); update(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    double m_opacity;
    double m_radius;
    std::function<QColor(const QPalette &)> m_tint;
};
