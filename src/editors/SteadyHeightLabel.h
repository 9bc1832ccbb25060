#pragma once
// A word-wrapped caption that takes the height of the tallest of the texts it can show, at
// its width: what lies below it stays put whichever of them it shows (the recorder's hint
// says more while it records than before and after).
#include <QLabel>
#include <QStringList>

class SteadyHeightLabel : public QLabel
{
public:
    explicit SteadyHeightLabel(QWidget *parent = nullptr);

    // Every text the label will be given (the one it shows counts too).
    void setPossibleTexts(const QStringList &texts);

    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void changeEvent(QEvent *event) override;

private:
    int tallest(int width, int shownHeight) const;
    // The tallest of the possible texts at a width (-1: not measured since they or the font
    // changed).
    int possibleTextsHeight(int width) const;

    QStringList m_possibleTexts;
    mutable int m_measuredWidth = -1;
    mutable int m_measuredHeight = 0;
};
