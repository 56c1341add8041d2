#include "Global.h"
#include "ZYVProgressBar.h"

#include <QtTest/QTest>

#include <gtest/gtest.h>

namespace {

TEST(ZYVProgressBar, InterfaceDrivesTheWindow)
{
    auto bar = std::make_shared<ZYVProgressBar>();
    EXPECT_EQ(bar->minimum(), 0);
    EXPECT_EQ(bar->maximum(), 100);
    IProgressCtrl *ctrl = bar.get();
    ctrl->SetVisible(false);
    EXPECT_FALSE(bar->isVisible());
    ctrl->SetVisible(true);
    EXPECT_TRUE(bar->isVisible());
    ctrl->SetMaximum(8);
    EXPECT_EQ(bar->maximum(), 8);
    ctrl->UpdateValue(5);
    EXPECT_EQ(bar->value(), 5);
    ctrl->SetDescription(L"正在打开项目");
    EXPECT_EQ(bar->prompt(), QString("正在打开项目"));
    ctrl->SetDescription(nullptr);
    EXPECT_TRUE(bar->prompt().isEmpty());
    ctrl->SetVisible(false);
    EXPECT_FALSE(bar->isVisible());

    Global::s_pProgressBar = bar;
    EXPECT_EQ(Global::s_pProgressBar.get(), bar.get());
    Global::s_pProgressBar.reset();
}

} // namespace
