/*
 * Fills the place of an empty category with a wrapped hint; the look is set once in the
 * constructor, and setCategory changes only the text.
 */
#include "settings/EmptyActionCategoryView.h"

#include "settings/ActionTypePresentation.h"
#include "settings/SettingsDesign.h"

EmptyActionCategoryView::EmptyActionCategoryView(ActionType category, QWidget *parent)
    : QLabel(parent)
{
    setWordWrap(true);
    setAlignment(Qt::AlignCenter);
    setFont(SettingsDesign::systemFont(13));
    setForegroundRole(QPalette::PlaceholderText);
    setContentsMargins(18, 0, 18, 0);
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setCategory(category);
}

void EmptyActionCategoryView::setCategory(ActionType category)
{
    // The accessible name is copied from the label's text, so the text has to be set first.
    setText(hintText(category));
    setAccessibleName(text());
}

QString EmptyActionCategoryView::hintText(ActionType category)
{
    return QStringLiteral("当前") + ActionTypePresentation::title(category)
           + QStringLiteral("分类动作为空，请点击右上角 + 号添加。");
}
