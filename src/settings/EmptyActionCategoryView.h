#pragma once
// The hint shown instead of the rows when a category that stores actions has none:
// "当前<title>分类动作为空，请点击右上角 + 号添加。", centred, wrapping as it needs.
#include "model/ActionType.h"

#include <QLabel>

class EmptyActionCategoryView : public QLabel
{
Q_OBJECT
public:
    explicit EmptyActionCategoryView(ActionType category, QWidget *parent = nullptr);
    void setCategory(ActionType category);
    static QString hintText(ActionType category);
};
