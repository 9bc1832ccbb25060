#pragma once
// A borderless button that opens a menu, drawn as a rounded chip holding a row of texts
// (a caption, a value, a chevron). The key menu and the preset menu of the shortcut input.
#include <QPushButton>

class QLabel;

class MenuChipButton : public QPushButton
{
Q_OBJECT
public:
    enum class Style { key, preset };
    MenuChipButton(Style style, const QString &caption, QWidget *parent = nullptr);

    void setValue(const QString &value);
    QString value() const;
    QString caption() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void restyle();

    Style m_style;
    QLabel *m_caption;
    QLabel *m_value;
    QLabel *m_chevron;
};
